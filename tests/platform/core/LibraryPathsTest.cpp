/*
 * Checks that the library folders and tilde expansion follow the HOME environment variable as it
 * stands at the time of the call. Each test first takes a home from TestEnvironment and compares
 * the results with paths joined from it.
 */
#include "LibraryPaths.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryPathsTest, FoldersFollowHomeAtEveryCall)
{
    for (int round = 0; round < 2; ++round) {
        const QString home = TestEnvironment::freshHome();
        EXPECT_EQ(LibraryPaths::library(), home + "/Library");
        EXPECT_EQ(LibraryPaths::preferences(), home + "/Library/Preferences");
        EXPECT_EQ(LibraryPaths::applicationSupport("Tallyo"), home + "/Library/Application Support/Tallyo");
    }
}

TEST(LibraryPathsTest, HomeIsCleanedBeforeJoining)
{
    const QString home = TestEnvironment::freshHome();
    qputenv("HOME", (home + "/").toLocal8Bit());
    EXPECT_EQ(LibraryPaths::library(), home + "/Library");
    EXPECT_EQ(LibraryPaths::expandTilde("~/x"), home + "/x");

    // The root keeps its slash even when cleaned, so joining must not double it into "//Library"
    // or "//x".
    qputenv("HOME", "/");
    EXPECT_EQ(LibraryPaths::library(), "/Library");
    EXPECT_EQ(LibraryPaths::expandTilde("~/x"), "/x");
    EXPECT_EQ(LibraryPaths::expandTilde("~"), "/");
    // Moves HOME away from "/" so that later tests in the process do not start there.
    TestEnvironment::freshHome();
}

TEST(LibraryPathsTest, ExpandTilde)
{
    const QString home = TestEnvironment::freshHome();
    // A tilde counts only when it is the whole text or a slash follows it at the start.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"~", home},
        {"~/", home + "/"},
        {"~/Library/Application Support/Tallyo", home + "/Library/Application Support/Tallyo"},
        {"~other/x", "~other/x"},
        {"/abs/~/x", "/abs/~/x"},
        {"rel/~", "rel/~"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryPaths::expandTilde(c.in), c.out) << c.in.toStdString();
}

} // namespace
