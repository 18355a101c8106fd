#pragma once

#include <QIcon>
#include <QString>

#include <memory>

// The icons the desktop shows for files and file types. Tests install one of their own.
// Main thread only.
class WorkspaceIcons
{
public:
    virtual ~WorkspaceIcons();

    // The icons in use: the desktop's unless others were installed.
    static WorkspaceIcons& shared();
    // Installs icons for everyone; nullptr puts the desktop's back.
    static void install(std::unique_ptr<WorkspaceIcons> icons);

    // The icon the desktop shows for the file, or a generic file icon when it does not exist.
    virtual QIcon iconForFile(const QString& path) const;
    // The icon of files with that extension ("html").
    virtual QIcon iconForFileType(const QString& extension) const;
};
