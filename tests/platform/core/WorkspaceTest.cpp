/*
 * Checks SystemWorkspace through a launcher callback that stands where a program would be started,
 * so a test sees the exact program and argument list and decides whether the start succeeds.
 * Inputs are real files, folders and desktop entries made in a temporary folder. A file, link or
 * entry becomes an argument list, the callback receives it, and its answer comes back as the
 * result of the open or launch call. Two tests touch state shared by the whole process, the
 * environment and the DamagedFiles reporter, and reset it before they end.
 */
#include "Workspace.h"

#include "DamagedFiles.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(WorkspaceTest, ApplicationsAreBundlesDesktopEntriesAndElfExecutables)
{
    QTemporaryDir dir;
    // Returns the full path of the file it makes, so a table row can create its own input while
    // the array is being built.
    const auto write = [&](const QString& name, const QByteArray& bytes, bool executable) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        return file.fileName();
    };
    QDir().mkpath(dir.filePath("Reader.app"));
    QDir().mkpath(dir.filePath("Reader.APP"));
    QDir().mkpath(dir.filePath("Folder"));
    QFile::copy("/bin/true", dir.filePath("true"));
    struct Case
    {
        QString path;
        bool application;
    };
    // Content and permission both count: the script has the execute bit but no ELF header, the
    // 64-byte ELF file (4 + 60) has the header but no bit. The literal is split after \x7f because
    // the E would otherwise be read as another hex digit.
    const Case cases[] = {
        {dir.filePath("Reader.app"), true},
        {dir.filePath("Reader.APP"), false},
        {dir.filePath("Folder"), false},
        {dir.filePath("true"), true},
        {write("script.sh", "#!/bin/sh\necho hi\n", true), false},
        {write("elf-not-executable", QByteArray("\x7f" "ELF", 4) + QByteArray(60, '\0'), false), false},
        {write("editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %f\n", false), true},
        {write("site.desktop", "[Desktop Entry]\nType=Link\nURL=http://example.org\n", false), false},
        {write("other.desktop", "[Other Group]\nType=Application\nExec=x\n", false), false},
        {dir.filePath("missing"), false},
        {QString(), false},
    };
    const SystemWorkspace workspace([](const QString&, const QStringList&) { return true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(workspace.isApplication(c.path), c.application);
    }
}

TEST(WorkspaceTest, ProgramsStartWithArgumentListsAndOnlyWebSchemesOpen)
{
    QTemporaryDir dir;
    QStringList started;
    // Flattens program and arguments into one list with the program first. Calls append, so the
    // list is cleared before each new check.
    SystemWorkspace workspace([&](const QString& program, const QStringList& arguments) {
        started.append(QStringList{program} + arguments);
        return true;
    });
    // Spaces, a semicolon and a dash in the name must survive as one list element, which they
    // would not if a shell parsed the command.
    QFile file(dir.filePath("-rf; rm it.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_TRUE(workspace.openFile(file.fileName()));
    EXPECT_EQ(started, (QStringList{"xdg-open", file.fileName()}));
    started.clear();
    EXPECT_FALSE(workspace.openFile(dir.filePath("missing")));

    struct Case
    {
        QString link;
        QStringList command; // empty: refused
    };
    // Accepted links are normalised: the blank becomes %20, leading spaces go, and HTTP turns to
    // lower case. A file link is passed on as a plain path. Text without a scheme is refused, so
    // --help cannot reach xdg-open as an option.
    const Case cases[] = {
        {"https://www.example.org/a b", {"xdg-open", "https://www.example.org/a%20b"}},
        {"  HTTP://example.org", {"xdg-open", "http://example.org"}},
        {"mailto:ada@example.org", {"xdg-open", "mailto:ada@example.org"}},
        {"file://" + file.fileName(), {"xdg-open", file.fileName()}},
        {"javascript:alert(1)", {}},
        {"ssh://host", {}},
        {"--help", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        started.clear();
        EXPECT_EQ(workspace.openURL(c.link), !c.command.isEmpty());
        // A refused link must also leave the launcher uncalled, which the return value alone would
        // not show.
        EXPECT_EQ(started, c.command.isEmpty() ? QStringList() : c.command);
    }

    QFile entry(dir.filePath("editor.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=\"/opt/my editor/run\" --new %F\n");
    entry.close();
    started.clear();
    // With an application given, its Exec line replaces xdg-open. %F becomes the file here and
    // vanishes in the launch without files below, leaving two elements.
    EXPECT_TRUE(workspace.openFile(file.fileName(), entry.fileName()));
    EXPECT_EQ(started, (QStringList{"/opt/my editor/run", "--new", file.fileName()}));
    started.clear();
    EXPECT_TRUE(workspace.launchApplication(entry.fileName()));
    EXPECT_EQ(started, (QStringList{"/opt/my editor/run", "--new"}));
    EXPECT_FALSE(workspace.launchApplication(file.fileName()));
}

TEST(WorkspaceTest, DesktopEntryExecValues)
{
    struct Case
    {
        QString exec;
        QStringList expected;
    };
    // Each row gets both files. %f takes the first, %U takes both, and without a file code they go
    // at the end; 100%% is no such code, so it yields 100% and the files still follow. An unclosed
    // quote gives an empty list.
    const Case cases[] = {
        {"editor %f", {"editor", "/a b.txt"}},
        {"editor %U --x", {"editor", "/a b.txt", "/c.txt", "--x"}},
        {"editor", {"editor", "/a b.txt", "/c.txt"}},
        {"\"my app\" --file=%f", {"my app", "--file=/a b.txt"}},
        {"run \"say \\\"hi\\\"\" 100%%", {"run", "say \"hi\"", "100%", "/a b.txt", "/c.txt"}},
        {"viewer %i %c %k", {"viewer", "--icon", "view-icon", "Viewer", "/apps/viewer.desktop", "/a b.txt", "/c.txt"}},
        {"broken \"quote", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec.toStdString());
        EXPECT_EQ(SystemWorkspace::execArguments(c.exec, {"/a b.txt", "/c.txt"}, "/apps/viewer.desktop", "Viewer",
                                                 "view-icon"),
                  c.expected);
    }
}

} // namespace

namespace {

TEST(WorkspaceTest, ApplicationNamesAreFoundOnThePathAndAmongDesktopEntries)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("bin"));
    QDir().mkpath(dir.filePath("share/applications"));
    QFile::copy("/bin/true", dir.filePath("bin/reader"));
    QFile entry(dir.filePath("share/applications/editor.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %f\n");
    entry.close();
    // Saved before the change, and after the last assertion that could return early. An unset
    // variable also reads as empty, so the end of the test unsets XDG_DATA_HOME in that case.
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("PATH", dir.filePath("bin").toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir.filePath("share").toLocal8Bit());

    const SystemWorkspace workspace([](const QString&, const QStringList&) { return true; });
    EXPECT_EQ(workspace.fullPathForApplication("reader"), dir.filePath("bin/reader"));
    EXPECT_EQ(workspace.fullPathForApplication("reader.app"), dir.filePath("bin/reader"));
    EXPECT_EQ(workspace.fullPathForApplication("Editor.app"), QString()) << "entry names are exact";
    // No program called editor is in bin, so the search goes on to the desktop entries once the
    // .app ending is dropped.
    EXPECT_EQ(workspace.fullPathForApplication("editor.app"), dir.filePath("share/applications/editor.desktop"));
    EXPECT_EQ(workspace.fullPathForApplication("bin/reader"), QString()) << "a name, never a path";
    EXPECT_EQ(workspace.fullPathForApplication(""), QString());

    qputenv("PATH", oldPath);
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}

// Without a program to open things (no xdg-open), the user is told instead of nothing happening.
TEST(WorkspaceTest, AMissingOpenerIsToldToTheUser)
{
    QStringList told;
    DamagedFiles::setReporter([&](const QString& message) { told << message; });
    QTemporaryDir dir;
    QFile file(dir.filePath("notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SystemWorkspace workspace([](const QString&, const QStringList&) { return false; });
    EXPECT_FALSE(workspace.openFile(file.fileName()));
    EXPECT_FALSE(workspace.openURL("https://example.org/page"));
    // The reporter holds a reference to a local list, so it is removed before the assertion below
    // can leave the test.
    DamagedFiles::setReporter(nullptr);
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].startsWith("No program is set up to open"));
    EXPECT_TRUE(told[0].contains("notes.txt"));
    EXPECT_TRUE(told[1].contains("example.org"));
}

} // namespace
