/*
 * Checks opening an item as administrator, from choosing it to handing it to the helper through
 * pkexec. The fixture replaces the PATH with a folder of small scripts that record their arguments
 * and exit as told, so no real prompt appears. Most tests drive Ascender, or AscenderRun around
 * it, and look at the outcome, the alerts and the recorded arguments. The last one runs the real
 * helper program, with a fake xdg-open at its end.
 */
#include "Ascender.h"
#include "AscenderRun.h"
#include "LauncherTestFiles.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace LauncherTestFiles;

namespace {

// A PATH holding only fake programs: pkexec (and xdg-open for the helper) record the
// arguments they get, one per NUL-terminated record, and exit with the status set in a file.
class AscenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit());
        actions = bin.filePath("actions");
        QDir().mkpath(actions);
        helper = bin.filePath("helper");
        // The fake pkexec records its arguments without executing them, so this script stands in
        // as a path and is never run by it.
        writeBytes(helper, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override { qputenv("PATH", oldPath); }

    // Installs or replaces a program in the PATH folder. The error text ends up between single
    // quotes in the script, so it must not contain one; printf's %s keeps percent signs in it as
    // they are.
    void fake(const QString& name, int status = 0, const QByteArray& errorText = {})
    {
        const QString path = bin.filePath(name);
        QByteArray say;
        if (!errorText.isEmpty())
            say = "printf '%s' '" + errorText + "' >&2\n";
        // Written aside and renamed, so a reader never sees the file before its arguments are in it.
        const QByteArray args = bin.filePath(name + ".args").toLocal8Bit();
        // For the arguments h and p the record is "h", NUL, "p", NUL. mv is called by its full
        // path because the PATH holds nothing but the fakes, while printf is built into the shell.
        // Each run replaces the record of the one before.
        writeBytes(path, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + args + ".part\" && /bin/mv -f \"" + args + ".part\" \""
                             + args + "\"\n" + say + "exit " + QByteArray::number(status) + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Puts a stub under the policy's file name into the folder Ascender is given; without this
    // call the folder stays empty.
    void installAction() { writeBytes(actions + "/" + Ascender::kPolicyFile, "<policyconfig/>"); }
    // The arguments the fake got; nullopt when it never ran.
    std::optional<QStringList> argumentsOf(const QString& name)
    {
        QFile file(bin.filePath(name + ".args"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QStringList out;
        for (const QByteArray& part : file.readAll().split('\0'))
            out.append(QString::fromLocal8Bit(part));
        // Every record ends with a NUL, so splitting leaves an empty part after the last one: "h",
        // NUL, "p", NUL gives h, p and an empty string, which is dropped here.
        out.removeLast();
        return out;
    }
    QString item(const QString& name)
    {
        const QString path = bin.filePath(name);
        writeBytes(path, "x");
        return path;
    }

    QTemporaryDir bin;
    QByteArray oldPath;
    QString actions;
    QString helper;
};

} // namespace

TEST_F(AscenderTest, HandsThePathToTheHelperAsOneArgumentThroughPkexec)
{
    fake("pkexec", 0);
    installAction();
    // One file name full of characters a shell would act on: spaces, a semicolon, a substitution,
    // both quotes and backquotes. It must reach pkexec unchanged as the second argument, after the
    // helper's path.
    const QString path = item("a b; $(touch pwned) 'q\" `x`.txt");
    const Ascender ascender(helper, actions);
    const Ascender::Result result = ascender.openItemAtPathAsRoot(path);
    EXPECT_EQ(result.outcome, Ascender::Outcome::Opened);
    EXPECT_EQ(argumentsOf("pkexec"), (QStringList{helper, path}));
    EXPECT_FALSE(QFile::exists(bin.filePath("pwned")));
    EXPECT_FALSE(QFile::exists("pwned"));
}

TEST_F(AscenderTest, RunTellsTheUserOnlyWhatTheyMustKnow)
{
    installAction();
    const QString path = item("tool");
    struct Case
    {
        const char* what;
        bool pkexec;
        int status;
        bool chosen;
        int exitStatus;
        QString alertTitle; // empty: no alert
    };
    // A dismissed prompt, status 126, and a cancelled panel are the user's own choice: no alert
    // and exit status 0. Refusal, a failing helper and a missing pkexec each give one alert and
    // exit status 1.
    const Case cases[] = {
        {"opened", true, 0, true, 0, {}},
        {"prompt dismissed", true, 126, true, 0, {}},
        {"not authorised", true, 127, true, 1, "Not authorised"},
        {"the helper failed", true, 4, true, 1, "Could not open"},
        {"panel cancelled", true, 0, false, 0, {}},
        {"no pkexec", false, 0, true, 1, "Cannot open as administrator"},
    };
    for (const Case& c : cases) {
        // Removes the program and its record from the previous row; a stale record would make it
        // look as if pkexec had run.
        QFile::remove(bin.filePath("pkexec"));
        QFile::remove(bin.filePath("pkexec.args"));
        if (c.pkexec)
            fake("pkexec", c.status);
        QStringList alerts;
        AscenderRun run;
        // The return type is spelled out because one branch returns a path and the other nullopt,
        // from which the compiler could not deduce a common type.
        run.chooseItem = [&]() -> std::optional<QString> {
            if (c.chosen)
                return path;
            return std::nullopt;
        };
        run.alert = [&](const QString& title, const QString& message) { alerts.append(title + ": " + message); };
        EXPECT_EQ(run.run(Ascender(helper, actions)), c.exitStatus) << c.what;
        if (c.alertTitle.isEmpty())
            EXPECT_TRUE(alerts.isEmpty()) << c.what << ": " << alerts.join('|').toStdString();
        else
            EXPECT_TRUE(alerts.size() == 1 && alerts.first().startsWith(c.alertTitle + ": ")) << c.what;
        // A record must exist exactly when pkexec is there and an item was chosen, so a cancelled
        // panel may not get as far as the prompt.
        EXPECT_EQ(argumentsOf("pkexec").has_value(), c.pkexec && c.chosen) << c.what;
    }
}

// pkexec ends with 127 both when the user is refused and when no agent can ask for the password;
// its own words tell them apart and reach the user.
TEST_F(AscenderTest, NoAuthenticationAgentIsToldApartFromARefusal)
{
    installAction();
    const QString path = item("tool");
    struct Case
    {
        const char* what;
        QByteArray pkexecSays;
        Ascender::Outcome outcome;
        QString alertTitle;
        QString shown; // in the message
    };
    // All rows exit with 127, so the text on the error output alone decides. Without any text the
    // outcome falls back to a refusal, with a message of the launcher's own.
    const Case cases[] = {
        {"no agent", "Error executing command as another user: No authentication agent found.\n",
         Ascender::Outcome::NoAgent, "No authentication agent", "pkexec: Error executing command as another user: No authentication agent found."},
        {"refused", "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n",
         Ascender::Outcome::NotAuthorised, "Not authorised", "pkexec: Error executing command as another user: Not authorized"},
        {"silent refusal", "", Ascender::Outcome::NotAuthorised, "Not authorised", "You are not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake("pkexec", 127, c.pkexecSays);
        const Ascender ascender(helper, actions);
        const Ascender::Result result = ascender.openItemAtPathAsRoot(path);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_TRUE(result.message.contains(c.shown)) << result.message.toStdString();
        // The wording about not being allowed has to appear for a refusal and stay away when no
        // agent was found.
        EXPECT_EQ(result.message.contains("not allowed"), c.outcome == Ascender::Outcome::NotAuthorised);
        QStringList alerts;
        AscenderRun run;
        run.chooseItem = [&]() -> std::optional<QString> { return path; };
        run.alert = [&](const QString& title, const QString& message) { alerts.append(title + ": " + message); };
        // Runs the same case a second time through the user-facing path, which must turn the
        // result into one alert and exit status 1.
        EXPECT_EQ(run.run(ascender), 1);
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts.first().startsWith(c.alertTitle + ": ")) << alerts.first().toStdString();
    }
}

// installAction() is left out on purpose here, while pkexec is present, so the missing policy file
// is the one thing that can stop the run.
TEST_F(AscenderTest, AMissingActionIsNamedWithTheCommandThatInstallsIt)
{
    fake("pkexec", 0);
    const Ascender ascender(helper, actions);
    const Ascender::Result result = ascender.openItemAtPathAsRoot(item("x"));
    EXPECT_EQ(result.outcome, Ascender::Outcome::Missing);
    EXPECT_TRUE(result.message.contains("cp ")) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(Ascender::kPolicyFile));
    EXPECT_FALSE(argumentsOf("pkexec")) << "nothing runs without the action";
}

TEST_F(AscenderTest, HelperRefusesAnythingButOneExistingAbsolutePath)
{
    fake("xdg-open", 0);
    const QString document = item("my file.txt");
    struct Case
    {
        const char* what;
        QStringList arguments;
        int status;
    };
    // Status 2 stands for arguments of the wrong number or form, 3 for a proper path with nothing
    // there.
    const Case cases[] = {
        {"no argument", {}, 2},
        {"two arguments", {document, document}, 2},
        {"a relative path", {"my file.txt"}, 2},
        {"an option", {"--help"}, 2},
        {"no such item", {bin.filePath("none")}, 3},
    };
    for (const Case& c : cases) {
        QProcess helperRun;
        // The relative name "my file.txt" does exist in this folder, so that row is refused for
        // being relative and not for being missing.
        helperRun.setWorkingDirectory(bin.path());
        // ASCENDER_HELPER is the path of the real helper, set by the build, unlike the fixture's
        // script. It inherits the changed PATH and so finds the fake xdg-open.
        helperRun.start(QStringLiteral(ASCENDER_HELPER), c.arguments);
        ASSERT_TRUE(helperRun.waitForFinished(10000)) << c.what;
        EXPECT_EQ(helperRun.exitCode(), c.status) << c.what;
        EXPECT_FALSE(helperRun.readAllStandardError().isEmpty()) << c.what;
    }
    EXPECT_FALSE(argumentsOf("xdg-open")) << "a refusal opens nothing";

    QProcess helperRun;
    helperRun.start(QStringLiteral(ASCENDER_HELPER), {document});
    ASSERT_TRUE(helperRun.waitForFinished(10000));
    EXPECT_EQ(helperRun.exitCode(), 0);
    // The helper may exit before xdg-open has written its record, so this polls up to 500 times 20
    // ms, about ten seconds. The fake renames the finished record into place, so the first one
    // seen is complete.
    for (int i = 0; i < 500 && !argumentsOf("xdg-open"); ++i)
        QThread::msleep(20); // started detached
    EXPECT_EQ(argumentsOf("xdg-open"), QStringList{document});
}
