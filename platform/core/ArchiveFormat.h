#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>

// The byte layout shared by ArchiveWriter and ArchiveReader.
//
//   archive    := magic "SARC", version byte 1, then values; a whole archive holds one object value
//   value      := type code, payload
//   type code  := length byte (1..32), ASCII text: "i", "c", "q", "f", "d", "{?=ff}", "@"
//   "i" int32, "q" int64, "f" float32, "d" float64, "{?=ff}" two float32; all little-endian
//   "c"        := one byte, 0 or 1 (a BOOL)
//   "@"        := 0 (nil) | 1, class name (length byte 1..64, [A-Za-z0-9_]), the class's body
//   bodies     := String: u32 length, UTF-8 bytes       Data: u32 length, bytes
//                 Number: one "c", "i", "q", "f" or "d" value
//                 Array: u32 count, that many "@" values
//                 Dictionary: u32 count, pairs of "@" String key (not nil) and "@" value,
//                             keys in strictly increasing order
//                 registered classes: the values their encoder writes
//
// Nothing in the stream is optional or tagged: a reader takes the values in the writer's order.
namespace ArchiveFormat {

inline constexpr char kMagic[4] = {'S', 'A', 'R', 'C'};
inline constexpr quint8 kVersion = 1;

inline constexpr int kMaxTypeCodeLength = 32;
inline constexpr int kMaxClassNameLength = 64;
// Objects inside objects; a dock needs about ten levels.
inline constexpr int kMaxDepth = 64;
inline constexpr quint32 kMaxCount = 1u << 20;
// A length is checked against the bytes present before anything is made of it, so this cap
// guards no allocation: it keeps a writer from making a value that no reader takes. A dock of a
// million items is one value of about 460 MB.
inline constexpr quint32 kMaxLength = 1u << 30;

inline constexpr quint8 kNilTag = 0;
inline constexpr quint8 kObjectTag = 1;

inline constexpr char kString[] = "String";
inline constexpr char kData[] = "Data";
inline constexpr char kNumber[] = "Number";
inline constexpr char kArray[] = "Array";
inline constexpr char kDictionary[] = "Dictionary";

// The characters of class names: [A-Za-z0-9_].
inline constexpr auto kClassNameCharacters = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    return table;
}();

inline bool isValidClassName(QByteArrayView name)
{
    if (name.isEmpty() || name.size() > kMaxClassNameLength)
        return false;
    for (const char c : name) {
        if (!kClassNameCharacters[quint8(c)])
            return false;
    }
    return true;
}

} // namespace ArchiveFormat
