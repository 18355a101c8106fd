#include "StartSettingsBatch.h"

#include "PropertyList.h"
#include "UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class StartSettingsBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("HOME", oldHome); }

    QVariantMap stored(const UserDefaults& defaults) const
    {
        return PropertyList::read(defaults.path()).value_or(QVariant()).toMap();
    }

    QTemporaryDir home;
    QByteArray oldHome;
};

} // namespace

// A new user's first start stores its settings without waiting for the disk before its window
// shows; they are on disk, all of them, once the window has been drawn.
TEST_F(StartSettingsBatchTest, TheStartsSettingsAreWrittenOnceTheFirstWindowIsDrawn)
{
    UserDefaults defaults(QStringLiteral("org.desksuite.StartTest"));
    StartSettingsBatch batch(defaults);
    defaults.setBool(QStringLiteral("Floating"), true);
    defaults.setInteger(QStringLiteral("Transparency"), 50);
    EXPECT_FALSE(QFile::exists(defaults.path()));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Floating")));

    QWidget window;
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batch.isHolding(); }, 5000));
    const QVariantMap onDisk = stored(defaults);
    EXPECT_EQ(onDisk.value(QStringLiteral("Floating")), QVariant(true));
    EXPECT_EQ(onDisk.value(QStringLiteral("Transparency")), QVariant(qint64(50)));

    // Later changes are written at once again.
    defaults.setInteger(QStringLiteral("Transparency"), 70);
    EXPECT_EQ(stored(defaults).value(QStringLiteral("Transparency")), QVariant(qint64(70)));
}

// A program that ends before drawing anything still keeps what it stored.
TEST_F(StartSettingsBatchTest, AStartEndedBeforeAnyWindowIsDrawnStillWritesItsSettings)
{
    UserDefaults defaults(QStringLiteral("org.desksuite.StartTest"));
    {
        StartSettingsBatch batch(defaults);
        defaults.setObject(QStringLiteral("mainwinPOS"), QStringLiteral("10 20 300 200"));
        QWidget hidden;
        QCoreApplication::processEvents();
        EXPECT_TRUE(batch.isHolding());
    }
    EXPECT_EQ(stored(defaults).value(QStringLiteral("mainwinPOS")), QVariant(QStringLiteral("10 20 300 200")));
}
