// A drop target of another program, as a file manager or text editor is one: a window at the
// given place that takes every drag. It writes on standard output, a line each, when a drag
// enters ("enter"), each move it answered ("move N"), the drop ("drop"); then it waits for a line
// on standard input before it asks the source for the data, so the source's own event loop has run
// on by then, as it has when a busy program takes its time. Then every format and its data
// ("format NAME BASE64") and "done".
//
//   drop_target_probe X Y WIDTH HEIGHT
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class DropTarget final : public QWidget
{
public:
    DropTarget()
    {
        setWindowTitle(QStringLiteral("Drop Target"));
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        event->acceptProposedAction();
        say("enter");
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        event->acceptProposedAction();
        say("move " + QByteArray::number(++m_moves));
    }
    void dropEvent(QDropEvent* event) override
    {
        say("drop");
        std::string line;
        std::getline(std::cin, line);
        const QMimeData* mime = event->mimeData();
        for (const QString& format : mime->formats())
            say("format " + format.toUtf8() + ' ' + mime->data(format).toBase64());
        event->acceptProposedAction();
        say("done");
    }

private:
    int m_moves = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 5)
        return 2;
    DropTarget target;
    target.setGeometry(arguments.at(1).toInt(), arguments.at(2).toInt(), arguments.at(3).toInt(),
                       arguments.at(4).toInt());
    target.show();
    if (!QTest::qWaitForWindowExposed(&target, 60000))
        return 3;
    const QRect frame(target.mapToGlobal(QPoint(0, 0)), target.size());
    say("ready " + QByteArray::number(frame.x()) + ' ' + QByteArray::number(frame.y()) + ' '
        + QByteArray::number(frame.width()) + ' ' + QByteArray::number(frame.height()));
    return app.exec();
}
