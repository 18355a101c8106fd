#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// A CD time: minutes, seconds and frames of 75 a second.
struct CDMSF
{
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t frame = 0;
    bool operator==(const CDMSF&) const = default;
};

// The time of a logical block address: the disc's clock starts 150 frames (2 s) before block 0.
CDMSF CDConvertLBAToMSF(int32_t lba);

// One 11-byte descriptor of a full table of contents (the READ TOC format 2 layout).
struct CDTOCDescriptor
{
    uint8_t session = 0;
    uint8_t adr = 0;     // high nibble of byte 1
    uint8_t control = 0; // low nibble of byte 1
    uint8_t tno = 0;
    uint8_t point = 0; // 1-99 a track, 0xA0 first track, 0xA1 last track, 0xA2 lead-out
    CDMSF address;
    uint8_t zero = 0;
    CDMSF p; // where the point starts
};

// The raw full table of contents of an audio CD, big-endian: a 16-bit length of the bytes after
// it, the first and last session, then the descriptors. The length is checked against the bytes
// that are there before anything is read.
struct CDTableOfContents
{
    uint8_t sessionFirst = 0;
    uint8_t sessionLast = 0;
    std::vector<CDTOCDescriptor> descriptors;

    static constexpr int kMaxDescriptors = 255;

    // nullopt with a reason for bytes that do not hold a whole, consistent table.
    static std::optional<CDTableOfContents> parse(const QByteArray& bytes, QString* error = nullptr);
    QByteArray toBytes() const;

    // A single-session table of audio tracks starting at the given blocks, the lead-out after
    // them: what a drive's table looks like.
    static CDTableOfContents fromTrackStarts(const std::vector<int32_t>& startBlocks, int32_t leadOutBlock,
                                             uint8_t firstTrack = 1);

    // The p time of the first descriptor of that point with adr 1; 0xFF 0xFF 0xFF when there is none.
    CDMSF timeOfPoint(uint8_t point) const;
};
