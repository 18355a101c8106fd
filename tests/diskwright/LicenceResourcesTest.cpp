// The licence resources an image carries: fixed tables, the languages' encodings, the slots.
#include "LicenceResources.h"

#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace LicenceResources;

namespace {

// Stands in for the title translation where a test names languages by their English titles: each
// key comes back unchanged, so "German" itself is the title that matches.
QString same(const QString& key) { return key; }
// Translates one key only. A title is matched against the translated name, so with this function
// "Deutsch" finds slot 1, "German" finds nothing, and "Japanese" still matches as it is.
QString german(const QString& key) { return key == QLatin1String("German") ? QStringLiteral("Deutsch") : key; }

// Reads two bytes with the high one first and does not check the length, so the caller must know
// that offset + 1 lies inside the array.
uint16_t at16(const QByteArray& bytes, int offset) { return qFromBigEndian<uint16_t>(bytes.constData() + offset); }

} // namespace

TEST(LicenceResourcesTest, TheLanguageTableAndStyleRecordHoldTheirFixedBytes)
{
    const QByteArray table = languageTable();
    // 106 is a header of two words and 17 entries of three words: 4 + 17 * 6. The check must stop
    // the test on failure, because the last read below takes bytes 104 and 105.
    ASSERT_EQ(table.size(), 106);
    EXPECT_EQ(at16(table, 0), 2);
    EXPECT_EQ(at16(table, 2), 17);
    // Seventeen entries share sixteen slots: the second word runs over 1 to 16, with slot 4 used
    // twice. The third word is 1 for slots 6, 10, 11 and 15, the two-byte languages.
    const uint16_t entries[17][3] = {{3, 1, 0}, {0, 2, 0}, {8, 3, 0}, {1, 4, 0}, {4, 5, 0}, {14, 6, 1}, {5, 7, 0}, {7, 8, 0}, {71, 9, 0},
                                     {52, 10, 1}, {53, 11, 1}, {32, 12, 0}, {17, 13, 0}, {91, 4, 0}, {51, 15, 1}, {12, 16, 0}, {11, 14, 0}};
    // Entry i starts at 4 + i * 6. For i = 1 and j = 1 the offset is 12, which holds the slot
    // number 2.
    for (int i = 0; i < 17; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(at16(table, 4 + i * 6 + j * 2), entries[i][j]) << "entry " << i + 1;

    const QByteArray style = styleRecord();
    // The length has to be given: the record starts with a zero byte, and a QByteArray made from
    // the bare literal would end there. The pieces follow the field widths: 2 + 4 + 2 + 2 + 2 + 2
    // + 2 + 6 = 22.
    const QByteArray expected("\x00\x01" "\x00\x00\x00\x00" "\x00\x0e" "\x00\x0b" "\x00\x14" "\x00\x00" "\x00\x0e" "\x00\x00\x00\x00\x00\x00", 22);
    EXPECT_EQ(style, expected);
}

TEST(LicenceResourcesTest, EveryStringListHasItsSizeInItsLanguagesEncoding)
{
    // Indexed by slot - 1, so 522 belongs to slot 1 and the last 391 to slot 16.
    const int sizes[16] = {522, 393, 438, 467, 376, 478, 398, 391, 402, 243, 236, 362, 300, 476, 345, 391};
    for (int slot = 1; slot <= 16; ++slot) {
        SCOPED_TRACE(languageForSlot(slot)->name);
        const QByteArray list = stringList(slot);
        EXPECT_EQ(list.size(), sizes[slot - 1]);
        // A string list opens with its count as a big-endian word, and strings with a length byte
        // each follow. The first length byte is therefore at offset 2, where the Japanese check
        // below begins.
        EXPECT_EQ(at16(list, 0), 9);
    }
    // Mac OS Roman's curly quotes and the Portuguese carriage return are single bytes.
    EXPECT_TRUE(stringList(1).contains("\xd2" "Akzeptieren" "\xd3"));
    EXPECT_TRUE(stringList(9).contains("cheio ou\rbloqueado"));
    // The first string of the two-byte languages is plain ASCII.
    EXPECT_EQ(stringList(6).mid(2, 9), QByteArray("\x08" "Japanese"));
}

// Characters Apple's published tables place where other tables (glibc's among them) put another
// character or none: each language's codec writes and reads them as Apple's table does.
TEST(LicenceResourcesTest, EachLanguagesCodecFollowsApplesPublishedTable)
{
    struct Case { int slot; const char* text; QByteArray bytes; };
    // Each row is checked in both directions. The byte strings are built from plain literals, so
    // none of them may contain a zero byte.
    const Case cases[] = {
        {5, "Prezzo \u2206 prova", QByteArray("Prezzo \xc6 prova")},
        {2, "\uf8ff Apple", QByteArray("\xf0 Apple")},
        {1, "Preis 5 \u20ac", QByteArray("Preis 5 \xdb")},
        {4, "\u03a9 \u00b5 \u2260 \ufb01", QByteArray("\xbd \xb5 \xad \xde")},
        {6, "\\ ~ \u00a9\u2122 \u2460", QByteArray("\x80 ~ \xfd\xfe \x85\x40")},
        {10, "\u00a9\u2122\u2026", QByteArray("\xfd\xfe\xff")},
        {11, "\\ \u00a9\u2122\u2026", QByteArray("\\ \xfd\xfe\xff")},
        {15, "\u20a9 5", QByteArray("\x81 5")},
    };
    for (const Case& c : cases) {
        // The encoding is taken from the language's own entry, so a row fails if the slot names
        // the wrong codec as well as if the codec has a wrong character.
        const Language* language = languageForSlot(c.slot);
        SCOPED_TRACE(language->name);
        QString error;
        // A failed conversion is an empty optional, which differs from every expected value here,
        // and the codec's message is then printed.
        EXPECT_EQ(encode(QString::fromUtf8(c.text), language->encoding, &error), std::optional<QByteArray>(c.bytes))
            << error.toStdString();
        EXPECT_EQ(decode(c.bytes, language->encoding, &error), std::optional<QString>(QString::fromUtf8(c.text)))
            << error.toStdString();
    }
    // Every byte of Mac OS Roman is a character, and reads back as the same byte.
    QByteArray all;
    // The counter is an int because it must reach 256 to end the loop; a byte would wrap round to
    // 0 first.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const std::optional<QString> text = decode(all, languageForSlot(2)->encoding);
    ASSERT_TRUE(text);
    EXPECT_EQ(encode(*text, languageForSlot(2)->encoding), std::optional<QByteArray>(all));
}

// Every character of Apple's tables for the two-byte languages, as Perl's Encode (built from the
// published tables) reads and writes them.
TEST(LicenceResourcesTest, TheTwoByteLanguagesReadAndWriteEveryCharacterOfApplesTables)
{
    // The first loop tries every byte alone and notes those that decode; the second takes the
    // other bytes from 0x80 up as lead bytes, each with trail bytes 0x40 to 0xFF. A line holds
    // three hex fields: the bytes, their text in UTF-8, and what Perl writes for that text.
    // Decoding works on the copy $c, since a checked decode may consume its input.
    static const char* script = R"PL(
use Encode;
my $enc = find_encoding($ARGV[0]) or exit 3;
my %single;
for my $b (0..255) {
  my $s = pack("C", $b); my $u = eval { $enc->decode(my $c = $s, Encode::FB_CROAK) };
  next unless defined $u && length $u;
  $single{$b} = 1;
  print unpack("H*", $s), "\t", unpack("H*", encode("UTF-8", $u)), "\t", unpack("H*", $enc->encode($u)), "\n";
}
for my $l (0x80..0xFF) { next if $single{$l}; for my $t (0x40..0xFF) {
  my $s = pack("CC", $l, $t); my $u = eval { $enc->decode(my $c = $s, Encode::FB_CROAK) };
  print unpack("H*", $s), "\t", unpack("H*", encode("UTF-8", $u)), "\t", unpack("H*", $enc->encode($u)), "\n" if defined $u && length $u;
}}
)PL";
    const struct { int slot; const char* perlName; } languages[] = {
        {6, "MacJapanese"}, {10, "MacChineseSimp"}, {11, "MacChineseTrad"}, {15, "MacKorean"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.perlName);
        QProcess perl;
        perl.start(QStringLiteral("perl"), {QStringLiteral("-e"), QString::fromLatin1(script), QString::fromLatin1(language.perlName)});
        // Covers a perl that does not start, one that runs past two minutes, and the script's exit
        // code 3 for an unknown encoding. The skip leaves the whole test, so later languages are
        // not compared either.
        if (!perl.waitForFinished(120000) || perl.exitCode() != 0)
            GTEST_SKIP() << "perl with Encode's Mac tables is needed";
        const char* encoding = languageForSlot(language.slot)->encoding;
        int checked = 0;
        for (const QByteArray& line : perl.readAllStandardOutput().split('\n')) {
            // The output ends with a newline, so the split yields an empty last piece.
            if (line.isEmpty())
                continue;
            const QList<QByteArray> fields = line.split('\t');
            ASSERT_EQ(fields.size(), 3) << line.toStdString();
            const QByteArray bytes = QByteArray::fromHex(fields[0]);
            const QString text = QString::fromUtf8(QByteArray::fromHex(fields[1]));
            // This can differ from the bytes read: where two codes decode to the same character,
            // only one of them can be written back.
            const QByteArray written = QByteArray::fromHex(fields[2]);
            // Stops at the first wrong character, as one bad table could otherwise report
            // thousands of lines.
            ASSERT_EQ(decode(bytes, encoding), std::optional<QString>(text)) << line.toStdString();
            // Apple's variant tags (private-use code points after a character) are read, not written.
            if (text.toUcs4().size() == 1) {
                // The length is counted in code points, so a character outside the basic plane,
                // two QChars long, is still checked here.
                EXPECT_EQ(encode(text, encoding), std::optional<QByteArray>(written)) << line.toStdString();
            }
            ++checked;
        }
        // Without a lower bound, an empty output from perl would pass with nothing compared.
        EXPECT_GT(checked, 7000);
    }
}

TEST(LicenceResourcesTest, AnAgreementTakesItsLanguagesSlotAndUnknownTitlesTakeNorwegian)
{
    struct Case
    {
        const char* title;
        int slot;
    };
    // The last two rows fall back to 16 for the same reason: under the german translation neither
    // "Klingon" nor "German" is a language's title.
    const Case cases[] = {{"English", 2}, {"Deutsch", 1}, {"Japanese", 6}, {"French Canadian", 14},
                          {"Norwegian", 16}, {"Klingon", 16}, {"German", 16}};
    for (const Case& c : cases)
        EXPECT_EQ(slotForTitle(QString::fromUtf8(c.title), german), c.slot) << c.title;

    const std::optional<ResourceFork> fork = resourcesFor({{"Deutsch", "Bitte lesen."}, {"Japanese", "日本語の契約"}, {"Klingon", "Qapla'"}}, german);
    ASSERT_TRUE(fork);
    EXPECT_EQ(fork->find("LPic", 5000)->data, languageTable());
    EXPECT_EQ(fork->find("LPic", 5000)->name, QByteArray(""));
    EXPECT_EQ(fork->ofType("STR#").size(), 16);
    EXPECT_EQ(fork->find("STR#", 5016)->name, QByteArray("Norwegian"));
    // A resource id is 5000 plus the slot: Deutsch gives 5001, Japanese 5006, and Klingon, taken
    // as Norwegian, 5016.
    for (int id : {5001, 5006, 5016}) {
        ASSERT_TRUE(fork->find("styl", int16_t(id))) << id;
        ASSERT_TRUE(fork->find("TEXT", int16_t(id))) << id;
    }
    EXPECT_EQ(fork->find("TEXT", 5001)->name, QByteArray("German"));
    EXPECT_EQ(fork->find("TEXT", 5006)->data, *encode("日本語の契約", "SHIFT_JIS"));
    EXPECT_EQ(fork->find("TEXT", 5001)->data, QByteArray("Bitte lesen."));
}

TEST(LicenceResourcesTest, ATextItsLanguageCannotHoldIsReportedByLanguage)
{
    QString error;
    // The accented letter fits the French encoding; the two Japanese characters do not, and one
    // such text fails the whole call.
    EXPECT_FALSE(resourcesFor({{"English", "Fine"}, {"French", "Voilà 日本"}}, same, &error));
    EXPECT_TRUE(error.contains("French")) << error.toStdString();
    // Each x takes one byte in the encoding, so this text is exactly one byte over the limit.
    EXPECT_FALSE(resourcesFor({{"English", QString(kMaxTextBytes + 1, QLatin1Char('x'))}}, same, &error));
    EXPECT_TRUE(error.contains("English")) << error.toStdString();
}

TEST(LicenceResourcesTest, ThePromptIsInTheLocalesLanguageOrElseEnglish)
{
    const std::optional<ResourceFork> fork =
        resourcesFor({{"English", "Read this."}, {"German", "Lies das."}, {"Korean", "동의 계약"}}, same);
    ASSERT_TRUE(fork);
    struct Case
    {
        const char* locale;
        const char* text;
        const char* agree;
    };
    // No French agreement is in the fork, so fr_FR gets both the text and the button of the
    // English one. The Korean row also takes its text through the two-byte codec and back.
    const Case cases[] = {{"de_DE", "Lies das.", "Akzeptieren"}, {"en_GB", "Read this.", "Agree"},
                          {"fr_FR", "Read this.", "Agree"}, {"ko_KR", "동의 계약", "동의"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const std::optional<Prompt> prompt = promptFor(*fork, QLocale(QString::fromLatin1(c.locale)));
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->text, QString::fromUtf8(c.text));
        EXPECT_EQ(prompt->agree, QString::fromUtf8(c.agree));
    }
    EXPECT_FALSE(hasAgreement(ResourceFork()));
    EXPECT_FALSE(promptFor(ResourceFork(), QLocale::c()));
}
