#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct ProbeRun {
    int exitCode = -1;
    QByteArray output;
};

ProbeRun probe(const QStringList& arguments)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(FONT_LOADER_PROBE), arguments);
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit)
        return {};
    return {child.exitCode(), child.readAllStandardOutput()};
}

} // namespace

// The loader's thread sets up Qt's fonts while the program starts; what the main thread then gets
// (families and widths of the fonts a window asks for) is what it would have got on its own.
TEST(FontConfigurationLoaderTest, TheMainThreadGetsTheFontsItWouldHaveFoundAlone)
{
    const ProbeRun alone = probe({});
    ASSERT_EQ(alone.exitCode, 0);
    ASSERT_EQ(alone.output.count('\n'), 6) << alone.output.toStdString();
    for (int i = 0; i < 3; ++i) {
        const ProbeRun loaded = probe({QStringLiteral("--loader")});
        ASSERT_EQ(loaded.exitCode, 0);
        EXPECT_EQ(loaded.output, alone.output);
    }
}

// A program may end right after its application object is made, as a second start does: the
// loader's thread is still filling Qt's font database then, and must be done before Qt tears it down.
TEST(FontConfigurationLoaderTest, AProgramEndingAtOnceEndsCleanly)
{
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(probe({QStringLiteral("--loader"), QStringLiteral("--ends-at-once")}).exitCode, 0) << "run " << i;
}
