// ascender-open: run by pkexec as the administrator, with exactly one argument, the absolute path
// of an existing item. An application (an "app" bundle, a desktop entry, an executable) is
// started; anything else goes to the desktop's opener. Both are started detached with an argument
// list, never through a shell. Statuses: 0 started, 2 wrong arguments, 3 no such item, 4 nothing
// could be started (126 and 127 stay pkexec's own).

#include "Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdio>

namespace {

int refuse(int status, const char* why)
{
    std::fprintf(stderr, "ascender-open: %s\n", why);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return refuse(2, "takes exactly one argument, the absolute path of the item to open");
    const QString path = QFile::decodeName(argv[1]);
    if (!QDir::isAbsolutePath(path))
        return refuse(2, "refuses a relative path");
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(3, "no such item");

    SystemWorkspace workspace([](const QString&, const QStringList&) { return false; });
    QStringList command;
    if (workspace.isApplication(path))
        command = workspace.commandForApplication(path, {});
    if (command.isEmpty()) {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            return refuse(4, "xdg-open is not installed");
        command = {opener, info.absoluteFilePath()};
    }
    const QString program = command.takeFirst();
    if (!QProcess::startDetached(program, command))
        return refuse(4, "the item could not be started");
    return 0;
}
