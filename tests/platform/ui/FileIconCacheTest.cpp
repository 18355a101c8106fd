#include "FileIconCache.h"
#include "WorkspaceIcons.h"

#include "LibraryPaths.h"
#include "OpenPanel.h"
#include "PanelFolder.h"
#include "SavePanel.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The modification time of a file can only be set through an open file.
void stamp(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

const QByteArray kPngStart("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// A file's icon follows its type, which is looked up again only when the file changes.
TEST(FileIconCacheTest, AFilesIconChangesWhenItsTypeChangesNotBefore)
{
    QTemporaryDir folder;
    FileIconCache& cache = FileIconCache::shared();
    cache.clear();
    const QString path = folder.path() + "/notes";
    ASSERT_TRUE(write(path, "plain words\n"));
    const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
    stamp(path, when);
    EXPECT_EQ(cache.typeOfFile(path), "text/plain");
    WorkspaceIcons workspace;
    const QImage text = workspace.iconImageForFile(path, {32, 32});
    EXPECT_EQ(text.size(), QSize(32, 32));

    // New bytes under the same modification time: the kept type stands.
    ASSERT_TRUE(write(path, kPngStart));
    stamp(path, when);
    EXPECT_EQ(cache.typeOfFile(path), "text/plain");
    EXPECT_EQ(workspace.iconImageForFile(path, {32, 32}).cacheKey(), text.cacheKey());

    // Once the file has changed, its new type gives its icon.
    stamp(path, when.addSecs(10));
    EXPECT_EQ(cache.typeOfFile(path), "image/png");
    // Without an icon theme (the offscreen platform has none) every type shows the generic icon.
    if (QIcon::hasThemeIcon("image-png") || QIcon::hasThemeIcon("image-x-generic"))
        EXPECT_NE(workspace.iconImageForFile(path, {32, 32}).cacheKey(), text.cacheKey());

    // Gone: a file's generic icon.
    QFile::remove(path);
    EXPECT_EQ(cache.typeOfFile(path), "");
    EXPECT_FALSE(workspace.iconImageForFile(path, {32, 32}).isNull());
}

TEST(FileIconCacheTest, TheThemeIsAskedOncePerType)
{
    QTemporaryDir folder;
    FileIconCache& cache = FileIconCache::shared();
    cache.clear();
    WorkspaceIcons workspace;
    const int before = cache.themeLookups();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(write(folder.path() + QStringLiteral("/file %1.txt").arg(i), "words"));
        EXPECT_EQ(workspace.iconImageForFile(folder.path() + QStringLiteral("/file %1.txt").arg(i), {32, 32}).size(),
                  QSize(32, 32));
        EXPECT_EQ(workspace.iconImageForFile(folder.path() + QStringLiteral("/file %1.txt").arg(i), {16, 16}).size(),
                  QSize(16, 16));
    }
    workspace.iconImageForFile(folder.path(), {32, 32});
    workspace.iconImageForFileType("html", {32, 32});
    workspace.iconImageForFileType("html", {32, 32});
    EXPECT_EQ(cache.themeLookups() - before, 3); // text, folder, html
}

// The panels start in the home folder, then where the person last chose a file.
TEST(PanelFolderTest, PanelsStartAtHomeThenInTheLastFolderUsed)
{
    const QString home = TestEnvironment::freshHome();
    PanelFolder::reset();
    QDir::setCurrent(QDir::tempPath());
    EXPECT_EQ(PanelFolder::start(), LibraryPaths::home());

    QString shownFolder;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    DialogSavePanel save;
    EXPECT_FALSE(save.runModal(nullptr, "kldock").has_value());
    EXPECT_EQ(shownFolder, QDir(home).absolutePath());

    QDir().mkpath(home + "/Docks");
    PanelFolder::remember(home + "/Docks/Work.kldock");
    EXPECT_EQ(PanelFolder::start(), home + "/Docks");
    shownFolder.clear();
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    DialogOpenPanel open;
    EXPECT_FALSE(open.runModal(nullptr, {"kldock"}).has_value());
    EXPECT_EQ(shownFolder, home + "/Docks");

    // A folder that has gone sends the panels home again.
    QDir(home + "/Docks").removeRecursively();
    EXPECT_EQ(PanelFolder::start(), LibraryPaths::home());
    PanelFolder::reset();
}

} // namespace
