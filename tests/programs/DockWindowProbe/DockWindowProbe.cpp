// A new dock as KavelDock shows one, in the skin named on the command line, with one empty tab
// "Apps". It answers on standard output a line per line read on standard input:
//   "frame"             -> "frame X Y WIDTH HEIGHT" (the window's content on the screen)
//   "resize W H"        -> the window asks for that size; answers "resized"
//   "window id"         -> "window id ID": the dock's native window, for asking the X server
//   "drag handle DX"    -> the mini-dock's resize handle is dragged DX pixels sideways; answers "dragged"
//   "scroll bars"       -> "scroll bars N", the vertical scroll bars shown in the window
//   "metal ..."         -> the metal panel's commands, see metalCommand below
//   "add tab LABEL"     -> a new empty tab of that label is added as the "+" tab adds one; answers "added"
//   "tab row"           -> "tab row SCROLLS SELECTED SHOWN": 1 when the tabs scroll between arrows, the
//                          selected tab's label, then each tab's label as drawn, separated by "|"
// Screens and the quotation skin's pair (frames are the windows' frames, in Qt's coordinates):
//   "fill TABS ITEMS"   -> the dock gets TABS tabs, ITEMS file items in its first, and is drawn
//                          again; answers "filled"
//   "switch SKIN"       -> the dock is drawn in another skin, as the skin chooser does; "switched"
//   "move X Y"          -> the dock's frame goes to X Y; answers "moved"
//   "pair"              -> "pair X Y W H X Y W H": the dock's frame, then its companion's (zeros
//                          without one)
//   "parts"             -> "parts X Y W H X Y W H X Y W H": the "+" tab, the "info" tab and the
//                          shown vertical scroll bar on the screen (zeros for one not there)
//   "drag companion DX DY" -> the companion's picture is dragged by DX, DY; answers "dragged"
//   "follow screens"    -> from now on a screen change reaches the dock as KavelDock passes it
//                          on; answers "following"
//   "screen"            -> "screen X Y W H", the free area of the dock's screen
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
#include "DocumentBase.h"
#include "KLSkinManager.h"
#include "KavelArchiving.h"
#include "KavelDocument.h"
#include "KavelDocumentHost.h"
#include "KavelItemData.h"
#include "KavelSkinData.h"
#include "KavelViewData.h"
#include "ScreenGeometry.h"
#include "Sheet.h"
#include "SkinController.h"
#include "TabView.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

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

// The tab row as the user sees it.
QByteArray tabRow(QWidget* window)
{
    const TabView* tabs = window->findChild<TabView*>();
    if (!tabs)
        return "0 - ";
    QStringList shown;
    for (int i = 0; i < tabs->numberOfTabViewItems(); ++i)
        shown << tabs->shownLabel(i, tabs->tabRect(i).width());
    const TabViewItem* selected = tabs->selectedTabViewItem();
    return QByteArray(tabs->scrollsTabs() ? "1 " : "0 ") + (selected ? selected->label().toUtf8() : "-") + ' '
           + shown.join(QLatin1Char('|')).toUtf8();
}

void addTab(KavelDocument& document, const QString& label)
{
    auto* skin = qobject_cast<SkinController*>(document.windowControllers().value(0));
    if (!skin)
        return;
    KavelViewDataPtr tab = KavelViewData::create();
    tab->setLabel(label);
    tab->setType(QStringLiteral("Flinger"));
    tab->setItemData({});
    skin->addTabData(tab);
}

QByteArray rectWords(const QRect& rect)
{
    return ' ' + QByteArray::number(rect.x()) + ' ' + QByteArray::number(rect.y()) + ' '
        + QByteArray::number(rect.width()) + ' ' + QByteArray::number(rect.height());
}

QWidget* companionOf(const QWidget* dock)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != dock && top->isVisible() && QByteArray(top->metaObject()->className()) == "QuillonWindow")
            return top;
    }
    return nullptr;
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

// The "+" and "info" tabs and the shown vertical scroll bar, on the screen.
QByteArray partsOf(QWidget* dock)
{
    QRect plus;
    QRect info;
    QRect scroll;
    if (auto* tabs = dock->findChild<TabView*>()) {
        for (int i = 0; i < tabs->numberOfTabViewItems(); ++i) {
            const QString label = tabs->tabViewItemAtIndex(i)->label();
            const QRect rect = tabs->tabRect(i).translated(tabs->mapToGlobal(QPoint(0, 0)));
            if (label == QLatin1String("+"))
                plus = rect;
            else if (label == QLatin1String("info"))
                info = rect;
        }
    }
    for (QScrollBar* bar : dock->findChildren<QScrollBar*>()) {
        if (bar->orientation() == Qt::Vertical && bar->isVisible())
            scroll = bar->rect().translated(bar->mapToGlobal(QPoint(0, 0)));
    }
    return "parts" + rectWords(plus) + rectWords(info) + rectWords(scroll);
}

void dragCompanion(QWidget* dock, int dx, int dy)
{
    QWidget* companion = companionOf(dock);
    QWidget* picture = nullptr;
    for (QWidget* child : companion ? companion->findChildren<QWidget*>() : QList<QWidget*>()) {
        if (QByteArray(child->metaObject()->className()) == "QuillonImageView")
            picture = child;
    }
    if (!picture)
        return;
    const QPoint start = picture->rect().center();
    const QPoint screenStart = picture->mapToGlobal(start);
    mouse(picture, QEvent::MouseButtonPress, start, Qt::LeftButton);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = screenStart + QPoint(dx * i / steps, dy * i / steps);
        mouse(picture, QEvent::MouseMove, picture->mapFromGlobal(at), Qt::LeftButton);
        // The window manager's answer to each move comes before the next.
        QApplication::processEvents();
    }
    mouse(picture, QEvent::MouseButtonRelease, picture->mapFromGlobal(screenStart + QPoint(dx, dy)), Qt::NoButton);
}

// Shows the document's windows again and hands over the dock window they now have.
QWidget* shownDock(KavelDocument& document)
{
    if (document.windowControllers().isEmpty())
        return nullptr;
    QWidget* dock = document.windowControllers().constFirst()->window();
    if (dock && !QTest::qWaitForWindowExposed(dock, 60000))
        std::fprintf(stderr, "not shown again: %s\n", dock->metaObject()->className());
    return dock;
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
        say("sheet " + (sheet && sheet->isVisible() ? rect(ScreenGeometry::outerFrame(sheet)) : QByteArray("none")) + ' '
            + rect(ScreenGeometry::outerFrame(window)) + ' ' + QByteArray::number(window->geometry().top()));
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

// ---- the metal panel
//   "metal drag DX DY" -> the panel's metal is dragged by (DX, DY) and let go; answers "metal dragged"
//   "metal tab"        -> a click on the edge tab shown; answers "metal clicked"
//   "metal corner DX DY" -> the resize corner shown is dragged by (DX, DY) and let go; answers "metal resized"
//   "metal resize W H" -> the panel's window asks for that size; answers "metal resized"
//   "metal state"      -> "metal state LOCATION OPEN" and the screen rectangles (X Y W H) of the window,
//                         its edge tab, its resize corner, its tab-button column and its tab view
//   "metal window"     -> "metal window ID": the panel's native window, for asking the X server
//   "metal reopen"     -> the dock is saved and opened again as a new document, its old window
//                         hidden; later metal commands speak of the new one; answers "metal reopened"
// Every metal command first stops the panel's countdown to shutting by itself.
// The panel spoken of: the newest document's window.
struct MetalDocuments {
    std::vector<std::unique_ptr<KavelDocument>> reopened;
};

// A mouse event at a point of the screen: the panel's views measure drags on the screen, and the
// window's place there may change under a window manager between two steps of a drag.
void metalMouse(QWidget* widget, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QObject* metalController(KavelDocument& first, MetalDocuments& documents)
{
    KavelDocument& newest = documents.reopened.empty() ? first : *documents.reopened.back();
    return newest.windowControllers().isEmpty() ? nullptr : newest.windowControllers().constFirst();
}

QWidget* metalChild(QWidget* panel, const char* className, bool shownOnly)
{
    for (QWidget* child : panel->findChildren<QWidget*>()) {
        // The parts not shown lie at (-200, -200).
        if (QByteArray(child->metaObject()->className()) == className && (!shownOnly || child->x() > -100))
            return child;
    }
    return nullptr;
}

// Where the X server has it, not where the program asked for it.
QByteArray screenRect(const QWidget* widget)
{
    if (!widget)
        return "0 0 0 0";
    const QRect rect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return QByteArray::number(rect.x()) + ' ' + QByteArray::number(rect.y()) + ' ' + QByteArray::number(rect.width())
           + ' ' + QByteArray::number(rect.height());
}

void metalCommand(const QList<QByteArray>& words, KavelDocument& first, KavelDocumentHost& host,
                  MetalDocuments& documents)
{
    QObject* controller = metalController(first, documents);
    QWidget* panel = controller ? qobject_cast<DocumentWindowController*>(controller)->window() : nullptr;
    if (!panel) {
        say("metal none");
        return;
    }
    // The probe's application may lose the focus to the window manager: a docked panel would then
    // shut by itself ten seconds later, in the middle of a test.
    QMetaObject::invokeMethod(controller, "stopAutocloseTimer");
    if (words.value(1) == "drag" && words.size() == 4) {
        QWidget* box = panel->findChild<QWidget*>(QStringLiteral("MetalWindowBox"));
        const QPoint screenStart = box->mapToGlobal(QPoint(box->width() / 2, box->height() - 8));
        const QPoint by(words[2].toInt(), words[3].toInt());
        metalMouse(box, QEvent::MouseButtonPress, screenStart, Qt::LeftButton);
        const int steps = 8;
        for (int i = 1; i <= steps; ++i)
            metalMouse(box, QEvent::MouseMove, screenStart + by * i / steps, Qt::LeftButton);
        metalMouse(box, QEvent::MouseButtonRelease, screenStart + by, Qt::NoButton);
        say("metal dragged");
    } else if (words.value(1) == "corner" && words.size() == 4) {
        if (QWidget* corner = metalChild(panel, "MetalResizeImageView", true)) {
            const QPoint screenStart = corner->mapToGlobal(corner->rect().center());
            const QPoint by(words[2].toInt(), words[3].toInt());
            metalMouse(corner, QEvent::MouseButtonPress, screenStart, Qt::LeftButton);
            const int steps = 8;
            for (int i = 1; i <= steps; ++i)
                metalMouse(corner, QEvent::MouseMove, screenStart + by * i / steps, Qt::LeftButton);
            metalMouse(corner, QEvent::MouseButtonRelease, screenStart + by, Qt::NoButton);
        }
        say("metal resized");
    } else if (words.value(1) == "resize" && words.size() == 4) {
        panel->resize(words[2].toInt(), words[3].toInt());
        say("metal resized");
    } else if (words.value(1) == "tab") {
        if (QWidget* tab = metalChild(panel, "MetalTabImageView", true)) {
            const QPoint centre = tab->rect().center();
            mouse(tab, QEvent::MouseButtonPress, centre, Qt::LeftButton);
            mouse(tab, QEvent::MouseButtonRelease, centre, Qt::NoButton);
        }
        say("metal clicked");
    } else if (words.value(1) == "state") {
        QString location;
        bool open = false;
        QMetaObject::invokeMethod(controller, "getLocation", Q_RETURN_ARG(QString, location));
        QMetaObject::invokeMethod(controller, "isOpen", Q_RETURN_ARG(bool, open));
        QWidget* column = panel->findChild<QWidget*>(QStringLiteral("ScrollTopButton"));
        QWidget* columnEnd = panel->findChild<QWidget*>(QStringLiteral("ScrollBottomButton"));
        QRect columnRect;
        if (column && columnEnd)
            columnRect = QRect(column->mapToGlobal(QPoint(0, 0)), columnEnd->mapToGlobal(columnEnd->rect().bottomRight()));
        say("metal state " + location.toLatin1() + ' ' + QByteArray::number(open ? 1 : 0) + ' '
            + screenRect(panel) + ' '
            + screenRect(metalChild(panel, "MetalTabImageView", true)) + ' '
            + screenRect(metalChild(panel, "MetalResizeImageView", true)) + ' '
            + QByteArray::number(columnRect.x()) + ' ' + QByteArray::number(columnRect.y()) + ' '
            + QByteArray::number(columnRect.width()) + ' ' + QByteArray::number(columnRect.height()) + ' '
            + screenRect(panel->findChild<QWidget*>(QStringLiteral("MetalTabView"))));
    } else if (words.value(1) == "window") {
        // The window handle's: showing a window whose stays-on-top hint changed makes a new native window,
        // and the widget's own id is not told.
        say("metal window " + QByteArray::number(quint64(panel->windowHandle()->winId())));
    } else if (words.value(1) == "reopen") {
        KavelDocument& newest = documents.reopened.empty() ? first : *documents.reopened.back();
        QString why;
        const std::optional<QByteArray> saved = newest.dataRepresentationOfType(KavelDocument::kDocumentType, &why);
        auto again = std::make_unique<KavelDocument>(host);
        if (!saved || !again->loadDataRepresentation(*saved, KavelDocument::kDocumentType, &why)) {
            say("metal not reopened " + why.toUtf8());
            return;
        }
        panel->hide();
        again->setFileName(QDir::home().filePath(QStringLiteral("Reopened%1.kldock").arg(documents.reopened.size())));
        again->makeWindowControllers();
        again->showWindows();
        QWidget* window = again->windowControllers().isEmpty() ? nullptr : again->windowControllers().constFirst()->window();
        documents.reopened.push_back(std::move(again));
        if (window)
            QTest::qWaitForWindowExposed(window, 60000);
        say("metal reopened");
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
    QPointer<QWidget> window = document.windowControllers().constFirst()->window();
    if (!window || !QTest::qWaitForWindowExposed(window, 60000)) {
        std::fprintf(stderr, "not shown: %s\n", window ? window->metaObject()->className() : "no window");
        return 4;
    }

    QByteArray pending;
    MetalDocuments metalDocuments;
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
            } else if (words.value(0) == "window" && words.value(1) == "id") {
                say("window id " + QByteArray::number(quint64(window->windowHandle()->winId())));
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
            } else if (words.value(0) == "add" && words.value(1) == "tab" && words.size() == 3) {
                addTab(document, QString::fromUtf8(words[2]));
                say("added");
            } else if (words.value(0) == "tab" && words.value(1) == "row") {
                QCoreApplication::sendPostedEvents();
                say("tab row " + tabRow(window));
            }
            // Screens and the quotation skin's pair.
            else if (words.value(0) == "fill" && words.size() == 3) {
                KavelSkinDataPtr filled = document.getWindowData();
                QList<KavelViewDataPtr> tabs = filled->getTabData();
                for (int t = int(tabs.size()); t < words[1].toInt(); ++t) {
                    KavelViewDataPtr more = KavelViewData::create();
                    more->setLabel(QStringLiteral("Tab %1").arg(t + 1));
                    more->setType(QStringLiteral("Flinger"));
                    more->setItemData({});
                    tabs << more;
                }
                QList<KavelItemDataPtr> items;
                for (int i = 0; i < words[2].toInt(); ++i) {
                    const QString path = QDir::home().filePath(QStringLiteral("Item %1.txt").arg(i + 1));
                    QFile file(path);
                    if (file.open(QIODevice::WriteOnly))
                        file.write("item");
                    KavelItemDataPtr item = KavelItemData::create();
                    item->setRawLink(path);
                    item->setLabel(QStringLiteral("Item %1").arg(i + 1));
                    item->setType(QStringLiteral("File"));
                    items << item;
                }
                tabs.first()->setItemData(items);
                filled->setTabData(tabs);
                document.changeSkins();
                window = shownDock(document);
                say("filled");
            } else if (words.value(0) == "switch" && words.size() == 2) {
                document.getWindowData()->setType(QString::fromUtf8(words[1]));
                document.changeSkins();
                window = shownDock(document);
                say("switched");
            } else if (words.value(0) == "move" && words.size() == 3) {
                window->move(words[1].toInt(), words[2].toInt());
                say("moved");
            } else if (words.value(0) == "pair") {
                const QWidget* companion = companionOf(window);
                say("pair" + rectWords(window->frameGeometry())
                    + rectWords(companion ? companion->frameGeometry() : QRect(0, 0, 0, 0)));
            } else if (words.value(0) == "parts") {
                QCoreApplication::sendPostedEvents();
                say(partsOf(window));
            } else if (words.value(0) == "drag" && words.value(1) == "companion" && words.size() == 4) {
                dragCompanion(window, words[2].toInt(), words[3].toInt());
                say("dragged");
            } else if (words.value(0) == "follow" && words.value(1) == "screens") {
                // As KavelDock does: every change of a screen's size or free area reaches the
                // first window controller of every dock.
                const auto reset = [&document] {
                    if (!document.windowControllers().isEmpty())
                        if (auto* skin = qobject_cast<SkinController*>(document.windowControllers().constFirst()))
                            skin->resetWindowLocation();
                };
                for (QScreen* screen : QGuiApplication::screens()) {
                    QObject::connect(screen, &QScreen::geometryChanged, &document, reset);
                    QObject::connect(screen, &QScreen::availableGeometryChanged, &document, reset);
                }
                say("following");
            } else if (words.value(0) == "screen") {
                const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
                say("screen" + rectWords(screen->availableGeometry()));
            } else if (words.value(0) == "sheet") {
                sheetCommand(document, window, words);
            } else if (words.value(0) == "metal") {
                metalCommand(words, document, host, metalDocuments);
            }
        }
    });
    say("ready");
    return app.exec();
}
