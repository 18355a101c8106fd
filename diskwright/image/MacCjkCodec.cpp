/*
 * Converts text to and from four East Asian encodings as Apple defines them, using glibc's iconv
 * for the bulk and tables for the places where the two differ. Both directions look in Apple's
 * table first and ask iconv only when it has no entry, then refuse whatever Apple's set lacks.
 * Each call keeps a cache of the characters or units it has already converted, so repeated ones
 * cost a single lookup, and one failure ends the whole conversion.
 */
#include "MacCjkCodec.h"

#include "MacCjkTables.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <iterator>
#include <span>

namespace MacCjkCodec {

namespace {

using namespace MacCjkTables;

// What is particular to one encoding: a bitmap of the bytes that stand alone, the units Apple
// reads in its own way, the ranges it lacks, and the characters it writes in its own way. units
// must be sorted by bytes and encodings by character, because both are searched by halving.
struct Script
{
    const char* base;
    const uint32_t* singles;
    std::span<const Unit> units;
    std::span<const Range> missing;
    std::span<const Encoding> encodings;
};

const Script kScripts[] = {
    {"SHIFT_JIS", kJapaneseSingles, kJapaneseUnits, kJapaneseMissing, kJapaneseEncodings},
    {"EUC-CN", kSimplifiedChineseSingles, kSimplifiedChineseUnits, kSimplifiedChineseMissing, kSimplifiedChineseEncodings},
    {"BIG5", kTraditionalChineseSingles, kTraditionalChineseUnits, kTraditionalChineseMissing, kTraditionalChineseEncodings},
    {"EUC-KR", kKoreanSingles, kKoreanUnits, kKoreanMissing, kKoreanEncodings},
};

// The name must match exactly, including case; any other spelling counts as not covered.
const Script* scriptFor(const char* encoding)
{
    for (const Script& script : kScripts)
        if (std::strcmp(script.base, encoding) == 0)
            return &script;
    return nullptr;
}

// Null means Apple's table has no special reading of the unit, not that the unit is invalid.
const Unit* appleUnit(const Script& script, uint16_t bytes)
{
    const auto it = std::lower_bound(script.units.begin(), script.units.end(), bytes,
                                     [](const Unit& unit, uint16_t b) { return unit.bytes < b; });
    return it != script.units.end() && it->bytes == bytes ? &*it : nullptr;
}

bool appleLacks(const Script& script, uint16_t bytes)
{
    return std::any_of(script.missing.begin(), script.missing.end(),
                       [bytes](const Range& range) { return bytes >= range.first && bytes <= range.last; });
}

// Whether Apple reads the bytes glibc gives a character as that character.
bool appleReadsAs(const Script& script, uint16_t bytes, char32_t character)
{
    // The gaps come first, since a unit that Apple lacks would otherwise pass for one on which it
    // agrees with glibc.
    if (appleLacks(script, bytes))
        return false;
    const Unit* unit = appleUnit(script, bytes);
    // With no entry Apple and glibc agree. With one, it must be this character alone, as a unit
    // may stand for several.
    return !unit || (unit->text[0] == character && unit->text[1] == 0);
}

bool isSingle(const Script& script, uint8_t byte)
{
    // The bitmap is 256 bits in 32-bit words: byte 0x41 is 65, so it is bit 1 of word 2.
    return script.singles[byte / 32] & (1u << (byte % 32));
}

// One character or one unit at a time through glibc, the descriptor reused.
class Iconv
{
public:
    // Opening may fail, so valid() has to be checked before convert is called; both encode and
    // decode do so.
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool valid() const { return m_cd != iconv_t(-1); }
    std::optional<QByteArray> convert(const QByteArray& input)
    {
        // Returns the descriptor to its initial state, so that nothing left over from an earlier
        // or failed conversion affects this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        QByteArray out(input.size() * 4 + 8, '\0');
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = size_t(input.size());
        char* outPtr = out.data();
        size_t outLeft = size_t(out.size());
        // Input left unread counts as failure too, and the last call flushes any closing sequence
        // before the length is taken.
        if (iconv(m_cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0
            || iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1))
            return std::nullopt;
        out.truncate(out.size() - qsizetype(outLeft));
        return out;
    }

private:
    iconv_t m_cd;
};

void appendUnit(QByteArray& out, uint16_t bytes)
{
    // A value up to 0xFF is one byte; 0x8140 is written as 0x81 and then 0x40.
    if (bytes > 0xFF)
        out.append(char(bytes >> 8));
    out.append(char(bytes & 0xFF));
}

} // namespace

bool covers(const char* encoding)
{
    return scriptFor(encoding) != nullptr;
}

std::optional<QByteArray> encode(const QString& text, const char* encoding, QString* missing)
{
    const Script* script = scriptFor(encoding);
    // The byte order is named in the encoding so that iconv neither expects nor adds a byte order
    // mark; the character is put in little-endian order below to match.
    Iconv glibc(encoding, "UTF-32LE");
    if (!script || !glibc.valid())
        return std::nullopt;
    QHash<char32_t, QByteArray> known;
    QByteArray out;
    out.reserve(text.size() * 2);
    // Goes by code points, so a character outside the basic plane is looked up whole and not as
    // two surrogates.
    for (const char32_t character : text.toUcs4()) {
        if (const auto found = known.constFind(character); found != known.constEnd()) {
            out.append(*found);
            continue;
        }
        QByteArray bytes;
        const auto apple = std::lower_bound(script->encodings.begin(), script->encodings.end(), character,
                                            [](const Encoding& e, char32_t c) { return e.character < c; });
        if (apple != script->encodings.end() && apple->character == character) {
            appendUnit(bytes, apple->bytes);
        } else {
            const uint32_t le = qToLittleEndian(uint32_t(character));
            const std::optional<QByteArray> converted = glibc.convert(QByteArray(reinterpret_cast<const char*>(&le), 4));
            // glibc's bytes are accepted only if Apple would read them back as the same character;
            // otherwise the text would change when shown on a Mac. The size limit keeps them
            // within one 16-bit unit.
            const bool usable = converted && !converted->isEmpty() && converted->size() <= 2
                && appleReadsAs(*script,
                                converted->size() == 1 ? uint8_t(converted->at(0))
                                                       : uint16_t(uint8_t(converted->at(0)) << 8 | uint8_t(converted->at(1))),
                                character);
            if (!usable) {
                // Names the character that stopped the conversion, so the caller can show it in
                // the message.
                if (missing)
                    *missing = QString::fromUcs4(&character, 1);
                return std::nullopt;
            }
            bytes = *converted;
        }
        known.insert(character, bytes);
        out.append(bytes);
    }
    return out;
}

std::optional<QString> decode(const QByteArray& bytes, const char* encoding)
{
    const Script* script = scriptFor(encoding);
    Iconv glibc("UTF-16LE", encoding);
    if (!script || !glibc.valid())
        return std::nullopt;
    QHash<uint16_t, QString> known;
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uint8_t first = uint8_t(bytes.at(i));
        const bool single = isSingle(*script, first);
        // A lead byte at the very end has no second byte, so the text is invalid and is not cut
        // short silently.
        if (!single && i + 1 >= bytes.size())
            return std::nullopt;
        const uint16_t unit = single ? first : uint16_t(first << 8 | uint8_t(bytes.at(i + 1)));
        const qsizetype length = single ? 1 : 2;
        if (const auto found = known.constFind(unit); found != known.constEnd()) {
            out += *found;
            i += length;
            continue;
        }
        QString text;
        // One unit can give several characters; zeros in the entry are unused places and are
        // passed over.
        if (const Unit* apple = appleUnit(*script, unit)) {
            for (const char32_t c : apple->text)
                if (c != 0)
                    text += QString::fromUcs4(&c, 1);
        } else if (appleLacks(*script, unit)) {
            return std::nullopt;
        } else {
            // Only the bytes of this unit are handed over, so a bad unit cannot shift how the
            // following ones are read.
            const std::optional<QByteArray> utf16 = glibc.convert(bytes.mid(i, length));
            if (!utf16 || utf16->isEmpty())
                return std::nullopt;
            // Two bytes make one QChar, and a character outside the basic plane arrives as two of
            // them.
            text = QString(reinterpret_cast<const QChar*>(utf16->constData()), utf16->size() / 2);
        }
        known.insert(unit, text);
        out += text;
        i += length;
    }
    return out;
}

} // namespace MacCjkCodec
