#pragma once

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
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
    // The same icons as images of a size, made once per file type (the icon of a file follows
    // its type, FileIconCache) and size: a thousand buttons share a few pictures.
    QImage iconImageForFile(const QString& path, const QSize& size) const;
    QImage iconImageForFileType(const QString& extension, const QSize& size) const;

private:
    QImage iconImage(const QString& key, const QSize& size, const std::function<QIcon()>& icon) const;

    mutable QHash<QString, QImage> m_iconImages;
};
