#pragma once

// Reading installed trees for the packaging tests: tools run to completion, ELF dynamic sections,
// desktop entries.

#include <QMap>
#include <QString>
#include <QStringList>

struct ToolRun
{
    int status = -1;
    QString out;
    QString err;
};

ToolRun run(const QString& program, const QStringList& arguments, int timeout = 60000);

bool isElf(const QString& path);

struct Dynamic
{
    QString runpath;
    QStringList needed;
};

Dynamic dynamicOf(const QString& path);

// ELF files below folder, links not followed.
QStringList elfFilesBelow(const QString& folder);

QMap<QString, QString> desktopEntry(const QString& path);
