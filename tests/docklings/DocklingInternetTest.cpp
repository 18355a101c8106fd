/*
 * Checks which addresses CDocklingInternet passes on and in what form. A fake workspace records
 * the requests it gets, so a test can compare both the returned status and what was handed over.
 * The fixture installs the fake before a test and takes it out afterwards.
 */
#include "CDocklingInternet.h"
#include "QtPrinters.h"
#include "Workspace.h"

#include <gtest/gtest.h>

namespace {

// The workspace's fake, installed for the test's lifetime.
class InternetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto fake = std::make_unique<FakeWorkspace>();
        // Ownership moves to Workspace on the next line, so the raw pointer has to be taken first.
        workspace = fake.get();
        Workspace::install(std::move(fake));
    }
    void TearDown() override { Workspace::install(nullptr); }
    FakeWorkspace* workspace = nullptr;
};

TEST_F(InternetTest, OpenURLHandsOverAtMost1023BytesAndNeverPartOfACharacter)
{
    CDocklingInternet internet("org.desksuite.test.internet");
    const QString base = "https://example.org/";
    struct Case
    {
        QString url;
        QByteArray expected;
    };
    // The base is 20 bytes, so 1003 letters bring it to exactly the limit. With two-byte
    // characters 20 + 2 * 501 gives 1022, and one more would need 1024.
    const QString long1023 = base + QString(1023 - base.size(), 'a');
    const Case cases[] = {
        {base, base.toUtf8()},
        {long1023, long1023.toUtf8()},
        {long1023 + "b", long1023.toUtf8()},
        {long1023 + QString(2000, 'c'), long1023.toUtf8()},
        // Bytes count, not characters; the two-byte character at byte 1022 does not fit.
        {base + QString(600, QChar(0x00E9)), (base + QString(600, QChar(0x00E9))).toUtf8().left(1022)},
    };
    for (const Case& c : cases) {
        workspace->requests.clear();
        EXPECT_EQ(internet.OpenURL(c.url), carbon::kNoErr);
        ASSERT_EQ(workspace->requests.size(), 1);
        EXPECT_EQ(workspace->requests[0].kind, "openURL");
        EXPECT_EQ(workspace->requests[0].path.toUtf8(), c.expected);
    }
}

// Docklings open only the schemes the rest of the suite opens.
TEST_F(InternetTest, OnlyAllowedSchemesAreOpened)
{
    CDocklingInternet internet("org.desksuite.test.internet");
    for (const char* refused : {"nothing:here", "javascript:alert(1)", "smb://host/share", "-e https://x", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(internet.OpenURL(refused), carbon::kUrlNotLaunchedErr);
    }
    // Refused addresses are stopped before the workspace hears of them.
    EXPECT_TRUE(workspace->requests.isEmpty());
    // The upper-case scheme passes too, so schemes are matched without regard to case.
    for (const char* allowed : {"mailto:someone@example.org", "HTTP://example.org", "ftp://example.org/f"})
        EXPECT_EQ(internet.OpenURL(allowed), carbon::kNoErr) << allowed;
    EXPECT_EQ(workspace->requests.size(), 3);
}

TEST_F(InternetTest, AnAddressNobodyTakesIsReported)
{
    workspace->succeed = false;
    CDocklingInternet internet("org.desksuite.test.internet");
    // Unlike a refused scheme, this request reaches the workspace and fails there, with the same
    // error.
    EXPECT_EQ(internet.OpenURL("https://example.org/"), carbon::kUrlNotLaunchedErr);
    ASSERT_EQ(workspace->requests.size(), 1);
}

} // namespace
