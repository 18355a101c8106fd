/*
 * The first tests run real programs through ProcessToolRunner, either to the end with run() or
 * step by step with start(), which hands back a ToolRun that takes input, emits output and can be
 * cancelled. They check what reaches the tool, how each way of ending is reported, and that no
 * process or descriptor outlives its use. The last two tests play scripted answers through
 * ToolRunner::shared() while a ToolRunnerFake exists. Waiting depends on the Qt event loop
 * throughout, as output, time limits and cancels are delivered by it.
 */
#include "FakeToolRunner.h"
#include "ToolRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using Outcome = ToolResult::Outcome;

ToolRequest request(const QString& program, const QStringList& arguments = {})
{
    ToolRequest r;
    r.program = program;
    r.arguments = arguments;
    return r;
}

// Shared by the tests below; each run's state is in its own ToolRun or ToolResult.
ProcessToolRunner runner;

TEST(ToolRunner, RunsAProgramWithItsArgumentsAsTheyStand)
{
    // Characters a shell would act on reach the tool untouched: no shell is involved.
    const ToolResult result = runner.run(request("printf", {"[%s]", "a b", "$HOME", "`true`; rm -rf x", "*", ""}));
    EXPECT_TRUE(result.succeeded()) << result.message.toStdString();
    // printf repeats its format until the arguments are used up, so five arguments give five
    // bracket pairs. The closing [] shows that an empty argument is passed on and not dropped.
    EXPECT_EQ(result.output, "[a b][$HOME][`true`; rm -rf x][*][]");
    EXPECT_TRUE(result.message.isEmpty());
}

TEST(ToolRunner, ReportsExitStatusErrorTextAndFailuresToStart)
{
    // An empty messagePart matches any message, so those rows say nothing about the text. The exit
    // code of the crashed row isn't compared.
    struct Case {
        const char* name;
        ToolRequest request;
        Outcome outcome;
        int exitCode;
        const char* messagePart;
    } cases[] = {
        {"success", request("/usr/bin/true"), Outcome::Finished, 0, ""},
        {"failure", request("false"), Outcome::Finished, 1, ""},
        {"status 3", request("sh", {"-c", "echo out; echo err >&2; exit 3"}), Outcome::Finished, 3, ""},
        {"killed by a signal", request("sh", {"-c", "kill -9 $$"}), Outcome::Crashed, -1, "stopped unexpectedly"},
        {"missing program", request("/nonexistent/tool"), Outcome::FailedToStart, -1, "could not be started"},
        {"unknown name", request("no-such-tool-anywhere"), Outcome::FailedToStart, -1, "was not found"},
        {"no program", request(""), Outcome::FailedToStart, -1, "No program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult result = runner.run(c.request);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome != Outcome::Crashed)
            EXPECT_EQ(result.exitCode, c.exitCode);
        // A tool that ran to its end with a status other than 0 is Finished and still not a
        // success; both conditions count.
        EXPECT_EQ(result.succeeded(), c.outcome == Outcome::Finished && c.exitCode == 0);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.messagePart))) << result.message.toStdString();
    }
    const ToolResult both = runner.run(request("sh", {"-c", "echo out; echo err >&2; exit 3"}));
    EXPECT_EQ(both.output, "out\n");
    EXPECT_EQ(both.error, "err\n");
}

TEST(ToolRunner, WorksInItsFolderWithInputAndEnvironment)
{
    QTemporaryDir folder;
    ToolRequest pwd = request("pwd");
    pwd.workingFolder = folder.path();
    // The temporary path may lead through a link while pwd prints the resolved folder, so the
    // expected side is resolved too. trimmed() drops pwd's newline.
    EXPECT_EQ(runner.run(pwd).output.trimmed(), QDir(folder.path()).canonicalPath().toUtf8());

    ToolRequest missing = pwd;
    missing.workingFolder = folder.path() + "/gone";
    const ToolResult refused = runner.run(missing);
    EXPECT_EQ(refused.outcome, Outcome::FailedToStart);
    EXPECT_TRUE(refused.message.contains("does not exist"));

    ToolRequest cat = request("cat");
    // cat writes while it still reads. A runner that wrote all input before reading output would
    // block against a full pipe, with cat blocked on the other one.
    cat.input = QByteArray(200000, 'x'); // more than a pipe holds at once
    EXPECT_EQ(runner.run(cat).output.size(), 200000);

    // Without input the tool sees the end of its input at once instead of waiting for us.
    EXPECT_TRUE(runner.run(request("cat")).succeeded());

    ToolRequest env = request("sh", {"-c", "printf %s \"$LC_ALL\""});
    env.environment.insert("LC_ALL", "C");
    EXPECT_EQ(runner.run(env).output, "C");
}

TEST(ToolRunner, AnswersGoInWhileItRunsAndOutputComesOutBeforeTheEnd)
{
    ToolRequest cat = request("cat");
    cat.input = "first\n";
    // Without this, cat would see the end of its input after the first line and exit before the
    // second could be written.
    cat.keepInputOpen = true;
    std::unique_ptr<ToolRun> tool = runner.start(cat);
    QSignalSpy outputs(tool.get(), &ToolRun::outputReceived);
    QSignalSpy finished(tool.get(), &ToolRun::finished);
    QTRY_COMPARE(tool->output(), QByteArray("first\n"));
    EXPECT_TRUE(tool->isRunning());
    tool->write("second\n");
    QTRY_COMPARE(tool->output(), QByteArray("first\nsecond\n"));
    // The second line was written after the first had come back, so the two can't have arrived in
    // one signal.
    EXPECT_GE(outputs.count(), 2);
    EXPECT_EQ(finished.count(), 0);
    tool->closeInput();
    QTRY_COMPARE(finished.count(), 1);
    EXPECT_TRUE(tool->result().succeeded());
    EXPECT_EQ(tool->result().output, "first\nsecond\n");
}

TEST(ToolRunner, ATimeLimitOrACancelStopsTheTool)
{
    ToolRequest slow = request("sleep", {"30"});
    slow.timeLimitMs = 150;
    QElapsedTimer clock;
    clock.start();
    const ToolResult timedOut = runner.run(slow);
    EXPECT_EQ(timedOut.outcome, Outcome::TimedOut);
    EXPECT_FALSE(timedOut.succeeded());
    EXPECT_TRUE(timedOut.message.contains("took longer than")) << timedOut.message.toStdString();
    // Far above the 150 ms limit to allow for a slow machine, and far below the 30 seconds the
    // tool would take by itself.
    EXPECT_LT(clock.elapsed(), 10000);

    std::unique_ptr<ToolRun> tool = runner.start(request("sleep", {"30"}));
    // The cancel comes from a timer, so it fires just because waitForFinished() keeps the event
    // loop going. With the run as context object, the timer is dropped if the run is destroyed
    // first.
    QTimer::singleShot(50, tool.get(), [&] { tool->cancel(); });
    const ToolResult cancelled = tool->waitForFinished();
    EXPECT_EQ(cancelled.outcome, Outcome::Cancelled);
    EXPECT_EQ(cancelled.exitCode, -1);

    // A tool that ignores the polite request is killed.
    std::unique_ptr<ToolRun> stubborn = runner.start(request("sh", {"-c", "trap '' TERM; echo ready; sleep 30"}));
    // Waiting for "ready" makes sure the trap is in place. Cancelled earlier, the shell could
    // still die of the polite signal and the forced kill would go untested.
    QTRY_COMPARE(stubborn->output(), QByteArray("ready\n"));
    stubborn->cancel();
    EXPECT_EQ(stubborn->waitForFinished().outcome, Outcome::Cancelled);
}

TEST(ToolRunner, TheEventLoopKeepsRunningWhileWaiting)
{
    int ticks = 0;
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] { ++ticks; });
    repaint.start(10);
    EXPECT_TRUE(runner.run(request("sleep", {"0.3"})).succeeded());
    // 300 ms at one tick per 10 ms allows about 30; 5 leaves room for a busy machine, while a
    // blocking wait would give none.
    EXPECT_GE(ticks, 5);
}

TEST(ToolRunner, AToolInheritsNoDescriptorOfOursNorAnotherToolsPipe)
{
    // A pipe opened without close-on-exec, half read, as a careless library would leave it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    char byte;
    // One of the two bytes stays in the pipe, to show later that starting tools didn't consume it.
    ASSERT_EQ(read(fds[0], &byte, 1), 1);

    // Another tool is running with its own pipes open in this process.
    ToolRequest first = request("cat");
    first.keepInputOpen = true;
    std::unique_ptr<ToolRun> running = runner.start(first);
    running->write("pending");

    // The second tool lists its own descriptors: only the three standard ones (and the listing's own).
    ToolRequest list = request("ls", {"/proc/self/fd"});
    ToolRequest holder = request("sleep", {"2"});
    // Started while the write end is open here, so an inherited copy of it would live in this
    // process for two seconds.
    std::unique_ptr<ToolRun> sleeper = runner.start(holder);
    const ToolResult listed = runner.run(list);
    QList<QByteArray> descriptors = listed.output.split('\n');
    // The text ends in a newline, so the split leaves an empty last piece, which toInt() would
    // turn into 0.
    descriptors.removeAll(QByteArray());
    EXPECT_LE(descriptors.size(), 4) << listed.output.toStdString();
    for (const QByteArray& fd : descriptors)
        EXPECT_LE(fd.toInt(), 3) << listed.output.toStdString();

    // Closing our write end gives the reader the end at once: the sleeping tool does not hold it.
    EXPECT_EQ(read(fds[0], &byte, 1), 1); // the unread byte
    close(fds[1]);
    pollfd watch{fds[0], POLLIN, 0};
    // The wait of one second is shorter than the sleeper's two. Had the sleeper inherited the
    // write end, poll() would time out and return 0; with the last writer gone it reports the
    // hang-up at once and the read below returns 0.
    ASSERT_EQ(poll(&watch, 1, 1000), 1);
    EXPECT_EQ(read(fds[0], &byte, 1), 0);
    close(fds[0]);
    sleeper->cancel();
    running->closeInput();
    EXPECT_EQ(running->waitForFinished().output, "pending");
}

TEST(ToolRunner, ARunDestroyedWhileTheToolRunsStopsIt)
{
    qint64 pid = 0;
    {
        // exec puts sleep in the shell's place under the same process id, so the number printed by
        // echo is that of the program to be stopped.
        std::unique_ptr<ToolRun> tool = runner.start(request("sh", {"-c", "echo $$; exec sleep 30"}));
        QTRY_VERIFY(tool->output().endsWith('\n'));
        pid = tool->output().trimmed().toLongLong();
        ASSERT_GT(pid, 0);
    }
    // Checked straight after the destructor. A killed process keeps its /proc entry until its
    // parent has collected it, so the destructor must do both.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
}

TEST(FakeToolRunner, RecordsCallsAndPlaysBackItsScript)
{
    ToolRunnerFake fake;
    FakeToolRunner::Answer progress;
    progress.program = "/sbin/tool";
    progress.arguments = QStringList{"--check", "disk"};
    // Three pieces, which have to arrive as three signals and add up to the whole output in the
    // result.
    progress.output = {"10%\n", "50%\n", "100%\n"};
    progress.error = "warning\n";
    progress.exitCode = 2;
    fake.runner->script(progress);
    // This short form names no arguments and so answers the call with "x" below. An answer serves
    // one call, which is why the next call of the same program finds none.
    fake.runner->script("/bin/other", "plain\n");

    ToolRequest call = request("/sbin/tool", {"--check", "disk"});
    call.workingFolder = "/tmp";
    std::unique_ptr<ToolRun> tool = ToolRunner::shared().start(call);
    QSignalSpy chunks(tool.get(), &ToolRun::outputReceived);
    const ToolResult result = tool->waitForFinished();
    ASSERT_EQ(chunks.count(), 3);
    EXPECT_EQ(chunks.at(1).at(0).toByteArray(), "50%\n");
    EXPECT_EQ(result.output, "10%\n50%\n100%\n");
    EXPECT_EQ(result.error, "warning\n");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_FALSE(result.succeeded());

    EXPECT_EQ(ToolRunner::shared().run(request("/bin/other", {"x"})).output, "plain\n");
    // Used up, and arguments that do not match find nothing.
    const ToolResult unanswered = ToolRunner::shared().run(request("/bin/other"));
    EXPECT_EQ(unanswered.outcome, Outcome::FailedToStart);
    EXPECT_TRUE(unanswered.message.contains("No scripted answer"));

    const QList<FakeToolRunner::Call> calls = fake.runner->calls();
    // The call without an answer is recorded as well, which makes three.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].request.arguments, QStringList({"--check", "disk"}));
    EXPECT_EQ(calls[0].request.workingFolder, "/tmp");
    EXPECT_EQ(fake.runner->unusedAnswers(), 0);
}

TEST(FakeToolRunner, TakesAnswersAndHonoursTimeLimitAndCancel)
{
    ToolRunnerFake fake;
    FakeToolRunner::Answer asks;
    asks.program = "pkexec";
    asks.output = {"password?\n"};
    asks.waitsForInputEnd = true;
    fake.runner->script(asks);

    ToolRequest call = request("pkexec", {"/usr/libexec/helper"});
    call.input = "hello\n";
    call.keepInputOpen = true;
    std::unique_ptr<ToolRun> tool = ToolRunner::shared().start(call);
    QTRY_COMPARE(tool->output(), QByteArray("password?\n"));
    // Gives the fake time to end too early; it may finish only after closeInput().
    QTest::qWait(20);
    EXPECT_TRUE(tool->isRunning());
    tool->write("answer\n");
    tool->closeInput();
    EXPECT_TRUE(tool->waitForFinished().succeeded());
    // The recorded input joins what the request brought at the start with what was written later.
    EXPECT_EQ(fake.runner->calls().at(0).input, "hello\nanswer\n");
    EXPECT_TRUE(fake.runner->calls().at(0).inputClosed);

    FakeToolRunner::Answer hangs;
    hangs.program = "hang";
    hangs.hangs = true;
    fake.runner->script(hangs);
    // Scripted twice because a call uses its answer up: one is for the time limit and one for the
    // cancel.
    fake.runner->script(hangs);
    ToolRequest limited = request("hang");
    limited.timeLimitMs = 30;
    EXPECT_EQ(ToolRunner::shared().run(limited).outcome, Outcome::TimedOut);
    std::unique_ptr<ToolRun> stuck = ToolRunner::shared().start(request("hang"));
    stuck->cancel();
    EXPECT_EQ(stuck->waitForFinished().outcome, Outcome::Cancelled);
}

} // namespace
