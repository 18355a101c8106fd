/*
 * Converts between the raw full table of contents of a CD and a list of descriptors, and builds
 * such a table from track starts. parse() and toBytes() share one layout: a 4-byte header, then
 * 11-byte descriptors.
 */
#include "CDTableOfContents.h"

CDMSF CDConvertLBAToMSF(int32_t lba)
{
    // Block 0 lies two seconds, 150 frames, into the disc. With 75 frames a second and 4500 a
    // minute, block 15000 becomes 15150, or 3:22:00. The 64-bit sum keeps the largest block
    // numbers from overflowing.
    const int64_t n = int64_t(lba) + 150;
    if (n < 0)
        return {};
    // A minute count past 255 cannot be told; it does not happen on a disc.
    return {uint8_t(n / 4500), uint8_t((n % 4500) / 75), uint8_t(n % 75)};
}

namespace {

constexpr int kDescriptorSize = 11;

CDMSF msfAt(const uint8_t* bytes)
{
    return {bytes[0], bytes[1], bytes[2]};
}

void putMSF(QByteArray& out, const CDMSF& time)
{
    out.append(char(time.minute));
    out.append(char(time.second));
    out.append(char(time.frame));
}

} // namespace

std::optional<CDTableOfContents> CDTableOfContents::parse(const QByteArray& bytes, QString* error)
{
    auto fail = [error](const char* why) -> std::optional<CDTableOfContents> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (bytes.size() < 4)
        return fail("table of contents shorter than its header");
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // Big-endian, counting the bytes after itself: six descriptors give 2 + 66 = 68, in 70 bytes
    // of data.
    const int length = (int(data[0]) << 8) | int(data[1]);
    if (length < 2)
        return fail("table of contents length too small");
    if (length + 2 > bytes.size())
        return fail("table of contents length runs past its data");
    // Rounds down, so an incomplete descriptor at the end is ignored, as are bytes past the stated
    // length.
    const int count = (length - 2) / kDescriptorSize;
    if (count > kMaxDescriptors)
        return fail("too many table of contents descriptors");

    CDTableOfContents toc;
    toc.sessionFirst = data[2];
    toc.sessionLast = data[3];
    toc.descriptors.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* d = data + 4 + i * kDescriptorSize;
        CDTOCDescriptor descriptor;
        descriptor.session = d[0];
        // Two fields share this byte: 0x14 is adr 1 and control 4.
        descriptor.adr = uint8_t(d[1] >> 4);
        descriptor.control = uint8_t(d[1] & 0x0F);
        descriptor.tno = d[2];
        descriptor.point = d[3];
        descriptor.address = msfAt(d + 4);
        descriptor.zero = d[7];
        descriptor.p = msfAt(d + 8);
        toc.descriptors.push_back(descriptor);
    }
    return toc;
}

QByteArray CDTableOfContents::toBytes() const
{
    QByteArray out;
    // Counts the two session bytes and the descriptors but not the length field itself, as parse()
    // expects.
    const int length = 2 + int(descriptors.size()) * kDescriptorSize;
    out.append(char((length >> 8) & 0xFF));
    out.append(char(length & 0xFF));
    out.append(char(sessionFirst));
    out.append(char(sessionLast));
    for (const CDTOCDescriptor& d : descriptors) {
        out.append(char(d.session));
        out.append(char((d.adr << 4) | (d.control & 0x0F)));
        out.append(char(d.tno));
        out.append(char(d.point));
        putMSF(out, d.address);
        out.append(char(d.zero));
        putMSF(out, d.p);
    }
    return out;
}

CDTableOfContents CDTableOfContents::fromTrackStarts(const std::vector<int32_t>& startBlocks, int32_t leadOutBlock,
                                                     uint8_t firstTrack)
{
    CDTableOfContents toc;
    toc.sessionFirst = 1;
    toc.sessionLast = 1;
    auto add = [&toc](uint8_t point, CDMSF p) {
        CDTOCDescriptor d;
        d.session = 1;
        d.adr = 1;
        d.point = point;
        d.p = p;
        toc.descriptors.push_back(d);
    };
    // Four starts from track 3 end at track 6. With no starts the last track equals the first
    // instead of falling one below it.
    const uint8_t lastTrack = uint8_t(firstTrack + startBlocks.size() - (startBlocks.empty() ? 0 : 1));
    // For points 0xA0 and 0xA1 the minute field carries a track number, not a time; 0xA2 holds the
    // lead-out's time.
    add(0xA0, CDMSF{firstTrack, 0, 0});
    add(0xA1, CDMSF{lastTrack, 0, 0});
    add(0xA2, CDConvertLBAToMSF(leadOutBlock));
    for (size_t i = 0; i < startBlocks.size(); ++i)
        add(uint8_t(firstTrack + i), CDConvertLBAToMSF(startBlocks[i]));
    return toc;
}

// Returns the first match with adr 1. All fields at 0xFF mean not found, which no real time equals
// because seconds stay below 60.
CDMSF CDTableOfContents::timeOfPoint(uint8_t point) const
{
    for (const CDTOCDescriptor& d : descriptors)
        if (d.point == point && d.adr == 1)
            return d.p;
    return {0xFF, 0xFF, 0xFF};
}
