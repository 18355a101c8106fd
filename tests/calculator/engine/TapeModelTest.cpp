#include "NumberText.h"
#include "QtPrinters.h"
#include "TapeManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The tape as a text with an insertion point, and the changes it hands its views.
TEST(TapeModel, AddsAtTheInsertionPointAndHandsOverOnlyTheChange)
{
    TapeManager tape;
    tape.clear();
    QSignalSpy changes(&tape, &TapeManager::changed);
    tape.addText("\r1 + 2 = 3\r");
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<qsizetype>(), 11);
    EXPECT_EQ(changes[0][1].value<qsizetype>(), 0);
    EXPECT_EQ(changes[0][2].toString(), "\r1 + 2 = 3\r");
    EXPECT_EQ(tape.lastLine(), "1 + 2 = 3");

    tape.setSelection(12, 13); // the "1"
    tape.addText("4");
    EXPECT_EQ(tape.text(), "Tallyo 1.0\r\r4 + 2 = 3\r");
    EXPECT_EQ(changes[1][0].value<qsizetype>(), 12);
    EXPECT_EQ(changes[1][1].value<qsizetype>(), 1);
    tape.addText("5");
    EXPECT_EQ(tape.text(), "Tallyo 1.0\r\r45 + 2 = 3\r") << "the insertion point follows the added text";

    tape.setSelection(500, -3); // clamped to the whole text, in either order
    EXPECT_EQ(tape.selectionStart(), 0);
    EXPECT_EQ(tape.selectionEnd(), tape.text().size());

    QSignalSpy resets(&tape, &TapeManager::reset);
    tape.clear();
    EXPECT_EQ(resets.size(), 1);
    tape.addText("7");
    EXPECT_EQ(tape.text(), "Tallyo 1.0\r7") << "after a clear the insertion point is at the end";
}

TEST(TapeModel, LastLineIsTheTapesWhateverWasAdded)
{
    TapeManager tape;
    tape.clear();
    tape.addText("abc\rdef\r");
    tape.setSelection(14, 14);
    tape.addText("X");
    EXPECT_EQ(tape.lastLine(), "def");
}

// The message field reads the last line in place; it must be the line NumberText finds.
TEST(TapeModel, LastLineInPlaceIsTheTextsLastLine)
{
    const QString texts[] = {"abc\rdef\r", "abc\rdef", "abc\r", "x", "\r", "", "a\rb\rc\r", "abc\r\r", "\rdef"};
    TapeManager tape;
    tape.clear();
    for (const QString& text : texts) {
        tape.setSelection(0, tape.text().size());
        tape.addText(text);
        ASSERT_EQ(tape.text(), text);
        EXPECT_EQ(tape.lastLineView().toString(), lastLine(text)) << text.toStdString();
        EXPECT_EQ(tape.lastLine(), lastLine(text)) << text.toStdString();
    }
}

} // namespace
