/*
 * Builds the dictionaries an item file is made of and writes them, or raw bytes, to disk. The
 * builders nest, since a group takes other builders' results as members. A failed write ends the
 * whole test program through qFatal, so no test goes on with a file that is not there.
 */
#pragma once

#include "ItemCollection.h"
#include "PropertyList.h"
#include "WimbleConstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

// Small builders for item dictionaries and launcher files in the test's HOME.
namespace LauncherTestFiles {

inline QVariantMap app(const QString& name, const QString& path)
{
    return {{Wimble::ITEM_NAME, name}, {Wimble::ITEM_PATH, path}, {Wimble::ITEM_TYPE, Wimble::LP_APPLICATION_TYPE}};
}

inline QVariantMap doc(const QString& name, const QString& path)
{
    return {{Wimble::ITEM_NAME, name}, {Wimble::ITEM_PATH, path}, {Wimble::ITEM_TYPE, Wimble::LP_DOCUMENT_TYPE}};
}

inline QVariantMap group(const QString& name, const QVariantList& members, const QString& type = Wimble::LP_GROUP_TYPE)
{
    QVariantMap g{{Wimble::ITEM_NAME, name}, {Wimble::ITEM_TYPE, type}};
    // An empty group gets no ITEM_MEMBERS key at all, rather than an empty list.
    if (!members.isEmpty())
        g.insert(Wimble::ITEM_MEMBERS, members);
    return g;
}

inline QVariantMap workset(const QString& name, const QVariantList& members)
{
    return group(name, members, Wimble::LP_WORKSET_TYPE);
}

inline void writeItems(const QVariant& root)
{
    // The folder follows the current HOME, so a test sets its HOME before calling this.
    QDir().mkpath(ItemCollection::folderPath());
    QString error;
    if (!PropertyList::write(root, ItemCollection::dataPath(), &error))
        qFatal("cannot write the item file: %s", qPrintable(error));
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QStringList damagedCopies(const QString& path)
{
    const QFileInfo info(path);
    // Gives bare file names, not paths; a caller that wants to read a copy puts the folder in
    // front.
    return QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
}

inline QStringList names(const QList<WimbleItem::Ptr>& items)
{
    QStringList out;
    for (const auto& item : items)
        out.append(item->name());
    return out;
}

} // namespace LauncherTestFiles
