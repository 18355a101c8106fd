// Mount Image on the real diskimage tool: the wait sheet shows the tool's own progress while it
// verifies and attaches, and its Cancel button stops the tool with nothing left attached.
#include "DiskwrightController.h"
#include "DiskwrightWindow.h"
#include "EngineFixture.h"
#include "ImageRegistry.h"
#include "ProcessStepRunner.h"
#include "Sheet.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the real controller, window and step runner in a temporary home. Alerts are collected in a
// list instead of being answered, so a test can tell whether a cancel raised one.
class MountCancel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        useAsDiskwrightHome(home.path());
        controller = std::make_unique<DiskwrightController>(runner);
        DiskwrightController::Tools tools;
        tools.diskimage = QStringLiteral(DISKIMAGE_TOOL);
        controller->setTools(tools);
        controller->setTemporaryBase(home.path() + QStringLiteral("/tmp"));
        // Connected before start(), so that an alert raised while starting is recorded too.
        QObject::connect(controller.get(), &DiskwrightController::alertRequested,
                         [this](DiskwrightController::AlertKind, const QString& title, const QString&, DiskwrightController::AlertWindow) {
                             alerts.append(title);
                         });
        window = std::make_unique<DiskwrightWindow>(*controller);
        ASSERT_TRUE(controller->start());
        window->show();
    }

    void TearDown() override
    {
        // Asks again after each sheet is ended, since another may be attached by then.
        while (QDialog* sheet = Sheet::attachedSheet(window.get()))
            Sheet::endSheet(sheet);
        // The window was built on a reference to the controller, so it has to go first.
        window.reset();
        controller.reset();
    }

    // A compressed image of 256 MB: long enough to verify that a click lands while it runs.
    QString bigImage()
    {
        const QString raw = home.path() + QStringLiteral("/big.img");
        QFile f(raw);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, '\0');
        for (int m = 0; m < 256; ++m) {
            // Byte i of block m is (i * 31 + m) % 251: block 0 begins 0, 31, 62 and block 1 begins
            // 1, 32, 63. The data repeats within a block and so compresses well, without being all
            // zeros.
            for (int i = 0; i < block.size(); ++i)
                block[i] = char((i * 31 + m) % 251);
            f.write(block);
        }
        f.close();
        QProcess convert;
        // The output name "big" is relative, so the working directory decides where the image
        // lands; the tool adds the .dmg ending.
        convert.setWorkingDirectory(home.path() + QStringLiteral("/Documents"));
        convert.start(QStringLiteral(DISKIMAGE_TOOL), {QStringLiteral("convert"), QStringLiteral("-format"), QStringLiteral("UDCO"), raw,
                                                       QStringLiteral("-o"), QStringLiteral("big")});
        EXPECT_TRUE(convert.waitForFinished(120000));
        EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
        return home.path() + QStringLiteral("/Documents/big.dmg");
    }

    // Members are destroyed in reverse order, so the folder and the runner outlast the controller
    // and window that use them.
    QTemporaryDir home;
    ProcessStepRunner runner;
    std::unique_ptr<DiskwrightController> controller;
    std::unique_ptr<DiskwrightWindow> window;
    QStringList alerts;
};

} // namespace

TEST_F(MountCancel, CancelStopsVerifyingOrAttachingAndLeavesNothingAttached)
{
    const QString image = bigImage();
    // Answers the file question at once with the image, so no dialog waits for input.
    window->setFileChooser([&](QWidget*, const QString&, const QString&, const QString&, const QString&) -> std::optional<QString> {
        return image;
    });
    struct Case { const char* status; };
    // One round for each step that can be cancelled. The second must get through verifying before
    // its status appears, so it also shows that a cancelled mount does not hinder the next.
    const Case cases[] = {{"Verifying image…"}, {"Mounting image…"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        alerts.clear();
        bool clicked = false;
        int barMaximum = 0;
        const QMetaObject::Connection watch = QObject::connect(controller.get(), &DiskwrightController::waitChanged, [&] {
            // The signal comes many times in a step. Only the first one with the wanted status and
            // a percentage of 0 or more leads to a click.
            if (clicked || controller->waitInfo() != QString::fromUtf8(c.status) || controller->waitPercent() < 0)
                return;
            clicked = true;
            // Clicked as the user would, once the sheet has shown the step's progress.
            QTimer::singleShot(0, [&] {
                barMaximum = window->waitBar()->maximum();
                EXPECT_TRUE(window->waitSheet()->isVisible());
                ASSERT_TRUE(window->waitCancel()->isVisible());
                QTest::mouseClick(window->waitCancel(), Qt::LeftButton);
            });
        });
        window->mountImageMenu()->trigger();
        // The slot refers to this round's local variables, so it must not outlive the round.
        QObject::disconnect(watch);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(barMaximum, 100) << "the bar shows the tool's percentage";
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(window->waitSheet()->isVisible());
        EXPECT_FALSE(window->waitCancel()->isVisible());
        EXPECT_TRUE(ImageRegistry().list().isEmpty());
        EXPECT_TRUE(controller->mountEnabled());
    }
}
