#pragma once

#include "CDTableOfContents.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QVariantMap>
#include <QtEndian>

#include <vector>

// Audio CDs for tests: folder volumes as the audio-CD file system shows them, and BIN/CUE images.
namespace AudioCDFixtures {

// A folder volume <root>/<name>: ".TOC.plist" for tracks starting at the given blocks, and one
// "<n> Audio Track.aiff" per track holding `trackBytes` (or the size its blocks give, when empty).
// Made beside the root and moved in, so a watcher sees it whole.
inline QString makeFolderVolume(const QString& root, const QString& name, const std::vector<int32_t>& starts,
                                int32_t leadOut, const std::vector<QByteArray>& trackBytes = {})
{
    const QString staging = root + QStringLiteral("/../.staging-") + name;
    QDir().mkpath(staging);
    const QByteArray toc = CDTableOfContents::fromTrackStarts(starts, leadOut).toBytes();
    PropertyList::write(QVariantMap{{QStringLiteral("Format 0x02 TOC Data"), toc}}, staging + QStringLiteral("/.TOC.plist"));
    for (size_t i = 0; i < starts.size(); ++i) {
        QFile file(staging + QStringLiteral("/%1 Audio Track.aiff").arg(i + 1));
        file.open(QIODevice::WriteOnly);
        if (i < trackBytes.size()) {
            file.write(trackBytes[i]);
        } else {
            const int32_t end = i + 1 < starts.size() ? starts[i + 1] : leadOut;
            file.resize(qint64(end - starts[i]) * 2352);
        }
    }
    const QString target = root + u'/' + name;
    QDir().mkpath(root);
    QDir().rename(staging, target);
    return target;
}

// A BIN/CUE image <folder>/<name>.cue of audio tracks with the given lengths in sectors; each
// track holds a steady stereo level of its own (track n: samples of n * 1000), little-endian.
inline QString makeBinCue(const QString& folder, const QString& name, const std::vector<int>& sectors)
{
    QDir().mkpath(folder);
    QByteArray bin;
    QString cue = QStringLiteral("FILE \"%1.bin\" BINARY\n").arg(name);
    int at = 0;
    for (size_t t = 0; t < sectors.size(); ++t) {
        const int frames = 75;
        cue += QStringLiteral("  TRACK %1 AUDIO\n    INDEX 01 %2:%3:%4\n")
                   .arg(t + 1, 2, 10, QLatin1Char('0'))
                   .arg(at / (60 * frames), 2, 10, QLatin1Char('0'))
                   .arg((at / frames) % 60, 2, 10, QLatin1Char('0'))
                   .arg(at % frames, 2, 10, QLatin1Char('0'));
        QByteArray sector(2352, 0);
        const qint16 level = qint16((t + 1) * 1000);
        for (int i = 0; i < 2352; i += 2)
            qToLittleEndian(level, sector.data() + i);
        for (int s = 0; s < sectors[t]; ++s)
            bin += sector;
        at += sectors[t];
    }
    QFile binFile(folder + u'/' + name + QStringLiteral(".bin"));
    binFile.open(QIODevice::WriteOnly);
    binFile.write(bin);
    QFile cueFile(folder + u'/' + name + QStringLiteral(".cue"));
    cueFile.open(QIODevice::WriteOnly);
    cueFile.write(cue.toUtf8());
    return cueFile.fileName();
}

} // namespace AudioCDFixtures
