#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the desktop does with files, folders, links and applications: open them with their
// handler, launch an application, tell whether a path is an application. The one place where
// addresses are opened, for programs and docklings alike: only the schemes of isLaunchableLink.
// Nothing goes through a shell: the desktop's handler is "xdg-open" with the path or link as its
// one argument. Needs no widgets (file icons are WorkspaceIcons in platform/ui). Tests install
// FakeWorkspace, which records what would have been started. Main thread only.
class Workspace
{
public:
    virtual ~Workspace();

    // The workspace in use: the desktop's unless another was installed.
    static Workspace& shared();
    // Installs a workspace for everyone; nullptr puts the desktop's back.
    static void install(std::unique_ptr<Workspace> workspace);

    // Opens an existing file or folder with the desktop's handler.
    virtual bool openFile(const QString& path) = 0;
    // Opens an existing file with an application (see isApplication).
    virtual bool openFile(const QString& path, const QString& application) = 0;
    // Opens a link; only links that isLaunchableLink accepts are opened, a "file://" link as the
    // local path it names.
    virtual bool openURL(const QString& link) = 0;
    // Starts an application (see isApplication) without files.
    virtual bool launchApplication(const QString& path) = 0;

    // A folder with the extension "app", a ".desktop" file of the type Application, or an ELF
    // executable.
    virtual bool isApplication(const QString& path) const;
    // The application a bare name ("Reader.app", "gedit") stands for: an executable on PATH, or
    // an application ".desktop" entry; empty when none is found or the name holds a "/".
    virtual QString fullPathForApplication(const QString& name) const;

    // Moves or copies the named entries (files, folders, links) of one folder into another,
    // keeping their names. An entry whose name is already taken in the destination is left alone
    // and counts as failed: nothing is ever replaced. A move within one file system renames; across
    // file systems it copies and then removes the original only once the copy is whole. Answers
    // true when every entry arrived. Real files in every workspace, the fake one too.
    enum class FileOperation { Move, Copy };
    virtual bool performFileOperation(FileOperation operation, const QString& sourceFolder,
                                      const QString& destinationFolder, const QStringList& names);

    // True when the text, after leading white space, begins with "http://", "https://",
    // "ftp://", "news://", "mailto:" or "file://", in any letter case.
    static bool isLaunchableLink(const QString& link);
    static const QStringList& launchableLinkPrefixes();
};

// The desktop's workspace. Programs are started detached with an argument list; the starter can
// be replaced to see what would be started.
class SystemWorkspace : public Workspace
{
public:
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;

    SystemWorkspace();
    explicit SystemWorkspace(Starter starter);

    bool openFile(const QString& path) override;
    bool openFile(const QString& path, const QString& application) override;
    bool openURL(const QString& link) override;
    bool launchApplication(const QString& path) override;

    // The program and arguments that start the application with the files, or an empty program
    // when it is not an application that can be started.
    QStringList commandForApplication(const QString& application, const QStringList& files) const;

    // The arguments of a desktop entry's Exec value (quoting and escapes of the Desktop Entry
    // Specification), with the field codes replaced by the files; the files are appended when the
    // value has no field code for them. Empty when the value is malformed.
    static QStringList execArguments(const QString& exec, const QStringList& files, const QString& entryPath = {},
                                     const QString& name = {}, const QString& icon = {});

private:
    // Starts the desktop's opener; when it cannot start, the user is told (DamagedFiles::report).
    bool startOpener(const QString& argument, const QString& shown);

    Starter m_start;
};

// Records what would have been opened or launched; answers with `succeed`. isApplication is the
// real one unless the list below says otherwise. Links isLaunchableLink refuses are not recorded.
class FakeWorkspace final : public Workspace
{
public:
    struct Request
    {
        QString kind; // "openFile", "openFileWith", "openURL", "launchApplication"
        QString path;
        QString application;
        friend bool operator==(const Request&, const Request&) = default;
    };

    bool succeed = true;
    QList<Request> requests;
    // Paths that count as applications in addition to the real ones.
    QStringList applications;

    bool openFile(const QString& path) override;
    bool openFile(const QString& path, const QString& application) override;
    bool openURL(const QString& link) override;
    bool launchApplication(const QString& path) override;
    bool isApplication(const QString& path) const override;
};
