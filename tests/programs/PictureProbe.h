#pragma once

#include "PrivateDisplay.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>

// What a probe program said and the picture it saved of the window it made.
struct ProbeRun
{
    int exitCode = -1;
    QString output;
    QImage picture;
};

// Runs `program` on `display` as `program <picture> arguments...`; the probe saves its window there.
// `withErrors` adds what it wrote to stderr to the output. Empty when it does not end by itself.
inline ProbeRun runPictureProbe(const PrivateDisplay& display, QProcessEnvironment environment, const QString& program,
                                const QStringList& arguments, bool withErrors)
{
    QTemporaryDir out;
    QProcess child;
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(environment);
    const QString picture = out.filePath("window.png");
    child.start(program, QStringList{picture} + arguments);
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit)
        return {};
    QByteArray output = child.readAllStandardOutput();
    if (withErrors)
        output += child.readAllStandardError();
    return {child.exitCode(), QString::fromUtf8(output), QImage(picture)};
}

// One icon of a test theme: its file under the theme ("32x32/status/dialog-warning.png"), a disc
// of `colour` filling `size` pixels.
struct ThemeIcon
{
    const char* file;
    int size;
    QColor colour;
};

// An icon theme of its own in <data>/icons/hicolor holding `icons`, so a program started with
// XDG_DATA_DIRS=<data> takes those icons from the theme.
inline void writeHicolorTheme(const QString& data, std::initializer_list<ThemeIcon> icons)
{
    const QString theme = data + "/icons/hicolor";
    QStringList folders;
    QByteArray sections;
    for (const ThemeIcon& icon : icons) {
        const QString folder = QFileInfo(QString::fromLatin1(icon.file)).path();
        if (folders.contains(folder))
            continue;
        folders << folder;
        QString context = folder.section(u'/', 1);
        context[0] = context[0].toUpper();
        sections += QStringLiteral("[%1]\nSize=%2\nContext=%3\nType=Fixed\n\n").arg(folder).arg(icon.size).arg(context).toUtf8();
    }
    QDir().mkpath(theme);
    QFile index(theme + "/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=" + folders.join(u',').toUtf8() + "\n\n" + sections);
    index.close();
    for (const ThemeIcon& icon : icons) {
        const QString file = theme + "/" + QString::fromLatin1(icon.file);
        QDir().mkpath(QFileInfo(file).path());
        QImage image(icon.size, icon.size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setBrush(icon.colour);
        painter.drawEllipse(1, 1, icon.size - 3, icon.size - 3);
        painter.end();
        ASSERT_TRUE(image.save(file));
    }
}

// The icon themes a start test draws a program's window with, each a value for XDG_DATA_DIRS: the
// system's, none at all, and one of the test's own holding `icons`.
struct IconThemeChoices
{
    explicit IconThemeChoices(std::initializer_list<ThemeIcon> icons)
        : none(work.filePath("none"))
        , made(work.filePath("made"))
    {
        QDir().mkpath(none);
        writeHicolorTheme(made, icons);
    }

    QTemporaryDir work;
    const QString system = QStringLiteral("/usr/local/share:/usr/share");
    const QString none;
    const QString made;
};
