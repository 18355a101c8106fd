// A dock as KavelDock shows one, in the standard skin with the real launcher view, whose tab
// "Apps" holds a file item "Notes", a folder item "Papers" and a web link "Site"; the items are
// dragged out of it by the pointer. On standard output, a line each: "ready X Y WIDTH HEIGHT" (the
// window on the screen), "drag started" with what the drag offers ("offer FORMAT BASE64"), and
// "drag ended OPERATION" once the drag is over and the dock's event loop has gone on (what was
// left to be deleted later is gone by then). On standard input, "where TITLE" answers
// "at TITLE X Y" (the button's centre on the screen) or "at TITLE none", and "close after drag"
// makes the next drag's end close the dock, its window and views gone. It is laid out as an
// application bundle whose plug-ins and resources are KavelDock's own.
//
//   dock_drag_probe FILE FOLDER LINK
#include "ButtonMatrix.h"
#include "DragPasteboard.h"
#include "KLSkinManager.h"
#include "KavelArchiving.h"
#include "KavelDocument.h"
#include "KavelDocumentHost.h"
#include "KavelItemData.h"
#include "KavelSkinData.h"
#include "KavelViewData.h"

#include <QApplication>
#include <QMimeData>
#include <QPointer>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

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
    ProbeHost() : m_skins(std::make_shared<KLSkinManager>()) {}
    std::shared_ptr<KLSkinManager> getSkinManager() override { return m_skins; }
    QString getSkinType() const override { return QStringLiteral("KLStandard"); }
    QWidget* getChangingSkinsPanel() override { return nullptr; }

private:
    std::shared_ptr<KLSkinManager> m_skins;
};

KavelItemDataPtr item(const QString& label, const QString& type, const QString& link)
{
    KavelItemDataPtr item = KavelItemData::create();
    item->setLabel(label);
    item->setType(type);
    item->setRawLink(link);
    item->setLaunchLink(link);
    return item;
}

// The launcher matrix shown now: the view is built again whenever its items change.
ButtonMatrix* shownMatrix(QWidget* window)
{
    for (ButtonMatrix* matrix : window->findChildren<ButtonMatrix*>()) {
        if (matrix->isVisible() && QByteArray(matrix->metaObject()->className()) == "KavelLauncherMatrix")
            return matrix;
    }
    return nullptr;
}

QByteArray where(QWidget* window, const QString& title)
{
    const QByteArray prefix = "at " + title.toUtf8() + ' ';
    ButtonMatrix* matrix = window ? shownMatrix(window) : nullptr;
    const QList<ButtonCell*> cells = matrix ? matrix->cells() : QList<ButtonCell*>();
    for (int i = 0; i < cells.size(); ++i) {
        if (cells[i]->isTransparent() || cells[i]->title() != title)
            continue;
        const QPoint centre =
            matrix->mapToGlobal(matrix->cellFrame(i / matrix->numberOfColumns(), i % matrix->numberOfColumns()).center());
        return prefix + QByteArray::number(centre.x()) + ' ' + QByteArray::number(centre.y());
    }
    return prefix + "none";
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4)
        return 2;
    KavelArchiving::registerClasses();
    ProbeHost host;

    KavelViewDataPtr tab = KavelViewData::create();
    tab->setLabel(QStringLiteral("Apps"));
    tab->setType(QStringLiteral("Flinger"));
    tab->setItemData({item(QStringLiteral("Notes"), QStringLiteral("File"), arguments.at(1)),
                      item(QStringLiteral("Papers"), QStringLiteral("Folder"), arguments.at(2)),
                      item(QStringLiteral("Site"), QStringLiteral("Web Link"), arguments.at(3))});
    KavelSkinDataPtr data = KavelSkinData::create();
    data->setTabData({tab});
    data->setType(QStringLiteral("KLStandard"));
    KavelDocument document(host);
    document.setWindowData(data);
    document.makeWindowControllers();
    document.showWindows();
    if (document.windowControllers().isEmpty())
        return 3;
    const QPointer<QWidget> window = document.windowControllers().constFirst()->window();
    // The tab's view is made once the window shows it.
    if (!window || !QTest::qWaitForWindowExposed(window, 60000)
        || !QTest::qWaitFor([window] { return shownMatrix(window) != nullptr; }, 60000))
        return 4;
    const QRect frame = window->frameGeometry();
    say("ready " + QByteArray::number(frame.x()) + ' ' + QByteArray::number(frame.y()) + ' '
        + QByteArray::number(frame.width()) + ' ' + QByteArray::number(frame.height()));

    QByteArray pending;
    bool closeAfterDrag = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (line.startsWith(QStringLiteral("where ")))
                say(where(window, line.mid(6)));
            else if (line == QStringLiteral("close after drag"))
                closeAfterDrag = true;
        }
    });

    // The drag runs its own event loop, in which this keeps looking.
    bool dragging = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        DragPasteboard& pasteboard = DragPasteboard::dragPasteboard();
        if (pasteboard.isDragging() == dragging)
            return;
        dragging = pasteboard.isDragging();
        if (dragging) {
            say("drag started");
            const std::unique_ptr<QMimeData> offered(pasteboard.makeMimeData());
            for (const QString& format : offered->formats())
                say("offer " + format.toUtf8() + ' ' + offered->data(format).toBase64());
            return;
        }
        if (closeAfterDrag)
            document.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        say("drag ended " + QByteArray::number(pasteboard.lastDragEnd().operation));
    });
    watch.start(5);
    return app.exec();
}
