#include "TapeManager.h"
#include "TapeTextView.h"
#include "TapeView.h"

#include <QCoreApplication>

#include "AtomicFile.h"
#include "DocumentPrinter.h"
#include "FakeSavePanel.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// The tape window as the interface file builds it: a text view and a message field.
class TapeManagerTest : public ::testing::Test {
protected:
    TapeManagerTest()
        : textBox(new TapeTextView(&window))
        , message(new QLineEdit(&window))
        , shown(&tape, textBox, &window, message)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(textBox);
        layout->addWidget(message);
        window.resize(300, 400);
        window.show();
        shown.setSavePanel(&panel);
        shown.setAlert([this](QWidget* parent, const QString&, const QString& text) {
            alerts << text;
            alertParent = parent;
        });
        tape.clear();
    }

    // Where the user clicks or selects: in the view as it shows the tape.
    void placeCursor(int position, int anchor = -1)
    {
        QCoreApplication::processEvents();
        textBox->setSelection(anchor < 0 ? position : anchor, position);
    }

    // What the view shows, with "\r" line ends, once it has had its turn of the event loop.
    QString viewText() const
    {
        QCoreApplication::processEvents();
        return textBox->shownText();
    }

    QString shownMessage() const
    {
        QCoreApplication::processEvents();
        return message->text();
    }

    QWidget window;
    TapeManager tape;
    TapeTextView* textBox;
    QLineEdit* message;
    FakeSavePanel panel;
    TapeView shown;
    QStringList alerts;
    QWidget* alertParent = nullptr;
};

TEST_F(TapeManagerTest, ClearResetsTheTapeAndKeepsTheMessage)
{
    tape.addText("\r12 + 30 = 42\r");
    message->setText("previous");
    tape.clear();
    EXPECT_EQ(tape.text(), "Tallyo 1.0\r");
    EXPECT_EQ(shownMessage(), "previous");
    EXPECT_EQ(textBox->lineCount(), 2);

    // What follows a clear goes after the title line, not before it.
    tape.addText("7");
    EXPECT_EQ(tape.text(), "Tallyo 1.0\r7");
}

struct AddCase {
    const char* name;
    std::vector<QString> pieces;
    QString tape;
    QString message;
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class TapeAddTextTest : public TapeManagerTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(TapeAddTextTest, AppendsAtTheEndAndEchoesTheLastLine)
{
    for (const QString& piece : GetParam().pieces)
        tape.addText(piece);
    EXPECT_EQ(tape.text(), GetParam().tape);
    EXPECT_EQ(viewText(), GetParam().tape);
    EXPECT_EQ(shownMessage(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TapeAddTextTest,
    ::testing::Values(
        AddCase{"ClosedLine", {"\rCleared.\r"}, "Tallyo 1.0\r\rCleared.\r", "Cleared."},
        AddCase{"BreakThenNumber", {"\r", "42"}, "Tallyo 1.0\r\r42", "42"},
        AddCase{"EmptyLastLine", {"\r"}, "Tallyo 1.0\r\r", ""},
        AddCase{"LineInPieces", {"12", " + ", "30", " = ", "42\r"}, "Tallyo 1.0\r12 + 30 = 42\r",
                "12 + 30 = 42"},
        AddCase{"Symbols", {QString::fromUtf8("\r√16 = 4\r9 ÷ 3 = 3")},
                QString::fromUtf8("Tallyo 1.0\r\r√16 = 4\r9 ÷ 3 = 3"), QString::fromUtf8("9 ÷ 3 = 3")},
        // Non-breaking spaces stay as they are (plain-text export would turn them into spaces).
        AddCase{"NoBreakSpace", {QString::fromUtf8("1\u00a0000\r")}, QString::fromUtf8("Tallyo 1.0\r1\u00a0000\r"),
                QString::fromUtf8("1\u00a0000")},
        AddCase{"NothingAdded", {""}, "Tallyo 1.0\r", "Tallyo 1.0\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TapeManagerTest, InsertsAtTheInsertionPointInsideTheTape)
{
    tape.addText("abc\rdef\r");
    placeCursor(QString("Tallyo 1.0\rabc").size());

    tape.addText("X");
    tape.addText("Y");
    EXPECT_EQ(tape.text(), "Tallyo 1.0\rabcXY\rdef\r");
    EXPECT_EQ(shownMessage(), "def"); // the whole tape's last line, not the added text

    tape.addText("\rnew");
    EXPECT_EQ(tape.text(), "Tallyo 1.0\rabcXY\rnew\rdef\r");
    EXPECT_EQ(viewText(), tape.text());
    EXPECT_EQ(shownMessage(), "def");
}

TEST_F(TapeManagerTest, ReplacesTheSelection)
{
    tape.addText("abc\rdef\r");
    const int start = QString("Tallyo 1.0\r").size();
    placeCursor(start + 3, start);

    tape.addText("42");
    EXPECT_EQ(tape.text(), "Tallyo 1.0\r42\rdef\r");
    EXPECT_EQ(viewText(), tape.text());
    EXPECT_FALSE(textBox->hasSelection());
    EXPECT_EQ(textBox->cursorPosition(), start + 2);
}

TEST_F(TapeManagerTest, ReplacesTheSelectionTheUserMadeWithKeys)
{
    tape.addText("abc\rdef");
    QCoreApplication::processEvents();
    textBox->setFocus();
    // Select "def" backwards with the keyboard, as a user would.
    QTest::keyClick(textBox, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(textBox, Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_EQ(textBox->selectedText(), "def");

    tape.addText("9\r");
    EXPECT_EQ(tape.text(), "Tallyo 1.0\rabc\r9\r");
    EXPECT_EQ(shownMessage(), "9");
}

TEST_F(TapeManagerTest, CancelledSaveWritesNothing)
{
    const QString home = TestEnvironment::freshHome();
    panel.answer.reset();
    tape.addText("\r1 + 1 = 2\r");

    shown.save();
    EXPECT_EQ(panel.runs, 1);
    EXPECT_EQ(panel.lastFileType, "rtf");
    EXPECT_EQ(panel.lastParent, &window);
    EXPECT_TRUE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
}

// The tape as another program reads it: unrtf's text output, without its banner.
QStringList unrtfLines(const QString& path)
{
    QProcess unrtf;
    unrtf.start(QStandardPaths::findExecutable("unrtf"), {"--text", path});
    if (!unrtf.waitForFinished(30000) || unrtf.exitStatus() != QProcess::NormalExit || unrtf.exitCode() != 0)
        return {"unrtf failed"};
    const QString out = QString::fromUtf8(unrtf.readAllStandardOutput());
    const qsizetype rule = out.indexOf("-----------------\n");
    if (rule < 0)
        return {"no body in: " + out};
    return out.mid(rule + 18).split('\n');
}

TEST_F(TapeManagerTest, ConfirmedSaveWritesTheWholeTapeAsRtf)
{
    const QString path = TestEnvironment::freshHome() + "/tape.rtf";
    panel.answer = path;
    tape.addText("\r12 + 30 = 42\r{braces} and \\ backslash\rCleared.\r");
    // A selection or an insertion point inside the tape must not narrow what is saved.
    placeCursor(5, 2);

    shown.save();
    ASSERT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
    const QByteArray rtf = TestEnvironment::readFile(path);
    ASSERT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("Tallyo 1.0\\par")) << rtf.constData();
    EXPECT_EQ(tape.text(), "Tallyo 1.0\r\r12 + 30 = 42\r{braces} and \\ backslash\rCleared.\r");

    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    EXPECT_EQ(unrtfLines(path),
              QStringList({"Tallyo 1.0", "", "12 + 30 = 42", "{braces} and \\ backslash", "Cleared.", ""}));
}

TEST_F(TapeManagerTest, SavingAgainReplacesTheFile)
{
    const QString path = TestEnvironment::freshHome() + "/tape.rtf";
    panel.answer = path;
    tape.addText("\rfirst tape with a long line that will be gone\r");
    shown.save();
    tape.clear();
    shown.save();
    const QByteArray rtf = TestEnvironment::readFile(path);
    EXPECT_FALSE(rtf.contains("first tape"));
    EXPECT_TRUE(rtf.contains("Tallyo 1.0"));
}

TEST_F(TapeManagerTest, FailedSaveIsReportedOverTheWindow)
{
    const QString path = TestEnvironment::freshHome() + "/no such folder/tape.rtf";
    panel.answer = path;
    shown.save();
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().contains("tape.rtf")) << alerts.first().toStdString();
    EXPECT_EQ(alertParent, &window);
}

// A full disk: the earlier tape file keeps its bytes and the alert gives the system's reason.
TEST_F(TapeManagerTest, ASaveOntoAFullDiskKeepsTheOldFile)
{
    for (const bool realDisk : {false, true}) {
        SCOPED_TRACE(realDisk ? "tmpfs" : "injected");
        TestEnvironment::SmallFileSystem disk(64);
        if (realDisk && !disk.isMounted())
            continue; // this machine does not allow mounting; the injected case still ran
        const QString path = (realDisk ? disk.path() : TestEnvironment::freshHome()) + "/tape.rtf";
        panel.answer = path;
        shown.save();
        const QByteArray old = TestEnvironment::readFile(path);
        ASSERT_FALSE(old.isEmpty());
        for (int i = 0; i < 2000; ++i)
            tape.addText(QStringLiteral("%1 + %1 = %2\r").arg(i).arg(2 * i));
        alerts.clear();
        {
            std::optional<AtomicFile::FaultForTesting> fault;
            if (realDisk)
                ASSERT_TRUE(disk.fill());
            else
                fault.emplace(AtomicFile::Step::Write);
            shown.save();
        }
        EXPECT_EQ(TestEnvironment::readFile(path), old);
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts.first().contains(QString::fromLocal8Bit(strerror(ENOSPC)))) << alerts.first().toStdString();
    }
}

TEST_F(TapeManagerTest, PrintsTheTapeToThePrinter)
{
    const QString path = TestEnvironment::freshHome() + "/tape.pdf";
    PdfDocumentPrinter printer(path);
    shown.setPrinter(&printer);
    for (int line = 0; line < 20; ++line)
        tape.addText(QString("\r%1 × 2 = %2").arg(line).arg(line * 2));

    shown.print();
    const QByteArray pdf = TestEnvironment::readFile(path);
    EXPECT_TRUE(pdf.startsWith("%PDF")) << pdf.left(16).constData();
    EXPECT_GT(pdf.size(), 1000);
    shown.setPrinter(nullptr);
}

// A line too long to lay out usefully (a statistic over a long list) is shown cut short; the
// tape keeps it whole, and places in the view still name the right places on the tape.
TEST_F(TapeManagerTest, LongLinesShowCutShortAndTheTapeKeepsThemWhole)
{
    const QString longLine = QString(10000, QLatin1Char('7'));
    tape.addText("\r" + longLine + "\rshort\r");
    const QString expected = "Tallyo 1.0\r\r" + longLine + "\rshort\r";
    EXPECT_EQ(tape.text(), expected);
    EXPECT_EQ(viewText(), "Tallyo 1.0\r\r" + longLine.left(TapeView::kShownLine) + QChar(0x2026) + "\rshort\r");
    EXPECT_EQ(shownMessage(), "short");

    // A click right of "short" (a line after the cut one) puts the insertion point at its end
    // on the tape.
    ASSERT_EQ(textBox->shownLine(3), "short");
    QTest::mouseClick(textBox->viewport(), Qt::LeftButton, {},
                      QPoint(textBox->viewport()->width() - 2, textBox->lineRect(3).center().y()));
    EXPECT_EQ(tape.selectionStart(), expected.size() - 1);
    tape.addText("!");
    EXPECT_EQ(tape.text(), "Tallyo 1.0\r\r" + longLine + "\rshort!\r");
    EXPECT_EQ(viewText(), "Tallyo 1.0\r\r" + longLine.left(TapeView::kShownLine) + QChar(0x2026) + "\rshort!\r");

    // Back at the end, a long line in pieces, and the message field shows it cut short too.
    placeCursor(int(tape.text().size()));
    tape.addText(longLine);
    tape.addText("=1");
    EXPECT_EQ(tape.text(), "Tallyo 1.0\r\r" + longLine + "\rshort!\r" + longLine + "=1");
    EXPECT_TRUE(viewText().endsWith("\rshort!\r" + longLine.left(TapeView::kShownLine) + QChar(0x2026)));
    EXPECT_EQ(shownMessage().size(), TapeView::kShownLine + 1);

    tape.clear();
    EXPECT_EQ(viewText(), "Tallyo 1.0\r");
}

} // namespace
