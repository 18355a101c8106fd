#pragma once

#include "CDTableOfContents.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// What a CDDB lookup asks about a disc: its identifier, playing length and track starts.
struct CDDBDiscInfo
{
    static constexpr int kMaxTracks = 100;

    uint32_t discId = 0;
    uint32_t duration = 0; // seconds from the first track to the lead-out
    uint32_t numTracks = 0;
    std::array<uint32_t, kMaxTracks> offsets{}; // track starts in frames, 2 s lead-in included
    std::array<uint8_t, kMaxTracks> numbers{};  // each recorded track's number
    std::array<bool, kMaxTracks> data{};        // a data track, which the audio-CD folder does not list
};

// The CDDB disc identifier of a table of contents: the digit sums of the track starts in seconds
// (mod 255) in the top byte, the playing length in seconds in the next 16 bits, the track count in
// the low byte. Only track descriptors (points 1 to 99, adr 1) count, the first 100 of them; any
// further ones are left out. nullopt with a reason for a table without tracks or without a
// lead-out after the first track.
std::optional<CDDBDiscInfo> ComputeCDDBDiscInfo(const CDTableOfContents& toc, QString* error = nullptr);

// "%08lx": eight lower-case hexadecimal digits.
QString CDDBDiscKey(uint32_t discId);
