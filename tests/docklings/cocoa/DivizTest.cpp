/*
 * Runs a volume dockling through DocklingGlue against a PulseServer and an AudioService, and
 * checks that each menu entry sets the output and moves the mark. A choice enters as a command
 * number, and its effect is read from the audio service, from the dockling and from a new menu
 * description. SetUp has to have the server running before it creates the service, and the
 * dockling before it can be given that service.
 */
#include "AudioService.h"
#include "CocoaTestSupport.h"
#include "DockServer.h"
#include "DocklingGlue.h"
#include "Diviz.h"
#include "PulseServer.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace CocoaTestSupport;

namespace {

const QString kBundle = QStringLiteral(SUITE_PRODUCTS_DIR "/Diviz.dockling");
const PluginClassEntry kEntries[] = {{"Diviz", nullptr, []() -> QObject* { return new Diviz; }}};
const PluginClassTable kTable = {kPluginAbiVersion, 1, kEntries};

class DivizTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::freshHome();
        ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
        audio = std::make_unique<AudioService>();
        ASSERT_TRUE(audio->isAvailable());
        tile = DockServer::instance().createTile();
        // At this version the older build used here shows no warning window.
        UserDefaults::global().setInteger("SuiteSystemVersion", 0x1002);
        ASSERT_EQ(glue.init(tile, QUrl::fromLocalFile(kBundle).toEncoded().constData()), 0);
        diviz = static_cast<Diviz*>(glue.dockling());
        diviz->setAudio(audio.get());
    }
    void TearDown() override
    {
        // The dockling ends while the audio service and the tile it uses still exist.
        glue.terminate();
        DockServer::instance().destroyTile(tile);
    }
    QStringList titles()
    {
        QStringList result;
        for (const QVariant& entry : glue.menuDescription())
            result.append(entry.toMap().value("name").toString());
        return result;
    }
    QStringList marked()
    {
        // A mark of 2 is the on state; a missing key converts to 0 and is skipped.
        QStringList result;
        for (const QVariant& entry : glue.menuDescription())
            if (entry.toMap().value("mark").toInt() == 2)
                result.append(entry.toMap().value("name").toString());
        return result;
    }

    // Members are destroyed in reverse order, so the glue goes before the audio service, and the
    // service before the server.
    PulseServer server;
    std::unique_ptr<AudioService> audio;
    DocklingGlue glue{DocklingGlue::Build::Older, &kTable};
    Diviz* diviz = nullptr;
    int32_t tile = 0;
};

TEST_F(DivizTest, AFreshDocklingShowsSevenStepsAndMarksNone)
{
    EXPECT_EQ(titles(), (QStringList{"0", "1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(marked().isEmpty());
    // Its tile shows its picture.
    const QImage* surface = DockServer::instance().tileSurface(tile);
    ASSERT_TRUE(surface);
    EXPECT_GT(qAlpha(surface->pixel(64, 64)), 200);
    EXPECT_EQ(qAlpha(surface->pixel(1, 1)), 0);
}

struct StepCase
{
    int command;
    bool muted;
    double volume;
    const char* marked;
};

TEST_F(DivizTest, EachStepSetsTheOutputAndMutesOnlyAtZero)
{
    // Command n selects step n - 1 and volume (n - 1) / 6: command 4 is step 3 and 0.5. Going back
    // to 0 between louder steps shows that leaving it lifts the mute again.
    const std::vector<StepCase> cases = {
        {1, true, 0.0, "0"},
        {4, false, 0.5, "3"},
        {1, true, 0.0, "0"},
        {5, false, 4 / 6.0, "4"},
        {7, false, 1.0, "6"},
        {2, false, 1 / 6.0, "1"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.marked);
        // Called for its effect, not its result: command numbers refer to the last description
        // handed out.
        titles();
        glue.doMenuCommand(c.command);
        EXPECT_EQ(audio->isMuted(), c.muted);
        EXPECT_NEAR(audio->volume(), c.volume, 1e-4);
        EXPECT_EQ(diviz->isMute(), c.muted);
        EXPECT_EQ(marked(), QStringList{c.marked});
    }
}

} // namespace
