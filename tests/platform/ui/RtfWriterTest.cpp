/*
 * Checks RtfWriter's conversion of plain text to RTF and its writing of files. Short texts are
 * compared with exact bodies, a longer one with a stored golden file, and one is read back through
 * the external unrtf program where it is installed.
 */
#include "RtfWriter.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

struct EncodeCase {
    const char* name;
    QString text;
    QByteArray body; // what the text turns into, just before the closing brace
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class RtfEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(RtfEncodeTest, EncodesTheText)
{
    const QByteArray rtf = RtfWriter::fromPlainText(GetParam().text);
    ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi")) << rtf.constData();
    // The leading space and the closing brace fix both ends of the body, so even the empty case
    // must end in a space, a brace and a newline.
    EXPECT_TRUE(rtf.endsWith(" " + GetParam().body + "}\n")) << rtf.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfEncodeTest,
    ::testing::Values(
        EncodeCase{"Ascii", "12 + 30 = 42", "12 + 30 = 42"},
        EncodeCase{"Empty", "", ""},
        EncodeCase{"Specials", "a\\b{c}", "a\\\\b\\{c\\}"},
        EncodeCase{"CarriageReturn", "a\rb\r", "a\\par\nb\\par\n"},
        EncodeCase{"LineFeed", "a\nb", "a\\par\nb"},
        EncodeCase{"CrLfIsOneBreak", "a\r\nb", "a\\par\nb"},
        EncodeCase{"LfCrIsTwoBreaks", "a\n\rb", "a\\par\n\\par\nb"},
        EncodeCase{"EmptyLines", "\r\r", "\\par\n\\par\n"},
        EncodeCase{"Tab", "a\tb", "a\\tab b"},
        EncodeCase{"Latin1", QString::fromUtf8("9 ÷ 3 «é»"), "9 \\u247? 3 \\u171?\\u233?\\u187?"},
        EncodeCase{"BmpAbove32767", QString::fromUtf8("√\uf8ff\uffff"), "\\u8730?\\u-1793?\\u-1?"},
        EncodeCase{"SurrogatePair", QString::fromUtf8("x\U0001F600y"), "x\\u-10179?\\u-8704?y"},
        // A digit after \u must not run into the number.
        EncodeCase{"DigitAfterUnicode", QString::fromUtf8("é1"), "\\u233?1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtfWriterTest, MatchesTheGoldenFile)
{
    const QByteArray golden = TestEnvironment::readFile(SUITE_TEST_DATA "/tape.rtf");
    ASSERT_FALSE(golden.isEmpty());
    // Compares the whole header too, of which the table cases check only the start.
    EXPECT_EQ(RtfWriter::fromPlainText(QString::fromUtf8("Tallyo 1.0\r\r12 ÷ 4 = 3\r{x} \\ y\r")), golden);
}

TEST(RtfWriterTest, WritesTheFileAndReplacesAnOldOne)
{
    const QString path = TestEnvironment::freshHome() + "/tape.rtf";
    {
        // The block closes the old file, flushing its 10000 bytes, before the writer opens the
        // path. Any of them left over would break the comparison below.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    ASSERT_TRUE(RtfWriter::writePlainText("one\rtwo\r", path));
    EXPECT_EQ(TestEnvironment::readFile(path), RtfWriter::fromPlainText("one\rtwo\r"));
}

TEST(RtfWriterTest, FailsWhenTheFileCannotBeWritten)
{
    const QString home = TestEnvironment::freshHome();
    EXPECT_FALSE(RtfWriter::writePlainText("x", home + "/missing/tape.rtf"));
    // A failed write must not create the folder that was missing.
    EXPECT_FALSE(QFileInfo::exists(home + "/missing"));
    // A folder where the file should be.
    EXPECT_FALSE(RtfWriter::writePlainText("x", home));
}

QString unrtf(const QString& format, const QString& path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable("unrtf"), {format, path});
    // The text returned on failure matches neither expected output, so the caller's check fails
    // and prints it.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "unrtf failed";
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(RtfWriterTest, AnotherReaderGetsTheTextBack)
{
    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    const QString path = TestEnvironment::freshHome() + "/tape.rtf";
    ASSERT_TRUE(RtfWriter::writePlainText(QString::fromUtf8("{a} \\ b\r\n9 ÷ 3 \U0001F600 √\rend"), path));

    const QString text = unrtf("--text", path);
    EXPECT_TRUE(text.contains("\n{a} \\ b\n9 ? 3 ?? ?\nend")) << text.toStdString();

    // unrtf's text output shows "?" for every \u; its HTML output names the characters.
    const QString html = unrtf("--html", path);
    // 55357 and 56832 are the emoji's two units again, read back from -10179 and -8704 by adding
    // 65536.
    EXPECT_TRUE(html.contains("9 &divide; 3 &#55357;&#56832; &radic;<br>")) << html.toStdString();
}

} // namespace
