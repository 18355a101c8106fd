/*
 * Runs a real controller in a throwaway home while its external commands are answered in memory.
 * The home must be set before the controller is built, which SetUp takes care of. A test then
 * edits fields and calls the controller, each command passes through FakeSteps::run, and signal
 * handlers collect what the windows would show. The controller and the fake meet in the attach
 * registry, so a device made by a faked attach is one the controller can look up.
 */
#pragma once

#include "DiskwrightController.h"
#include "ImageRegistry.h"
#include "StepRunner.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Makes `home` the user's home for Diskwright's runs: HOME, a private runtime folder, and the
// Documents and tmp folders the controller uses.
inline void useAsDiskwrightHome(const QString& home)
{
    // The environment belongs to the whole process, so the value outlasts the test until the next
    // fixture sets its own home.
    qputenv("HOME", home.toLocal8Bit());
    QDir().mkpath(home + QStringLiteral("/run"));
    // The XDG rules want the runtime folder open to its owner only (mode 0700), which mkpath alone
    // does not ensure.
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/run")).toLocal8Bit());
    QDir().mkpath(home + QStringLiteral("/Documents"));
    QDir().mkpath(home + QStringLiteral("/tmp"));
}

// A stand-in for the step tools: it records every call and answers like diskimage would, keeping
// the attach registry real so the controller's device checks see what the tool would have made.
class FakeSteps : public StepRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        QString folder;
        // The folder part of the program is dropped, and a call without arguments keeps its
        // trailing space: sync gives "sync ".
        QString line() const { return QFileInfo(program).fileName() + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')); }
    };

    StepResult run(const QString& program, const QStringList& arguments, const QString& workingFolder) override
    {
        calls.append({program, arguments, workingFolder});
        // The hook runs after the call is recorded but before failing is consulted, so it can
        // still change the outcome of this step.
        if (onCall)
            onCall(calls.last());
        // The key matched against failing. "diskimage attach -nomount x" gives "attach -nomount",
        // so the two kinds of attach fail separately, while "eject -force" and plain eject share
        // the key "eject".
        const QString step = QFileInfo(program).fileName() == QLatin1String("diskimage")
            ? arguments.value(0) + (arguments.contains(QStringLiteral("-nomount")) ? QStringLiteral(" -nomount") : QString())
            : QFileInfo(program).fileName();
        StepResult result;
        result.started = true;
        result.exitCode = failing.contains(step) ? 1 : 0;
        // A failing step returns before the registry is touched: a failed eject leaves the image
        // attached and a failed attach adds no device.
        if (result.exitCode != 0) {
            result.error = failureError;
            return result;
        }
        ImageRegistry registry;
        if (step.startsWith(QLatin1String("attach"))) {
            Attachment attachment;
            attachment.image = arguments.last();
            // Only a plain attach mounts. The folder is Volumes/Fake whatever the volume is
            // called, and -nomount leaves the mount point empty.
            if (step == QLatin1String("attach")) {
                attachment.mountPoint = QDir::homePath() + QStringLiteral("/Volumes/Fake");
                QDir().mkpath(attachment.mountPoint);
            }
            // The entry is added even when deviceOutput replaces the printed text, so a test can
            // pair odd output with a real device.
            const int number = registry.add(attachment);
            result.output = deviceOutput.isEmpty() ? QStringLiteral("/dev/disk%1\n").arg(number).toLatin1() : deviceOutput;
        } else if (step == QLatin1String("eject")) {
            // An unknown device is ignored and the step still succeeds.
            if (std::optional<Attachment> a = registry.find(arguments.last())) {
                // QDir with an empty path means the current directory, so without this check
                // ejecting an unmounted image would delete the working folder.
                if (!a->mountPoint.isEmpty())
                    QDir(a->mountPoint).removeRecursively();
                registry.remove(a->number);
            }
        } else if (step == QLatin1String("convert")) {
            // Only text is returned; no image file is written, so tests that need one on disk
            // create it themselves.
            result.output = convertOutput;
        }
        return result;
    }

    QStringList lines() const
    {
        QStringList all;
        for (const Call& call : calls)
            all.append(call.line());
        return all;
    }

    QList<Call> calls;
    // Runs while a step "waits", as the event loop lets other requests in meanwhile.
    std::function<void(const Call&)> onCall;
    QSet<QString> failing;  // "create", "attach -nomount", "format", "eject", "attach", "convert", "verify", "rm", "gzip", "mv", "sync"
    QByteArray deviceOutput;
    QByteArray failureError;  // what a failing step says on its error stream
    QByteArray convertOutput = "File size: 524288 bytes\nSavings 75.0%\n";
};

// A controller over the fake tools in a fresh HOME, recording what its windows would show.
class EngineTest : public ::testing::Test
{
protected:
    struct Alert
    {
        DiskwrightController::AlertKind kind;
        QString title;
        QString message;
    };

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        useAsDiskwrightHome(home.path());
        makeController();
    }

    void makeController()
    {
        // The new controller is built before the old one is destroyed, so a test that imitates a
        // restart resets the pointer first. The records and the fake's settings carry over.
        controller = std::make_unique<DiskwrightController>(steps);
        DiskwrightController::Tools tools;
        tools.diskimage = QStringLiteral("/fake/diskimage");
        controller->setTools(tools);
        controller->setDelays(0, 0);
        controller->setTemporaryBase(home.path() + QStringLiteral("/tmp"));
        QObject::connect(controller.get(), &DiskwrightController::waitChanged, [this] {
            // Repeats of the same status in a row are stored once, and signals sent while the wait
            // sheet is hidden add nothing.
            if (controller->waitVisible() && (statuses.isEmpty() || statuses.last() != controller->waitInfo()))
                statuses.append(controller->waitInfo());
            if (controller->waitVisible()) {
                maxValue = std::max(maxValue, controller->waitValue());
                maximum = controller->waitMaximum();
            }
        });
        QObject::connect(controller.get(), &DiskwrightController::alertRequested,
                         [this](DiskwrightController::AlertKind kind, const QString& title, const QString& message, DiskwrightController::AlertWindow) {
                             alerts.append({kind, title, message});
                         });
        QObject::connect(controller.get(), &DiskwrightController::afterCreateAlertRequested, [this] { ++afterCreateAlerts; });
        QObject::connect(controller.get(), &DiskwrightController::forceSheetRequested, [this] { ++forceSheets; });
        QObject::connect(controller.get(), &DiskwrightController::pendingSheetRequested, [this] { ++pendingSheets; });
    }

    void fill(const QString& image, const QString& volume, const QString& size, const QString& format)
    {
        controller->editImageField(image);
        controller->editVolField(volume);
        controller->editSizeField(size);
        controller->formatAction(format);
    }

    // The three sheet and alert counters and the failing set are not reset here; a test that
    // reuses them does so itself.
    void clearRecords()
    {
        steps.calls.clear();
        statuses.clear();
        alerts.clear();
        maxValue = 0;
        maximum = 0;
    }

    QString path(const QString& name) const { return home.path() + QLatin1Char('/') + name; }

    // Members are destroyed in reverse order, so the controller goes first, then the steps it runs
    // on, and the folder last.
    QTemporaryDir home;
    FakeSteps steps;
    std::unique_ptr<DiskwrightController> controller;
    QStringList statuses;
    QList<Alert> alerts;
    double maxValue = 0;
    double maximum = 0;
    int afterCreateAlerts = 0;
    int forceSheets = 0;
    int pendingSheets = 0;
};

// The engine started, saving into ~/Documents, with nothing recorded yet.
class StartedEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(controller->start());
        controller->chooseLocation(path(QStringLiteral("Documents")));
        clearRecords();
    }
};
