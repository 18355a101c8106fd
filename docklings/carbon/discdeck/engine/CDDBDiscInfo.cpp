/*
 * Turns a disc's table of contents into the track offsets, playing length and disc id that a CDDB
 * query needs. One pass over the descriptors collects the tracks and the digit sum of their start
 * times; the lead-out then gives the length. Failure returns no value and, if asked, a reason.
 */
#include "CDDBDiscInfo.h"

namespace {

uint32_t digitSum(uint32_t n)
{
    // For 125 this adds 5, 2 and 1 and gives 8.
    uint32_t sum = 0;
    for (; n > 0; n /= 10)
        sum += n % 10;
    return sum;
}

bool unset(const CDMSF& t)
{
    return t.minute == 0xFF && t.second == 0xFF && t.frame == 0xFF;
}

} // namespace

std::optional<CDDBDiscInfo> ComputeCDDBDiscInfo(const CDTableOfContents& toc, QString* error)
{
    auto fail = [error](const char* why) -> std::optional<CDDBDiscInfo> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    CDDBDiscInfo info;
    uint32_t n = 0;
    std::optional<uint32_t> firstSeconds;
    for (const CDTOCDescriptor& d : toc.descriptors) {
        // Points outside 1 to 99, such as the lead-out 0xA2, are not tracks.
        if (d.adr != 1 || d.point < 1 || d.point > 99)
            continue;
        if (info.numTracks >= uint32_t(CDDBDiscInfo::kMaxTracks))
            continue;
        const CDMSF t = toc.timeOfPoint(d.point);
        const uint32_t s = uint32_t(t.minute) * 60 + t.second;
        if (!firstSeconds)
            firstSeconds = s;
        // 75 frames make a second: a start at 0:02 and frame 0 gives 150.
        info.offsets[info.numTracks] = s * 75 + t.frame;
        info.numbers[info.numTracks] = d.point;
        // Bit 2 of the control field marks a data track.
        info.data[info.numTracks] = (d.control & 4) != 0;
        n += digitSum(s);
        ++info.numTracks;
    }
    if (info.numTracks == 0)
        return fail("no tracks in the table of contents");
    const CDMSF last = toc.timeOfPoint(0xA2);
    if (unset(last))
        return fail("no lead-out in the table of contents");
    const uint32_t lastSeconds = uint32_t(last.minute) * 60 + last.second;
    // Keeps the unsigned subtraction below from wrapping around.
    if (lastSeconds < *firstSeconds)
        return fail("lead-out before the first track");
    info.duration = lastSeconds - *firstSeconds;
    // The length has only 16 bits in the id; more would spill into the checksum byte.
    if (info.duration > 0xFFFF)
        return fail("playing length too long");
    // Tracks at 2 and 200 seconds have digit sums 2 + 2 = 4. With the lead-out at 402 seconds the
    // length is 400, or 0x0190, and two tracks give 0x04019002.
    info.discId = ((n % 255) << 24) | (info.duration << 8) | info.numTracks;
    return info;
}

QString CDDBDiscKey(uint32_t discId)
{
    // Padded to eight digits in lower case, so an id with a small top byte keeps its leading zero.
    return QStringLiteral("%1").arg(discId, 8, 16, QLatin1Char('0'));
}
