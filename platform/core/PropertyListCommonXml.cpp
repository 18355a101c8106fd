#include "PropertyListReaders.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <map>
#include <cstring>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PropertyList::Readers {

namespace {

constexpr qint64 kPlistEpochSecs = 978307200;
// Below the general reader's bounds (512 deep, 2,000,000 values), so input near them gets its
// answer from that reader.
constexpr int kMaxNesting = 500;
constexpr qint64 kMaxElements = 1900000;

// Character data, byte by byte: what ends a run, what needs a closer look, what is plain.
enum : unsigned char { Plain, LessThan, Ampersand, NonAscii, Refused };

constexpr std::array<unsigned char, 256> textClasses()
{
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if (c >= 0x80)
            classes[c] = NonAscii;
        else if (c == '\t' || c == '\n' || (c >= 0x20 && c != '<' && c != '&' && c != '>'))
            classes[c] = Plain;
        else
            classes[c] = Refused; // controls, NUL, and CR, which XML readers differ on
    }
    classes['<'] = LessThan;
    classes['&'] = Ampersand;
    // '>' is legal alone but not after "]]"; rare enough to leave to the general reader.
    classes['>'] = Refused;
    return classes;
}
constexpr std::array<unsigned char, 256> kTextClasses = textClasses();

constexpr std::array<signed char, 256> base64Values()
{
    std::array<signed char, 256> values{};
    for (int c = 0; c < 256; ++c)
        values[c] = -1;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return values;
}
constexpr std::array<signed char, 256> kBase64 = base64Values();

// Eight bytes at a time: a mark in the high bit of each byte that is not plain text, exact for
// the lowest such byte (a borrow only ever runs upward from a byte that is marked).
constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighBits = 0x8080808080808080ULL;

constexpr quint64 bytesBelow(quint64 word, unsigned n)
{
    return (word - kOnes * n) & ~word & kHighBits;
}

constexpr quint64 bytesEqual(quint64 word, unsigned char c)
{
    return bytesBelow(word ^ (kOnes * c), 1);
}

constexpr quint64 notPlain(quint64 word)
{
    return (word & kHighBits) | bytesBelow(word, 0x20) | bytesEqual(word, '<') | bytesEqual(word, '&') | bytesEqual(word, '>');
}

// Past the plain text at p: to the first byte that is not, or to where too few bytes are left to
// look at several at once (the caller goes on byte by byte).
const char* skipPlain(const char* p, const char* const end)
{
#if defined(__SSE2__)
    const __m128i controls = _mm_set1_epi8(0x20), less = _mm_set1_epi8('<'), ampersand = _mm_set1_epi8('&'),
                  greater = _mm_set1_epi8('>');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A signed comparison: bytes from 0x80 up are below 0x20 too.
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, controls), _mm_cmpeq_epi8(bytes, less)),
                                           _mm_or_si128(_mm_cmpeq_epi8(bytes, ampersand), _mm_cmpeq_epi8(bytes, greater)));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(marks)))
            return p + std::countr_zero(mask);
        p += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if (const quint64 marks = notPlain(word))
                return p + std::countr_zero(marks) / 8;
            p += 8;
        }
    }
    return p;
}

bool isSpace(char c)
{
    constexpr quint64 spaces = (1ULL << ' ') | (1ULL << '\n') | (1ULL << '\t') | (1ULL << '\r');
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' && ((spaces >> byte) & 1) != 0;
}

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar.
constexpr qint64 daysSinceEpoch(int year, int month, int day)
{
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
static_assert(daysSinceEpoch(1970, 1, 1) == 0 && daysSinceEpoch(2001, 1, 1) * 86400 == 978307200
              && daysSinceEpoch(2000, 3, 1) == 11017 && daysSinceEpoch(1933, 1, 1) == -13514);

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

class Parser
{
public:
    explicit Parser(const QByteArray& data)
        : m_start(data.constData()), m_p(data.constData()), m_end(data.constData() + data.size())
    {
    }

    std::optional<QVariant> run()
    {
        if (!prolog() || !openElement() || !skipMisc())
            return std::nullopt;
        QVariant root;
        if (!value(root, 1) || !skipMisc() || !take("</plist>") || !skipMisc() || m_p != m_end)
            return std::nullopt;
        return root;
    }

private:
    template<size_t N>
    bool at(const char (&literal)[N]) const
    {
        return size_t(m_end - m_p) >= N - 1 && std::memcmp(m_p, literal, N - 1) == 0;
    }

    template<size_t N>
    bool take(const char (&literal)[N])
    {
        if (!at(literal))
            return false;
        m_p += N - 1;
        return true;
    }

    bool counted()
    {
        return ++m_elements <= kMaxElements;
    }

    bool prolog()
    {
        // The declaration only as writers put it; other encodings or options go to the general reader.
        if (at("<?xml") && !take("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") && !take("<?xml version=\"1.0\" encoding=\"utf-8\"?>")
            && !take("<?xml version=\"1.0\"?>"))
            return false;
        if (!skipMisc())
            return false;
        if (take("<!DOCTYPE plist PUBLIC \"")) {
            if (!literal() || !take(" \"") || !literal() || !take(">"))
                return false;
        }
        return skipMisc();
    }

    // A DOCTYPE's quoted identifier up to its closing quote, of characters any XML reader takes there.
    bool literal()
    {
        while (m_p != m_end && *m_p != '"') {
            const char c = *m_p;
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == ' ' || c == '-' || c == '.'
                  || c == '/' || c == ':' || c == '_'))
                return false;
            ++m_p;
        }
        return take("\"");
    }

    bool openElement()
    {
        return (take("<plist>") || take("<plist version=\"1.0\">")) && counted();
    }

    // Whitespace and comments between elements.
    bool skipMisc()
    {
        for (;;) {
            while (m_p != m_end && isSpace(*m_p))
                ++m_p;
            if (m_end - m_p < 4 || m_p[1] != '!' || !take("<!--"))
                return true;
            if (!comment())
                return false;
        }
    }

    bool comment()
    {
        while (m_p != m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '-' && m_end - m_p >= 2 && m_p[1] == '-') {
                // "--" ends a comment and may appear nowhere else in it.
                if (m_end - m_p < 3 || m_p[2] != '>')
                    return false;
                m_p += 3;
                return true;
            }
            if (c >= 0x80) {
                if (!utf8())
                    return false;
            } else if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
                ++m_p;
            } else {
                return false;
            }
        }
        return false;
    }

    // One UTF-8 sequence of an XML character; anything else is for the general reader to judge.
    bool utf8()
    {
        const auto byte = [this](ptrdiff_t i) { return static_cast<unsigned char>(m_p[i]); };
        const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
        const ptrdiff_t left = m_end - m_p;
        const unsigned char lead = byte(0);
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (left < 2 || !continuation(byte(1)))
                return false;
            m_p += 2;
            return true;
        }
        if (lead >= 0xE0 && lead <= 0xEF) {
            if (left < 3)
                return false;
            const unsigned char second = byte(1);
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            if (second < low || second > high || !continuation(byte(2)))
                return false;
            // U+FFFE and U+FFFF are not XML characters.
            if (lead == 0xEF && second == 0xBF && byte(2) >= 0xBE)
                return false;
            m_p += 3;
            return true;
        }
        if (lead >= 0xF0 && lead <= 0xF4) {
            if (left < 4)
                return false;
            const unsigned char second = byte(1);
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            if (second < low || second > high || !continuation(byte(2)) || !continuation(byte(3)))
                return false;
            m_p += 4;
            return true;
        }
        return false;
    }

    // The character data up to the next '<', entities replaced. The view stays valid until the
    // next call.
    bool text(QByteArrayView& out)
    {
        const char* const start = m_p;
        const char* run = start;
        bool decoded = false;
        m_ascii = true;
        while (m_p != m_end) {
            m_p = skipPlain(m_p, m_end);
            if (m_p == m_end)
                break;
            switch (kTextClasses[static_cast<unsigned char>(*m_p)]) {
            case Plain:
                ++m_p;
                continue;
            case LessThan:
                if (!decoded) {
                    out = QByteArrayView(start, m_p - start);
                } else {
                    m_scratch.append(run, size_t(m_p - run));
                    out = QByteArrayView(m_scratch.data(), qsizetype(m_scratch.size()));
                }
                return true;
            case NonAscii:
                m_ascii = false;
                if (!utf8())
                    return false;
                continue;
            case Ampersand:
                if (!decoded) {
                    m_scratch.clear();
                    decoded = true;
                }
                m_scratch.append(run, size_t(m_p - run));
                m_ascii = false;
                if (!entity())
                    return false;
                run = m_p;
                continue;
            default:
                return false;
            }
        }
        return false;
    }

    bool entity()
    {
        static constexpr struct
        {
            const char* name;
            size_t length;
            char character;
        } predefined[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};
        const size_t left = size_t(m_end - m_p);
        for (const auto& entry : predefined) {
            if (left >= entry.length && std::memcmp(m_p, entry.name, entry.length) == 0) {
                m_scratch += entry.character;
                m_p += entry.length;
                return true;
            }
        }
        if (left < 4 || m_p[1] != '#')
            return false;
        // No more digits than libplist reads.
        const bool hex = m_p[2] == 'x';
        const char* digits = m_p + (hex ? 3 : 2);
        const int maxDigits = hex ? 6 : 7;
        char32_t code = 0;
        int count = 0;
        for (const char* q = digits; q != m_end; ++q, ++count) {
            const char c = *q;
            int digit = -1;
            if (isDigit(c))
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0) {
                if (c != ';' || count == 0 || !isXmlChar(code))
                    return false;
                appendUtf8(m_scratch, code);
                m_p = q + 1;
                return true;
            }
            if (count == maxDigits)
                return false;
            code = code * (hex ? 16 : 10) + char32_t(digit);
        }
        return false;
    }

    // The element's text and its end tag.
    template<size_t N>
    bool content(QByteArrayView& out, const char (&endTag)[N])
    {
        return text(out) && take(endTag);
    }

    // The ASCII content of a number, date or data element, as it stands: libplist reads no
    // entities there.
    template<size_t N>
    bool rawContent(QByteArrayView& out, const char (&endTag)[N])
    {
        const char* const start = m_p;
        while (m_p != m_end && (kTextClasses[static_cast<unsigned char>(*m_p)] == Plain || *m_p == '\r'))
            ++m_p;
        out = QByteArrayView(start, m_p - start);
        return take(endTag);
    }

    // Files repeat a few keys, and short values such as kinds, many times: each is made once
    // and shared. The caches hold views of the input itself (text with entities is made
    // afresh), so a miss costs no copy.
    struct CachedText
    {
        QByteArrayView bytes;
        QString text;
    };
    using TextCache = std::array<CachedText, 64>;

    QString shared(TextCache& cache, QByteArrayView bytes)
    {
        const bool inInput = std::greater_equal<>()(bytes.data(), m_start) && std::less_equal<>()(bytes.data(), m_end);
        if (!inInput)
            return fromText(bytes);
        // The first and last eight bytes (or all, if fewer) and the length pick the slot.
        quint64 head = 0, tail = 0;
        const size_t size = size_t(bytes.size());
        if (size >= 8) {
            std::memcpy(&head, bytes.data(), 8);
            std::memcpy(&tail, bytes.data() + size - 8, 8);
        } else {
            std::memcpy(&head, bytes.data(), size);
        }
        const quint64 mixed = (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ size) * 0xFF51AFD7ED558CCDULL;
        CachedText& entry = cache[(mixed >> 58) % cache.size()];
        if (entry.bytes.size() == bytes.size() && entry.bytes.data()
            && std::memcmp(entry.bytes.data(), bytes.data(), size_t(bytes.size())) == 0)
            return entry.text;
        entry.bytes = bytes;
        entry.text = fromText(bytes);
        return entry.text;
    }

    // Text just read by text(): ASCII without entities needs no decoding.
    QString fromText(QByteArrayView bytes) const
    {
        if (m_ascii && !bytes.isEmpty())
            return QString::fromLatin1(bytes.data(), bytes.size());
        return QString::fromUtf8(bytes.data(), bytes.size());
    }

    bool value(QVariant& out, int depth)
    {
        if (depth > kMaxNesting || !counted() || m_end - m_p < 2 || *m_p != '<')
            return false;
        QByteArrayView bytes;
        switch (m_p[1]) {
        case 'd':
            if (take("<dict>"))
                return dict(out, depth);
            if (take("<dict/>")) {
                out = QVariant(QVariantMap());
                return true;
            }
            if (take("<date>"))
                return rawContent(bytes, "</date>") && date(bytes, out);
            if (take("<data>"))
                return rawContent(bytes, "</data>") && data(bytes, out);
            if (take("<data/>"))
                return data(QByteArrayView(m_p, 0), out);
            return false;
        case 'a':
            if (take("<array>"))
                return array(out, depth);
            if (take("<array/>")) {
                out = QVariant(QVariantList());
                return true;
            }
            return false;
        case 's':
            if (take("<string>")) {
                if (!content(bytes, "</string>"))
                    return false;
                out = QVariant(bytes.size() <= 16 ? shared(m_shortValues, bytes) : fromText(bytes));
                return true;
            }
            if (take("<string/>")) {
                out = QVariant(QString::fromUtf8(m_p, 0));
                return true;
            }
            return false;
        case 'i':
            return take("<integer>") && rawContent(bytes, "</integer>") && integer(bytes, out);
        case 'r':
            return take("<real>") && rawContent(bytes, "</real>") && real(bytes, out);
        case 't':
            if (!take("<true/>"))
                return false;
            out = QVariant(true);
            return true;
        case 'f':
            if (!take("<false/>"))
                return false;
            out = QVariant(false);
            return true;
        default:
            return false;
        }
    }

    bool dict(QVariant& out, int depth)
    {
        // Built as the standard map QMap wraps, and handed over whole: no reference counting
        // per entry.
        std::map<QString, QVariant> map;
        for (;;) {
            if (!skipMisc())
                return false;
            if (take("</dict>"))
                break;
            QByteArrayView bytes;
            if (!take("<key>") || !counted() || !content(bytes, "</key>"))
                return false;
            // A lone "CF$UID" key is a keyed-archive reference to libplist.
            if (bytes.size() == 6 && std::memcmp(bytes.data(), "CF$UID", 6) == 0)
                return false;
            QString key = shared(m_keys, bytes);
            QVariant item;
            if (!skipMisc() || !value(item, depth + 1))
                return false;
            const size_t before = map.size();
            map.emplace_hint(map.cend(), std::move(key), std::move(item));
            // A repeated key: which one wins is the general reader's to say.
            if (map.size() == before)
                return false;
        }
        out = QVariant(QVariantMap(std::move(map)));
        return true;
    }

    bool array(QVariant& out, int depth)
    {
        // Most arrays are short: their first items wait here, so that the list is allocated once
        // at its size instead of grown item by item.
        constexpr int kWaiting = 4;
        QVariant waiting[kWaiting];
        int count = 0;
        QVariantList list;
        const auto moveWaiting = [&] {
            if (count == 0)
                return;
            list.resize(count);
            QVariant* const items = list.data();
            for (int i = 0; i < count; ++i)
                items[i] = std::move(waiting[i]);
        };
        for (;;) {
            if (!skipMisc())
                return false;
            if (take("</array>"))
                break;
            QVariant item;
            if (!value(item, depth + 1))
                return false;
            if (count < kWaiting) {
                waiting[count++] = std::move(item);
                continue;
            }
            if (list.isEmpty())
                moveWaiting();
            list.append(std::move(item));
        }
        if (list.isEmpty())
            moveWaiting();
        out = QVariant(std::move(list));
        return true;
    }

    // Decimal without sign or leading zeros, short enough never to overflow: others read as
    // libplist's strtoll in base 0 reads them, which is the general reader's business.
    static bool integer(QByteArrayView bytes, QVariant& out)
    {
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        const bool negative = p != end && *p == '-';
        if (negative)
            ++p;
        if (p == end || end - p > 18 || (*p == '0' && (negative || end - p > 1)))
            return false;
        qint64 number = 0;
        for (; p != end; ++p) {
            if (!isDigit(*p))
                return false;
            number = number * 10 + (*p - '0');
        }
        out = QVariant(negative ? -number : number);
        return true;
    }

    // Plain decimal only (no infinity, NaN, hexadecimal, plus sign or spaces); both round
    // correctly, so they give the same double.
    static bool real(QByteArrayView bytes, QVariant& out)
    {
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        if (bytes.size() > 40)
            return false;
        const char* q = p;
        if (q != end && *q == '-')
            ++q;
        const auto digits = [&q, end] {
            const char* from = q;
            while (q != end && isDigit(*q))
                ++q;
            return q != from;
        };
        if (!digits())
            return false;
        if (q != end && *q == '.') {
            ++q;
            if (!digits())
                return false;
        }
        if (q != end && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q != end && (*q == '+' || *q == '-'))
                ++q;
            if (!digits())
                return false;
        }
        if (q != end)
            return false;
        double number = 0;
        const std::from_chars_result result = std::from_chars(p, end, number);
        if (result.ec != std::errc() || result.ptr != end)
            return false;
        out = QVariant(number);
        return true;
    }

    // YYYY-MM-DDTHH:MM:SSZ, a real day and time, well inside the 32-bit seconds around 2001.
    static bool date(QByteArrayView bytes, QVariant& out)
    {
        static constexpr char pattern[] = "dddd-dd-ddTdd:dd:ddZ";
        if (bytes.size() != qsizetype(sizeof pattern - 1))
            return false;
        const char* p = bytes.data();
        for (size_t i = 0; i + 1 < sizeof pattern; ++i) {
            if (pattern[i] == 'd' ? !isDigit(p[i]) : p[i] != pattern[i])
                return false;
        }
        const auto number = [p](int at, int width) {
            int n = 0;
            for (int i = 0; i < width; ++i)
                n = n * 10 + (p[at + i] - '0');
            return n;
        };
        const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
        const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
        if (year < 1933 || year > 2068 || hour > 23 || minute > 59 || second > 59 || !QDate::isValid(year, month, day))
            return false;
        const qint64 seconds = daysSinceEpoch(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
        // The general reader keeps seconds since 2001 in 32 bits; stay clear of both ends.
        const qint64 since2001 = seconds - kPlistEpochSecs;
        if (since2001 <= -2147483648LL || since2001 >= 2147483647LL)
            return false;
        out = QVariant(QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::UTC));
        return true;
    }

    // Base64 in groups of four, spaces and line breaks anywhere, padding only at the very end.
    static bool data(QByteArrayView bytes, QVariant& out)
    {
        // At most three bytes for every four places; cut to size at the end.
        QByteArray result(bytes.size() / 4 * 3 + 3, Qt::Uninitialized);
        char* const first = result.data();
        char* next = first;
        quint32 group = 0;
        int inGroup = 0;
        int padding = 0;
        for (const char c : bytes) {
            if (isSpace(c))
                continue;
            if (c == '=') {
                // Only the last one or two places of a group, and nothing but padding after it.
                if (inGroup < 2)
                    return false;
                ++padding;
                group <<= 6;
                if (++inGroup == 4) {
                    *next++ = char(group >> 16);
                    if (padding == 1)
                        *next++ = char(group >> 8);
                    group = 0;
                    inGroup = 0;
                }
                continue;
            }
            const int value = kBase64[static_cast<unsigned char>(c)];
            if (value < 0 || padding > 0)
                return false;
            group = (group << 6) | quint32(value);
            if (++inGroup == 4) {
                *next++ = char(group >> 16);
                *next++ = char(group >> 8);
                *next++ = char(group);
                group = 0;
                inGroup = 0;
            }
        }
        if (inGroup != 0)
            return false;
        result.truncate(next - first);
        out = QVariant(result);
        return true;
    }

    const char* const m_start;
    const char* m_p;
    const char* const m_end;
    qint64 m_elements = 0;
    bool m_ascii = true;
    std::string m_scratch;
    TextCache m_keys;
    TextCache m_shortValues;
};

} // namespace

std::optional<QVariant> commonXml(const QByteArray& data)
{
    return Parser(data).run();
}

} // namespace PropertyList::Readers
