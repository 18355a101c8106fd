#include "CDocklingInternet.h"
#include "FakeUrlLauncher.h"

#include <gtest/gtest.h>

namespace {

TEST(CDocklingInternet, OpenURLLaunchesAtMost1023Bytes)
{
    FakeUrlLauncher launcher;
    CDocklingInternet internet("org.desksuite.test.internet");
    const QString base = "https://example.org/";
    struct Case
    {
        QString url;
        QByteArray expected;
    };
    const QString long1023 = base + QString(1023 - base.size(), 'a');
    const Case cases[] = {
        {base, base.toUtf8()},
        {long1023, long1023.toUtf8()},
        {long1023 + "b", long1023.toUtf8()},
        {long1023 + QString(2000, 'c'), long1023.toUtf8()},
        // Bytes, not characters, count.
        {base + QString(600, QChar(0x00E9)), (base + QString(600, QChar(0x00E9))).toUtf8().left(1023)},
    };
    for (const Case& c : cases) {
        launcher.launched.clear();
        EXPECT_EQ(internet.OpenURL(c.url), carbon::kNoErr);
        ASSERT_EQ(launcher.launched.size(), 1);
        EXPECT_EQ(launcher.launched[0].size(), c.expected.size());
        EXPECT_EQ(launcher.launched[0], c.expected);
    }
}

TEST(CDocklingInternet, WithoutALauncherOnlyOpenURLFails)
{
    carbon::UrlLauncher::install(nullptr);
    CDocklingInternet internet("org.desksuite.test.internet");
    carbon::UrlLauncher::restoreDefault();
    EXPECT_EQ(internet.OpenURL("https://example.org/"), carbon::kNoInternetConfigErr);
}

TEST(CDocklingInternet, AnAddressNobodyTakesIsReported)
{
    FakeUrlLauncher launcher;
    launcher.accept = false;
    CDocklingInternet internet("org.desksuite.test.internet");
    EXPECT_EQ(internet.OpenURL("nothing:here"), carbon::kUrlNotLaunchedErr);
}

} // namespace
