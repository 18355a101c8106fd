/*
 * Checks how a plugin bundle's principal class is accepted or refused. A bundle is opened by path,
 * then asked for its principal class conforming to a protocol, and a refusal gives null with a
 * reason in the error text. The tests use prebuilt bundles, each broken in one way, a sound one,
 * and one put together on the spot with a damaged Info.plist.
 */
#include "Bundle.h"
#include "PluginLoader.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kPlugins = QStringLiteral(BROKEN_PLUGINS_DIR);

QString pluginBundle(const QString& name)
{
    return kPlugins + QLatin1Char('/') + name + QStringLiteral(".plugin");
}

// Each bundle trips one check; the refusal names the bundle and says what is wrong.
TEST(PluginClassTable, EachBrokenBundleIsRefusedWithItsReason)
{
    struct Case
    {
        const char* bundle;
        const char* reason;
    };
    const Case cases[] = {
        {"PluginWRONGABI", "class table version 2, expected 1"},
        {"PluginNOREGISTRATION", "does not export SuitePluginClassTable"},
        {"PluginMISSINGCLASS", "the principal class BrokenPrincipal is not in its class table"},
        {"PluginNOTCONFORMING", "the principal class BrokenPrincipal does not adopt Checked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        const std::shared_ptr<Bundle> bundle = Bundle::open(pluginBundle(c.bundle));
        // Opening succeeds even for these bundles; the refusal comes only when the principal class
        // is asked for.
        ASSERT_TRUE(bundle);
        QString error;
        EXPECT_EQ(bundle->principalClassConformingTo(QStringLiteral("Checked"), &error), nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_TRUE(error.contains(c.bundle)) << error.toStdString();
        // Whether a refused bundle stays loaded is left open here, but the lookup by identifier
        // and isLoaded() must give the same answer.
        EXPECT_EQ(Bundle::loadedBundleWithIdentifier(bundle->identifier()) != nullptr, bundle->isLoaded());
    }
}

TEST(PluginClassTable, TheSoundBundleIsAcceptedAndCountsAsLoaded)
{
    const std::shared_ptr<Bundle> bundle = Bundle::open(pluginBundle("PluginSOUND"));
    ASSERT_TRUE(bundle);
    QString error;
    const PluginClass* principal = bundle->principalClassConformingTo(QStringLiteral("Checked"), &error);
    ASSERT_NE(principal, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(principal->name(), "BrokenPrincipal");
    // The caller owns the new object.
    std::unique_ptr<QObject> object(principal->instantiate());
    EXPECT_TRUE(object);
    EXPECT_EQ(Bundle::loadedBundleWithIdentifier("org.desksuite.test.PluginSOUND"), bundle);
}

TEST(PluginClassTable, AnUnreadableInfoPlistIsRefusedBeforeAnyCodeLoads)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Unreadable.plugin";
    ASSERT_TRUE(QDir().mkpath(path + "/Contents/Linux"));
    // The code is that of the sound bundle, so the property list is the only reason left for a
    // refusal.
    ASSERT_TRUE(QFile::copy(pluginBundle("PluginSOUND") + "/Contents/Linux/PluginSOUND", path + "/Contents/Linux/PluginSOUND"));
    QFile info(path + "/Contents/Info.plist");
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    // The text stops after a key, with both the dict and the plist still open.
    info.write("<?xml version=\"1.0\"?><plist><dict><key>CFBundleExecutable</key>");
    info.close();

    QString openError;
    EXPECT_EQ(Bundle::open(path, &openError), nullptr);
    EXPECT_TRUE(openError.startsWith(path + "/Contents/Info.plist")) << openError.toStdString();

    // Unlike open(), bundleWithPath() gives a bundle here, and the same error then has to come
    // from the request for the class.
    const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(path);
    ASSERT_TRUE(bundle);
    QString error;
    EXPECT_EQ(bundle->principalClassConformingTo(QStringLiteral("Checked"), &error), nullptr);
    EXPECT_EQ(error, openError);
    EXPECT_FALSE(bundle->isLoaded());
}

} // namespace
