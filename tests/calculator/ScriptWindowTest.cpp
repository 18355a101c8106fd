/*
 * Tests the script window as recorder, editor and runner for the keypad. While recording, the
 * engine hands finished steps to the window, which writes them as statements; a run feeds those
 * statements back into the engine. Runs proceed from the event loop, so a test starts one and then
 * waits in finish(). When execution ends, the output stays in place of the script until a second
 * press of the button, or the start of another activity, puts the script back. Fakes replace the
 * list, the constants, the file panels and the alert.
 */
#include "FakeSavePanel.h"
#include "KeypadFixture.h"
#include "OpenPanel.h"
#include "ScriptConstants.h"
#include "ScriptList.h"
#include "ScriptingThingie.h"
#include "ScriptLibrary.h"
#include "TestEnvironment.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

namespace {

// A list held in memory with indexes from 0. Reading outside it throws from at(), so a wrong index
// fails the test instead of giving a stray value.
class ScriptFakeList : public ScriptList {
public:
    std::vector<double> items;
    int count() const override { return int(items.size()); }
    double item(int index) const override { return items.at(std::size_t(index)); }
    void set(int index, double value) override
    {
        // Writing past the end grows the list and fills any gap with zeros; writing at index
        // count() therefore appends.
        if (std::size_t(index) >= items.size())
            items.resize(std::size_t(index) + 1);
        items[std::size_t(index)] = value;
    }
};

class ScriptFakeConstants : public ScriptConstants {
public:
    // Names match by case: Ratio gives 1.5, while ratio and other names give 0.
    double constant(const QString& name) const override { return name == "Ratio" ? 1.5 : 0.0; }
};

// The keypad window with the script window as its recorder.
class ScriptWindow : public KeypadFixture {
protected:
    void SetUp() override
    {
        KeypadFixture::SetUp();
        home = TestEnvironment::freshHome();
        script = std::make_unique<ScriptingThingie>();
        // The window gets plain pointers to the engine and to the fixture's fakes, so it must be
        // destroyed before them.
        script->setCommands(engine);
        script->setList(&items);
        script->setConstants(&constants);
        script->setOpenPanel(&openPanel);
        script->setSavePanel(&savePanel);
        // Alerts are collected as "title: text" instead of opening a box that would block the
        // test.
        script->setAlert([this](QWidget*, const QString& title, const QString& text) { alerts << title + ": " + text; });
        // The other half of the link: setCommands() lets scripts drive the keypad, and this lets
        // the keypad report its steps back.
        engine->setRecorder(script.get());
        script->show();
    }

    void TearDown() override
    {
        // The script window goes while the engine it points to still exists.
        script.reset();
        KeypadFixture::TearDown();
    }

    // Lets the event loop run the script until it ends.
    bool finish(int milliseconds = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        // The time limit keeps a script that hangs from hanging the test run; finish() then
        // returns false and the caller's ASSERT fails.
        while (script->isExecuting() && clock.elapsed() < milliseconds)
            QTest::qWait(1);
        return !script->isExecuting();
    }

    QString text() const { return script->scriptText(); }
    QString message() const { return script->messageField()->text(); }

    QString home;
    std::unique_ptr<ScriptingThingie> script;
    ScriptFakeList items;
    ScriptFakeConstants constants;
    FakeOpenPanel openPanel;
    FakeSavePanel savePanel;
    QStringList alerts;
};

TEST_F(ScriptWindow, RecordButtonCollectsOneLinePerStep)
{
    script->setScriptText("");
    QTest::mouseClick(script->recordButton(), Qt::LeftButton);
    EXPECT_EQ(script->recordButton()->text(), "Stop");
    EXPECT_EQ(message(), "Recording…");
    EXPECT_TRUE(engine->isRecording());
    press("1 0 1 x 1 1 = sqr - 1 0 = rnd");
    QTest::mouseClick(script->recordButton(), Qt::LeftButton);
    EXPECT_EQ(script->recordButton()->text(), "Record");
    EXPECT_EQ(message(), "Recording stopped.");
    EXPECT_FALSE(engine->isRecording());
    // The first number typed becomes a set statement, while later operands go straight into their
    // operation: 101 is set, then 11 appears inside mult.
    EXPECT_EQ(text(), ":set(val,101)\r:mult(val,val,11)\r:square(val,val)\r:subtract(val,val,10)\r:random(val)\r");
}

TEST_F(ScriptWindow, StatementsGoToTheInsertionPointAndReplaceASelection)
{
    script->setScriptText("AB");
    QTextCursor cursor = script->scriptView()->textCursor();
    cursor.setPosition(1);
    // Selects the B, so the first statement replaces it and the following ones continue from the
    // cursor.
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    script->scriptView()->setTextCursor(cursor);
    // A command without arguments ends in a semicolon; with arguments it takes parentheses
    // instead.
    script->addCommand("normalize");
    script->addCommand("mean", "val");
    script->addCommand("sin", "val", "val");
    script->addCommand("add", "val", "val", "5");
    EXPECT_EQ(text(), "A:normalize;\r:mean(val)\r:sin(val,val)\r:add(val,val,5)\r");
}

// What the keypad records replays to the same value in every number mode.
class RecordReplay : public ScriptWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(RecordReplay, GivesTheSameValue)
{
    press(GetParam());
    script->setScriptText("");
    script->record();
    // The keys use just the digits 0 and 1, so they can be typed in every mode. In decimal: 101 x
    // 11 = 1111, squared 1234321, less 101 is 1234220, negated, plus 110 gives -1234110.
    press("1 0 1 x 1 1 = sqr - 1 0 1 = ± + 1 1 0 =");
    script->record();
    const double recorded = engine->getValue();
    press("clear");
    // Starting again from 0 proves that the value compared below came from the replay and was not
    // left over.
    ASSERT_EQ(engine->getValue(), 0);
    script->run();
    ASSERT_TRUE(finish());
    EXPECT_EQ(engine->getValue(), recorded) << text().toStdString();
    // The result must count as finished, so that the next digit typed starts a new number instead
    // of extending it.
    EXPECT_TRUE(engine->isNewEntry());
}

// These are key presses that choose the mode before recording starts, not names.
INSTANTIATE_TEST_SUITE_P(Modes, RecordReplay, ::testing::Values("dec", "hex", "oct", "bin", "dec sci"));

TEST_F(ScriptWindow, SingleRunShowsOutputUntilDone)
{
    script->setScriptText(":set(val,6):display(\"six\")");
    QTest::mouseClick(script->runButton(), Qt::LeftButton);
    ASSERT_TRUE(finish());
    // The output takes the place of the script text while the results are shown.
    EXPECT_EQ(text(), "Running script…\r\rsix");
    EXPECT_EQ(message(), "Running script…");
    EXPECT_EQ(script->runButton()->text(), "Done");
    EXPECT_EQ(script->clearButton()->text(), "Done");
    // Execution is over, but the window counts as running until Done is pressed; isExecuting() and
    // isRunning() differ in this state.
    EXPECT_TRUE(script->isRunning());
    EXPECT_EQ(display(), "6");

    // The second press runs nothing: it restores the script and the button labels.
    QTest::mouseClick(script->runButton(), Qt::LeftButton);
    EXPECT_EQ(text(), ":set(val,6):display(\"six\")");
    EXPECT_EQ(message(), "Script completed.");
    EXPECT_EQ(script->runButton()->text(), "Run");
    EXPECT_EQ(script->clearButton()->text(), "Clear");
    EXPECT_FALSE(script->isRunning());
}

TEST_F(ScriptWindow, RangeRunSetsEachValueAndReportsIt)
{
    script->setScriptText(":mult(val,val,2)");
    script->minField()->setText("1");
    script->maxField()->setText("3.9");  // whole numbers: 3
    script->plusField()->setText("1");
    script->test();
    ASSERT_TRUE(finish());
    // The passes use 1, 2 and 3, doubled to 2, 4 and 6. The number after "Result for" is the
    // starting value.
    EXPECT_EQ(text(), "Test running script…\r\r\rResult for 1:2\rResult for 2:4\rResult for 3:6");
    EXPECT_EQ(message(), "Test running script…");
    EXPECT_EQ(script->rangeButton()->text(), "Done");
    script->test();
    EXPECT_EQ(text(), ":mult(val,val,2)");
    EXPECT_EQ(script->rangeButton()->text(), "Range");
    EXPECT_EQ(message(), "Script completed.");
}

TEST_F(ScriptWindow, RangeEdgeCases)
{
    struct Range { const char* min; const char* max; const char* plus; const char* output; };
    // A minimum above the maximum gives no pass at all, and a step of zero or less gives one pass,
    // not an endless run. From -1 to 3 by 3 the values are -1 and 2, since the next, 5, is past
    // the maximum.
    for (const Range& r : {Range{"5", "3", "1", ""}, Range{"1", "3", "0", "\rResult for 1:2"},
                           Range{"1", "3", "-1", "\rResult for 1:2"}, Range{"-1", "3", "3", "\rResult for -1:-2\rResult for 2:4"}}) {
        script->setScriptText(":mult(val,val,2)");
        script->minField()->setText(r.min);
        script->maxField()->setText(r.max);
        script->plusField()->setText(r.plus);
        script->test();
        ASSERT_TRUE(finish());
        // Even a range without passes stays in its finished state, so the test() call at the end
        // of the loop is needed before the next case.
        EXPECT_TRUE(script->isTesting());
        EXPECT_EQ(text(), QString("Test running script…\r\r") + r.output) << r.min << " " << r.max << " " << r.plus;
        script->test();
    }
}

TEST_F(ScriptWindow, ListRunWritesResultsBack)
{
    items.items = {2, 5};
    script->setScriptText(":mult(val,val,2)");
    script->batch();
    ASSERT_TRUE(finish());
    // Each entry is loaded as val, and the val left by the script is stored in its place: 2
    // becomes 4 and 5 becomes 10.
    EXPECT_EQ(items.items, std::vector<double>({4, 10}));
    // Unlike a range run, the label is the entry's position counted from 1, not its starting
    // value.
    EXPECT_EQ(text(), "Batch running script…\r\r\rResult for 1:4\rResult for 2:10");
    EXPECT_EQ(script->listButton()->text(), "Done");
    script->batch();
    EXPECT_EQ(script->listButton()->text(), "List");

    items.items.clear();
    script->batch();
    ASSERT_TRUE(finish());
    // An empty list makes no passes but still enters the batch state.
    EXPECT_TRUE(script->isBatching());
    EXPECT_EQ(text(), "Batch running script…\r\r");
}

TEST_F(ScriptWindow, StatisticsReachTheKeypadsList)
{
    script->setScriptText(":mean(val)");
    script->run();
    ASSERT_TRUE(finish());
    // The items list is empty here, so 42 can come only from the keypad fixture's own list, which
    // logged a single getAvg.
    EXPECT_EQ(engine->getValue(), 42);
    EXPECT_EQ(list.operations(), QStringList({"getAvg"}));
}

TEST_F(ScriptWindow, OperandsReachTheListAndTheConstants)
{
    items.items = {2, 5};
    // Script indexes start at 0: list[1] is 5, and length is 2, so 5 + 2 = 7 goes to list[2] and
    // extends the list. Constant names are case-sensitive, so the last sum is 1.5 + 0.
    script->setScriptText(":set(var[0],list[1]):add(list[2],var[0],length):add(val,const[Ratio],const[ratio])");
    script->run();
    ASSERT_TRUE(finish());
    EXPECT_EQ(items.items, std::vector<double>({2, 5, 7}));
    EXPECT_EQ(engine->getValue(), 1.5);
    EXPECT_EQ(display(), "1.5");
}

TEST_F(ScriptWindow, ClearEndsARunFirstAndClearsOnTheSecondPress)
{
    script->setScriptText(":set(val,1)");
    script->run();
    ASSERT_TRUE(finish());
    QTest::mouseClick(script->clearButton(), Qt::LeftButton);
    EXPECT_EQ(text(), ":set(val,1)");
    EXPECT_FALSE(script->isRunning());
    QTest::mouseClick(script->clearButton(), Qt::LeftButton);
    EXPECT_EQ(text(), "Cleared.\r\r");

    // With recording on, clear() must end it as well, so that later key presses do not write into
    // the text.
    script->record();
    script->clear();
    EXPECT_FALSE(script->isRecording());
    EXPECT_EQ(message(), "Recording stopped.");
    EXPECT_EQ(text(), "Cleared.\r\r");
}

TEST_F(ScriptWindow, StartingOneActivityEndsTheOther)
{
    script->setScriptText(":add(val,val,1)");
    script->minField()->setText("1");
    script->maxField()->setText("1");
    script->test();
    ASSERT_TRUE(finish());
    script->run(); // puts the range run's script back, then runs it
    ASSERT_TRUE(finish());
    EXPECT_FALSE(script->isTesting());
    EXPECT_EQ(script->rangeButton()->text(), "Range");
    // The script has no display statement, so the heading alone proves that the range results are
    // gone.
    EXPECT_EQ(text(), "Running script…\r\r");
    script->record(); // ends the single run
    EXPECT_FALSE(script->isRunning());
    EXPECT_TRUE(script->isRecording());
    // Recording writes into the script, so the single run's output must first give way to the
    // original text.
    EXPECT_EQ(text(), ":add(val,val,1)");
    script->batch(); // ends recording
    ASSERT_TRUE(finish());
    EXPECT_FALSE(script->isRecording());
    // Both sides must agree that recording has ended; an engine still recording would go on
    // sending steps.
    EXPECT_FALSE(engine->isRecording());
    EXPECT_EQ(script->recordButton()->text(), "Record");
}

TEST_F(ScriptWindow, SavedScriptReopensByteForByte)
{
    // Covers carriage returns, quotes, a trailing space and a lone backslash, which a careless
    // text conversion could change.
    const QString original = ":set(var[0],2)\r:display(\"Total: \")\r:display(var[0])\r:display(\\)\r";
    script->setScriptText(original);
    savePanel.answer = home + "/first.txt";
    script->save();
    EXPECT_EQ(savePanel.lastFileType, "txt");
    const QByteArray bytes = TestEnvironment::readFile(home + "/first.txt");
    EXPECT_EQ(bytes, original.toUtf8());
    // Lines end in a carriage return alone; a translation to newlines would break the byte
    // comparison.
    EXPECT_FALSE(bytes.contains('\n'));

    script->setScriptText("something else");
    openPanel.answer = home + "/first.txt";
    script->open();
    EXPECT_EQ(openPanel.lastFileTypes, QStringList({"txt"}));
    EXPECT_EQ(text(), original);
    // Saving the reopened text to a second file shows that a full round trip adds and drops
    // nothing.
    savePanel.answer = home + "/second.txt";
    script->save();
    EXPECT_EQ(TestEnvironment::readFile(home + "/second.txt"), bytes);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(ScriptWindow, CancelledPanelsChangeNothing)
{
    script->setScriptText(":set(val,1)\r");
    // Neither panel has an answer set, which counts as a cancel. The run counters show that both
    // were really opened.
    script->open();
    script->save();
    EXPECT_EQ(openPanel.runs, 1);
    EXPECT_EQ(savePanel.runs, 1);
    EXPECT_EQ(text(), ":set(val,1)\r");
    EXPECT_TRUE(QDir(home).entryList(QDir::Files).isEmpty());
}

TEST_F(ScriptWindow, FailedSaveIsReported)
{
    script->setScriptText(":set(val,1)\r");
    // The parent folders do not exist, so the file cannot be created and the failure must reach
    // the user as an alert.
    savePanel.answer = home + "/missing/folder/script.txt";
    script->save();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().startsWith("Error: ")) << alerts.first().toStdString();
}

TEST_F(ScriptWindow, AScriptTooLongToOpenAgainIsNotSaved)
{
    const QString path = home + "/long.txt";
    script->setScriptText("kept");
    savePanel.answer = path;
    // This first save shows that the path can be written, and leaves known contents to check after
    // the refusal.
    script->save();
    ASSERT_TRUE(alerts.isEmpty());

    // In lines, as a long script is: the editor lays out one very long line slowly.
    const QString line = QString(63, 'x') + '\r';
    // A line is 63 letters and a return, 64 bytes. 16777216 / 64 = 262144 lines fill the limit
    // exactly, and the final x makes the text one byte too long.
    script->setScriptText(line.repeated(ScriptLibrary::kMaxScriptBytes / line.size()) + 'x');
    script->save();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().contains("long.txt")) << alerts.first().left(300).toStdString();
    EXPECT_TRUE(alerts.first().contains("It would take 16777217 bytes, more than the 16 MB"))
        << alerts.first().left(300).toStdString();
    // The size check must come before the file is touched, or the earlier script would be lost.
    EXPECT_EQ(TestEnvironment::readFile(path), "kept");
}

// A script that never ends leaves the windows working and stops on request.
TEST_F(ScriptWindow, EscapeStopsAnEndlessRun)
{
    // The loop tests var[0] but increments val, so its condition stays true and the display
    // statement is never reached.
    script->setScriptText(":loop(var[0],less,1):increment(val):endloop;:display(\"end\")");
    script->run();
    QTest::qWait(50);
    ASSERT_TRUE(script->isExecuting());
    EXPECT_EQ(script->runButton()->text(), "Stop");
    // Recording, clearing and editing are locked during execution, since they would change the
    // text that the run is using.
    EXPECT_FALSE(script->recordButton()->isEnabled());
    EXPECT_FALSE(script->clearButton()->isEnabled());
    EXPECT_TRUE(script->scriptView()->isReadOnly());
    // The count is already visible in the engine in the middle of the run.
    EXPECT_GT(engine->getValue(), 0);

    // The view is read-only at this point but must still pass Escape on as a stop request.
    QTest::keyClick(script->scriptView(), Qt::Key_Escape);
    ASSERT_TRUE(finish(2000));
    EXPECT_TRUE(text().endsWith("\rScript stopped.\r")) << text().toStdString();
    // The view holds output and not the script, so a match could come only from the display
    // statement having run.
    EXPECT_FALSE(text().contains("end"));
    EXPECT_EQ(script->runButton()->text(), "Done");
    EXPECT_TRUE(script->recordButton()->isEnabled());
    EXPECT_FALSE(script->scriptView()->isReadOnly());
    EXPECT_TRUE(engine->isNewEntry());
}

TEST_F(ScriptWindow, StopButtonEndsAListRunWithoutFurtherPasses)
{
    items.items = {1, 2, 3};
    script->setScriptText(":loop(1,equal,1):endloop;");
    script->batch();
    QTest::qWait(30);
    ASSERT_TRUE(script->isExecuting());
    EXPECT_EQ(script->listButton()->text(), "Stop");
    EXPECT_FALSE(script->runButton()->isEnabled());
    // The button that started the batch also stops it, while Run is disabled.
    QTest::mouseClick(script->listButton(), Qt::LeftButton);
    ASSERT_TRUE(finish(2000));
    // One stop message and no result line: the stop ends the whole batch, not just the current
    // entry's pass.
    EXPECT_EQ(text(), "Batch running script…\r\r\rScript stopped.\r");
    // An interrupted pass must not write its val back, so even the first entry keeps its number.
    EXPECT_EQ(items.items, std::vector<double>({1, 2, 3}));
    EXPECT_EQ(script->listButton()->text(), "Done");
    script->batch();
    EXPECT_EQ(text(), ":loop(1,equal,1):endloop;");
}

} // namespace
