// A new dock as KavelDock shows one, in the skin named on the command line, with one empty tab
// "Apps". It answers on standard output a line per line read on standard input:
//   "frame"             -> "frame X Y WIDTH HEIGHT" (the window's content on the screen)
//   "resize W H"        -> the window asks for that size; answers "resized"
//   "drag handle DX"    -> the mini-dock's resize handle is dragged DX pixels sideways; answers "dragged"
//   "scroll bars"       -> "scroll bars N", the vertical scroll bars shown in the window
//   "sheet open KIND"   -> opens the dock's item, tab or skin sheet (KIND), its changes counted from
//                          there; answers "sheet opened"
//   "sheet where"       -> "sheet SX SY SW SH WX WY WW WH TOP": the sheet's frame, the window's
//                          frame and its content's top ("sheet none ..." when no sheet is up)
//   "sheet panel NAME"  -> presses the sheet's ColorButton or FontButton; answers "sheet pressed"
//   "sheet panel where" -> "panel PX PY PW PH OX OY OW OH CX CY CW CH": the panel shown (colour or
//                          font), the sheet's OK and Cancel
//   "sheet cancel"      -> presses the sheet's Cancel; answers "sheet cancelled"
//   "sheet edited"      -> "sheet edited 0|1", whether the dock counts a change
// It is laid out as an application bundle whose plug-ins and resources are KavelDock's own.
//
//   dock_window_probe SKIN
#include "ColorPanel.h"
#include "FontPanel.h"
#include "KLSkinManager.h"
#include "KavelArchiving.h"
#include "KavelDocument.h"
#include "KavelDocumentHost.h"
#include "KavelSkinData.h"
#include "KavelViewData.h"
#include "Sheet.h"
#include "SkinController.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>
#include <QPushButton>
#include <QDir>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class ProbeHost final : public KavelDocumentHost
{
public:
    explicit ProbeHost(QString skin) : m_skins(std::make_shared<KLSkinManager>()), m_skin(std::move(skin)) {}
    std::shared_ptr<KLSkinManager> getSkinManager() override { return m_skins; }
    QString getSkinType() const override { return m_skin; }
    QWidget* getChangingSkinsPanel() override { return nullptr; }

private:
    std::shared_ptr<KLSkinManager> m_skins;
    QString m_skin;
};

void mouse(QWidget* widget, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void dragHandle(QWidget* window, int dx)
{
    QWidget* handle = nullptr;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (QByteArray(child->metaObject()->className()) == "MiniDockHandle")
            handle = child;
    }
    if (!handle)
        return;
    const QPoint start = handle->rect().center();
    mouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The handle's own coordinates move with the window; the drag is measured on the screen.
    const QPoint screenStart = handle->mapToGlobal(start);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = screenStart + QPoint(dx * i / steps, 0);
        mouse(handle, QEvent::MouseMove, handle->mapFromGlobal(at), Qt::LeftButton);
    }
    mouse(handle, QEvent::MouseButtonRelease, handle->mapFromGlobal(screenStart + QPoint(dx, 0)), Qt::NoButton);
}

QByteArray rect(const QRect& r)
{
    return QByteArray::number(r.x()) + ' ' + QByteArray::number(r.y()) + ' ' + QByteArray::number(r.width()) + ' '
           + QByteArray::number(r.height());
}

QPushButton* sheetButton(QDialog* sheet, const QString& name)
{
    if (!sheet)
        return nullptr;
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
        if (button->objectName() == name || button->text() == name)
            return button;
    }
    return nullptr;
}

QRect onScreen(const QWidget* widget)
{
    return widget ? QRect(widget->mapToGlobal(QPoint()), widget->size()) : QRect();
}

// The sheets and the panels they open, looked at from outside.
void sheetCommand(KavelDocument& document, QWidget* window, const QList<QByteArray>& words)
{
    auto* skin = qobject_cast<SkinController*>(document.windowControllers().value(0));
    QDialog* sheet = Sheet::attachedSheet(window);
    const QByteArray what = words.value(1);
    if (what == "open" && skin) {
        // Changes count from here: what the sheet does, not how the dock came up.
        document.updateChangeCount(DocumentBase::ChangeCleared);
        const KavelViewDataPtr tab = document.getWindowData()->getTabData().value(0);
        if (words.value(2) == "skin") {
            skin->openSkinDataPref(nullptr);
        } else if (words.value(2) == "tab") {
            skin->openTabDataPref(tab);
        } else if (tab) {
            KavelItemDataPtr item = KavelItemData::create();
            item->setRawLink(QDir::home().filePath(QStringLiteral("Budget report.txt")));
            item->setLabel(QStringLiteral("Budget report"));
            item->setType(QStringLiteral("File"));
            tab->getItemData().append(item);
            skin->openItemDataPref(item);
        }
        say("sheet opened");
    } else if (what == "where") {
        say("sheet " + (sheet && sheet->isVisible() ? rect(sheet->frameGeometry()) : QByteArray("none")) + ' '
            + rect(window->frameGeometry()) + ' ' + QByteArray::number(window->geometry().top()));
    } else if (what == "panel" && words.value(2) == "where") {
        const QWidget* panel = ColorPanel::shared().isVisible() ? static_cast<QWidget*>(ColorPanel::shared().dialog())
                               : FontPanel::shared().isVisible() ? static_cast<QWidget*>(FontPanel::shared().dialog())
                                                                 : nullptr;
        say("panel " + (panel ? rect(panel->frameGeometry()) : QByteArray("none")) + ' '
            + rect(onScreen(sheetButton(sheet, QStringLiteral("OK")))) + ' '
            + rect(onScreen(sheetButton(sheet, QStringLiteral("Cancel")))));
    } else if (what == "panel") {
        if (QPushButton* button = sheetButton(sheet, QString::fromLatin1(words.value(2))))
            button->click();
        say("sheet pressed");
    } else if (what == "cancel") {
        if (QPushButton* button = sheetButton(sheet, QStringLiteral("Cancel")))
            button->click();
        say("sheet cancelled");
    } else if (what == "edited") {
        say("sheet edited " + QByteArray(document.isDocumentEdited() ? "1" : "0"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    KavelArchiving::registerClasses();
    ProbeHost host(arguments.at(1));

    KavelViewDataPtr tab = KavelViewData::create();
    tab->setLabel(QStringLiteral("Apps"));
    tab->setType(QStringLiteral("Flinger"));
    tab->setItemData({});
    KavelSkinDataPtr data = KavelSkinData::create();
    data->setTabData({tab});
    data->setType(arguments.at(1));
    KavelDocument document(host);
    // A dock with a file of its own saves there, without asking where.
    document.setFileName(QDir::home().filePath(QStringLiteral("Probe.kldock")));
    document.setWindowData(data);
    document.makeWindowControllers();
    document.showWindows();
    if (document.windowControllers().isEmpty())
        return 3;
    const QPointer<QWidget> window = document.windowControllers().constFirst()->window();
    if (!window || !QTest::qWaitForWindowExposed(window, 60000)) {
        std::fprintf(stderr, "not shown: %s\n", window ? window->metaObject()->className() : "no window");
        return 4;
    }

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0 || !window) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (words.value(0) == "frame") {
                const QRect frame = window->geometry();
                say("frame " + QByteArray::number(frame.x()) + ' ' + QByteArray::number(frame.y()) + ' '
                    + QByteArray::number(frame.width()) + ' ' + QByteArray::number(frame.height()));
            } else if (words.value(0) == "resize" && words.size() == 3) {
                window->resize(words[1].toInt(), words[2].toInt());
                say("resized");
            } else if (words.value(0) == "scroll" && words.value(1) == "bars") {
                QCoreApplication::sendPostedEvents();
                int shown = 0;
                for (const QScrollBar* bar : window->findChildren<QScrollBar*>())
                    shown += bar->orientation() == Qt::Vertical && bar->isVisible();
                say("scroll bars " + QByteArray::number(shown));
            } else if (words.value(0) == "drag" && words.value(1) == "handle" && words.size() == 3) {
                dragHandle(window, words[2].toInt());
                say("dragged");
            } else if (words.value(0) == "sheet") {
                sheetCommand(document, window, words);
            }
        }
    });
    say("ready");
    return app.exec();
}
