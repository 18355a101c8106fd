/*
 * Checks how a statement whose word names a text file in the script library runs that file as a
 * sub-script. Each test starts with a fresh home and an empty library, writes the files it needs,
 * runs a calling script and inspects the shared fake host and the caller's final state. The cases
 * cover operands passed in, variables and mode kept apart, which words may select a file, the
 * nesting limit, stopping, and files that appear during a run.
 */
#include "LibraryPaths.h"
#include "ScriptFakeHost.h"
#include "ScriptRun.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A fresh HOME whose script library holds the files a test writes.
class SubScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = TestEnvironment::freshHome();
        folder = LibraryPaths::applicationSupport("Tallyo");
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    static void write(const QString& path, const QString& text)
    {
        // The file is closed when it goes out of scope, so the text is on disk before a script
        // looks for it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    void library(const QString& name, const QString& text) { write(folder + "/" + name + ".txt", text); }

    // Copies the state out because the ScriptRun ends with this call. The host lives on, so output
    // and counts add up over several runs in one test.
    ScriptRun::Status run(const QString& text)
    {
        ScriptRun script(host, text);
        const ScriptRun::Status status = script.run();
        state = script.state();
        return status;
    }

    QString home;
    QString folder;
    ScriptFakeHost host;
    ScriptState state;
};

TEST_F(SubScripts, UnknownWordWithoutFileIsUnrecognized)
{
    run(":foo(1)");
    EXPECT_EQ(host.output, "Unrecognized command.");
}

TEST_F(SubScripts, FileRunsWithTheStatementsOperands)
{
    // foo sets its own var[0] to 2 + 3 and shows 5; the caller's var[0] is untouched and shows 0,
    // hence "50".
    library("foo", ":set(val,arg[0]):add(var[0],arg[1],arg[2]):display(var[0])");
    EXPECT_EQ(run(":foo(1,2,3):display(var[0])"), ScriptRun::Status::finished);
    EXPECT_EQ(host.value, 1);
    EXPECT_EQ(host.output, "50"); // the sub-script's variables are its own
    EXPECT_EQ(host.newEntries, 1);
}

TEST_F(SubScripts, FileReplacesAWordEvenInsideASkippedBranch)
{
    // The file takes precedence over the built-in word, and it runs even where the if has switched
    // statements off, so "sub" appears twice.
    library("add", ":display(\"sub\")");
    run(":add(val,1,2):if(1,equal,0):add(val,1,2):endif;");
    EXPECT_EQ(host.value, 0);
    EXPECT_EQ(host.output, "subsub");
}

TEST_F(SubScripts, ArgumentsReadAndWriteTheCallersOperands)
{
    // arg[0] stands for the caller's var[4]: it shows 3, is doubled to 6 in place, and is then
    // copied to list[0]. The caller shows 6, hence "36".
    library("double", ":display(arg[0]):mult(arg[0],arg[0],2):set(arg[1],arg[0])");
    run(":set(var[4],3):double(var[4],list[0]):display(var[4])");
    EXPECT_EQ(host.output, "36");
    EXPECT_EQ(state.vars[4], 6);
    EXPECT_EQ(host.list, std::vector<double>({6}));
}

// Words of the language ignore case; a file name is spelled as the statement writes it.
TEST_F(SubScripts, ArgIgnoresCaseButTheFileNameDoesNot)
{
    library("Twice", ":MULT(ARG[0],Arg[0],2)");
    run(":set(var[2],4):Twice(var[2]):TWICE(var[2])");
    // Only the first call finds the file; had TWICE matched as well, the result would be 16.
    EXPECT_EQ(state.vars[2], 8);
    EXPECT_EQ(host.output, "Unrecognized command.");
}

TEST_F(SubScripts, MissingArgumentsReadZeroAndTakeNothing)
{
    // The one operand passed is arg[0]; arg[1] and arg[7] do not exist, so the caller's 9 must
    // survive.
    library("args", ":set(var[0],arg[1]):set(arg[1],5):set(arg[7],5):display(var[0])");
    run(":set(var[1],9):args(var[1])");
    EXPECT_EQ(host.output, "0");
    EXPECT_EQ(state.vars[1], 9);
}

TEST_F(SubScripts, ModeComesFromTheCallerAndStaysInside)
{
    library("show", ":display(arg[0]):mode(bin):display(arg[0])");
    run(":set(var[0],10):mode(hex):show(var[0]):display(var[0])");
    // The sub-script starts in the caller's hex and shows A, then 1010 in its own bin; back in the
    // caller, 10 is A again.
    EXPECT_EQ(host.output, "A1010A");
}

TEST_F(SubScripts, LoopsInsideASubScriptGoBackInItsOwnText)
{
    library("three", ":loop(3):increment(arg[0]):endloop;");
    run(":loop(2):three(var[0]):endloop;");
    EXPECT_EQ(state.vars[0], 6);
}

TEST_F(SubScripts, EmptyFileRunsNothing)
{
    library("nothing", "");
    run(":nothing(1):set(val,2)");
    EXPECT_EQ(host.output, "");
    EXPECT_EQ(host.value, 2);
}

// A word names a file only as a plain name inside the library; every other word is looked up
// among the words, even when the file it points at exists.
TEST_F(SubScripts, WordsThatAreNotPlainNamesNeverSelectAFile)
{
    const QString escaped = ":display(\"escaped\")";
    // Every file below really exists, so a refusal comes from the word's form or the link's
    // target, not from a missing file.
    write(folder + "/../x.txt", escaped);
    write(folder + "/.hidden.txt", escaped);
    ASSERT_TRUE(QDir().mkpath(home + "/elsewhere"));
    write(home + "/elsewhere/evil.txt", escaped);
    ASSERT_TRUE(QFile::link(home + "/elsewhere/evil.txt", folder + "/link.txt"));
    ASSERT_TRUE(QDir().mkpath(folder + "/dir.txt"));
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    write(folder + "/sub/inner.txt", escaped);

    for (const QString& word : {QString("../x"), QString(".hidden"), home + "/elsewhere/evil", QString("/etc/passwd"),
                                QString("link"), QString("dir"), QString("sub/inner")}) {
        host.output.clear();
        run(":" + word + "(1)");
        EXPECT_EQ(host.output, "Unrecognized command.") << word.toStdString();
    }
    // The counterpart: the same text under a plain name does run.
    library("plain", escaped);
    host.output.clear();
    run(":plain(1)");
    EXPECT_EQ(host.output, "escaped");
}

TEST_F(SubScripts, LinkToAFileInsideTheLibraryIsAllowed)
{
    library("real", ":set(val,4)");
    ASSERT_TRUE(QFile::link(folder + "/real.txt", folder + "/alias.txt"));
    run(":alias;");
    EXPECT_EQ(host.value, 4);
}

TEST_F(SubScripts, NestingBeyondTheLimitEndsTheRunWithAMessage)
{
    // Each level adds 1 to val before calling itself, so val ends as the number of levels run.
    // "unwound" must not appear, because no level continues after the limit is hit.
    library("rec", ":increment(val):rec;:display(\"unwound\")");
    EXPECT_EQ(run(":rec;:set(var[0],1)"), ScriptRun::Status::tooDeep);
    EXPECT_EQ(host.value, ScriptRun::maxSubScriptDepth);
    EXPECT_GE(ScriptRun::maxSubScriptDepth, 64);
    EXPECT_EQ(host.output, "\rSub-script \"rec\" not run: sub-scripts nest at most 64 deep. Script stopped.\r");
    EXPECT_EQ(state.vars[0], 0);
    EXPECT_EQ(host.newEntries, 1);
}

TEST_F(SubScripts, MutualRecursionIsCaughtToo)
{
    library("ping", ":pong;");
    library("pong", ":ping;");
    EXPECT_EQ(run(":ping;"), ScriptRun::Status::tooDeep);
    EXPECT_TRUE(host.output.contains("64 deep")) << host.output.toStdString();
}

TEST_F(SubScripts, StopInsideASubScriptEndsTheWholeRun)
{
    library("forever", ":loop(1,equal,1):increment(var[0]):endloop;");
    ScriptRun script(host, ":forever;:set(val,9)");
    EXPECT_EQ(script.step(500), ScriptRun::Status::running);
    script.stop();
    EXPECT_EQ(script.status(), ScriptRun::Status::stopped);
    // Neither the sub-script nor the caller's set(val,9) goes on after the stop.
    EXPECT_EQ(host.value, 0);
    EXPECT_EQ(host.output, "\rScript stopped.\r");
}

// A run lists the library now and then; the word follows the listing, also in a loop that runs
// many statements a slice.
TEST_F(SubScripts, AFileAddedDuringARunTakesTheWordFromTheNextListing)
{
    ScriptRun script(host, ":loop(var[0],less,1):bump(var[0]):increment(var[1]):endloop;");
    ASSERT_EQ(script.step(300), ScriptRun::Status::running);
    // The loop statement runs once and a pass takes three more, so statement 300 is the hundredth
    // increment.
    EXPECT_EQ(script.state().vars[1], 100);
    EXPECT_EQ(host.output, QString("Unrecognized command.").repeated(100));

    library("bump", ":set(arg[0],1)");
    // Has to outlast the interval between two listings, or the run would still go by the old one.
    QThread::msleep(600);
    EXPECT_EQ(script.step(300), ScriptRun::Status::finished);
    EXPECT_EQ(script.state().vars[0], 1);
    // bump now sets var[0] to 1, the increment of that pass still runs, and endloop then finds the
    // condition false.
    EXPECT_EQ(script.state().vars[1], 101);
    EXPECT_EQ(host.output, QString("Unrecognized command.").repeated(100));
}

} // namespace
