/*
 * Drives an about box through its life: built for a bundle identifier, filled by Init, shown by
 * ShowAboutBox, cleared by Dispose. The fixture's load writes and loads a throwaway bundle first,
 * then builds the box with nothing but the identifier that bundle declares. A fake workspace
 * stands in for the desktop, so opening a link leaves a recorded request to compare. The failure
 * test repeats that life with one piece missing at a time and checks both the status and the
 * cleanup.
 */
#include "CDocklingAboutBox.h"
#include "CDocklingUtils.h"
#include "IconRegistry.h"
#include "QtPrinters.h"
#include "TestBundles.h"
#include "Workspace.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using carbon::fourCC;

// The workspace's fake, installed while this lives.
struct FakeDesktop
{
    FakeDesktop()
    {
        auto made = std::make_unique<FakeWorkspace>();
        // Take the raw pointer before the move below, which leaves made empty.
        fake = made.get();
        Workspace::install(std::move(made));
    }
    ~FakeDesktop() { Workspace::install(nullptr); }
    FakeWorkspace* fake = nullptr;
};

// Written into the bundle's info and also handed to the box, so both must use this one constant.
const QString kIdentifier = "org.desksuite.test.about";

// Complete info with which Init succeeds. The signature ABOT is also the creator under which the
// tests look up the logo icon.
QVariantMap aboutInfo()
{
    return {{"CFBundleIdentifier", kIdentifier},
            {"CFBundleSignature", "ABOT"},
            {"CFBundleShortVersionString", "3.1"},
            {"CFBundleDonationString", "Donations welcome"},
            {"DocklingAboutURL", "https://example.org/about"}};
}

QStringList aboutResources()
{
    return {TestBundles::testDocklingResource("main.ui"), TestBundles::testDocklingResource("logo.icns")};
}

QPoint screenCentre()
{
    return QGuiApplication::primaryScreen()->geometry().center();
}

class CDocklingAboutBoxTest : public ::testing::Test
{
protected:
    void load(const QVariantMap& info = aboutInfo(), const QStringList& resources = aboutResources())
    {
        // The bundle is loaded before the box that refers to it by identifier is built.
        loaded = std::make_unique<TestBundles::Loaded>(TestBundles::writeBundle("About", info, resources));
        about = std::make_unique<CDocklingAboutBox>(kIdentifier);
    }
    // The box is disposed and destroyed while its bundle is still loaded. The null check covers a
    // test that has already released the box itself.
    void TearDown() override
    {
        if (about)
            about->Dispose();
        about.reset();
        loaded.reset();
    }
    // Gives null when the control is missing or is no QLabel. Callers dereference the result, so
    // call it once Init has succeeded.
    QLabel* label(const char* signature)
    {
        return qobject_cast<QLabel*>(CDocklingUtils::FindControl(about->Window(), carbon::fourCCFromText(signature), 1));
    }

    // Declared first, so destroyed last: the fake workspace outlives the box and the bundle.
    FakeDesktop desktop;
    std::unique_ptr<TestBundles::Loaded> loaded;
    std::unique_ptr<CDocklingAboutBox> about;
};

TEST_F(CDocklingAboutBoxTest, InitFillsTheCentredTextsAndKeepsTheWindowHidden)
{
    load();
    ASSERT_EQ(about->Init(), carbon::kNoErr);
    ASSERT_NE(about->Window(), nullptr);
    EXPECT_TRUE(about->Window()->isHidden());
    EXPECT_EQ(label("prod")->text(), "3.1");
    EXPECT_EQ(label("dona")->text(), "Donations welcome");
    EXPECT_EQ(label("prod")->alignment(), Qt::AlignHCenter | Qt::AlignVCenter) << "centred, vertical placement kept";
    EXPECT_EQ(label("dona")->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_NE(carbon::IconRegistry::find(fourCC("ABOT"), fourCC("logo")), nullptr);
}

TEST_F(CDocklingAboutBoxTest, ClosedAndShownAgainItIsCentredAgain)
{
    load();
    EXPECT_EQ(about->ShowAboutBox(), carbon::kMemFullErr) << "no window before Init";
    ASSERT_EQ(about->Init(), carbon::kNoErr);
    QWidget* window = about->Window();

    ASSERT_EQ(about->ShowAboutBox(), carbon::kNoErr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->frameGeometry().center(), screenCentre());

    // Moved off centre so that staying put and being centred give different positions, here and
    // after the close below.
    window->move(10, 10);
    ASSERT_EQ(about->ShowAboutBox(), carbon::kNoErr);
    EXPECT_EQ(window->pos(), QPoint(10, 10)) << "a visible window stays where it is";

    // The pointer is used again after this, which holds because closing hides the window without
    // deleting it.
    window->close(); // the close box
    EXPECT_TRUE(window->isHidden());
    EXPECT_NE(about->Window(), nullptr) << "closing only hides it";

    ASSERT_EQ(about->ShowAboutBox(), carbon::kNoErr);
    EXPECT_EQ(window->frameGeometry().center(), screenCentre());
}

TEST_F(CDocklingAboutBoxTest, LogoClickHidesTheWindowAndOpensTheAboutLink)
{
    load();
    ASSERT_EQ(about->Init(), carbon::kNoErr);
    about->ShowAboutBox();
    auto* logo = qobject_cast<QToolButton*>(CDocklingUtils::FindControl(about->Window(), fourCC("logo"), 1));
    ASSERT_NE(logo, nullptr);
    QTest::mouseClick(logo, Qt::LeftButton);
    EXPECT_TRUE(about->Window()->isHidden());
    // The whole list is compared, so a second request would fail the test too.
    const QList<FakeWorkspace::Request> expected{{"openURL", "https://example.org/about", QString()}};
    EXPECT_EQ(desktop.fake->requests, expected);
}

TEST_F(CDocklingAboutBoxTest, InitFailsAtTheFirstMissingPiece)
{
    const QString folder = TestBundles::newFolder();
    // Writes a copy of the interface file in which the named control is called "renamed", so a
    // search for it finds nothing. The file must still be called main.ui, hence a folder per
    // control, such as logo_1/main.ui. The target is flushed and closed when the lambda returns,
    // before the bundle is written from it.
    auto uiWithout = [&folder](const QString& control) {
        QFile source(TestBundles::testDocklingResource("main.ui"));
        source.open(QIODevice::ReadOnly);
        QByteArray text = source.readAll();
        text.replace(control.toUtf8(), "renamed");
        const QString dir = folder + "/" + control;
        QDir().mkpath(dir);
        QFile target(dir + "/main.ui");
        target.open(QIODevice::WriteOnly);
        target.write(text);
        return target.fileName();
    };
    auto without = [](const char* key) {
        QVariantMap info = aboutInfo();
        info.remove(key);
        return info;
    };
    const QString logoIcon = TestBundles::testDocklingResource("logo.icns");
    struct Case
    {
        const char* what;
        QVariantMap info;
        QStringList resources;
        carbon::Status status;
    };
    // Each row breaks one thing and leaves the rest whole, so the status can be traced to it. A
    // missing file or info key gives kFileNotFoundErr, a missing control kControlNotFoundErr.
    const Case cases[] = {
        {"no logo icon", aboutInfo(), {TestBundles::testDocklingResource("main.ui")}, carbon::kFileNotFoundErr},
        {"no interface file", aboutInfo(), {logoIcon}, carbon::kFileNotFoundErr},
        {"no logo control", aboutInfo(), {uiWithout("logo_1"), logoIcon}, carbon::kControlNotFoundErr},
        {"no version text control", aboutInfo(), {uiWithout("prod_1"), logoIcon}, carbon::kControlNotFoundErr},
        {"no version", without("CFBundleShortVersionString"), aboutResources(), carbon::kFileNotFoundErr},
        {"no donation text", without("CFBundleDonationString"), aboutResources(), carbon::kFileNotFoundErr},
    };
    for (const Case& c : cases) {
        load(c.info, c.resources);
        EXPECT_EQ(about->Init(), c.status) << c.what;
        // Dispose copes with whatever Init got to.
        about->Dispose();
        // Whatever step Init stopped at, neither a window nor a registered icon may remain, or the
        // next row would start with leftovers.
        EXPECT_EQ(about->Window(), nullptr);
        EXPECT_EQ(carbon::IconRegistry::find(fourCC("ABOT"), fourCC("logo")), nullptr) << c.what;
        // Released here because load builds the new bundle before its assignment drops the old
        // one; two bundles with the same identifier would otherwise be loaded together for a
        // moment.
        about.reset();
        loaded.reset();
    }
}

} // namespace
