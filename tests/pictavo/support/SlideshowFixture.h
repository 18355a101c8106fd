#pragma once

#include "PictavoController.h"
#include "SlideshowTimer.h"

#include <QTest>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// Lets the pictures being decoded arrive, as the event loop does between two key presses.
inline bool settled(const PictavoController& controller)
{
    return QTest::qWaitFor([&] { return !controller.isDecoding(); }, 10000);
}

// A repeating timer on a clock the test moves by hand.
class FakeSlideshowTimer final : public SlideshowTimer
{
public:
    void startRepeating(double seconds, std::function<void()> fire) override
    {
        period = seconds;
        sinceFire = 0;
        active = true;
        this->fire = std::move(fire);
        ++starts;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    // Moves the clock on; the timer fires once per full period passed.
    void advance(double seconds)
    {
        while (active && seconds > 0) {
            const double step = std::min(seconds, period - sinceFire);
            sinceFire += step;
            seconds -= step;
            if (sinceFire >= period) {
                sinceFire = 0;
                fire();
            }
        }
    }

    double period = 0;
    double sinceFire = 0;
    bool active = false;
    int starts = 0;
    std::function<void()> fire;
};

// Writes files for a show into a temporary folder.
class SlideshowFolder
{
public:
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.path() + "/" + relative; }

    // An image of one colour, in the format its extension names.
    QString image(const QString& relative, QColor colour, QSize size = QSize(64, 48)) const
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        const QString target = file(relative);
        QDir().mkpath(QFileInfo(target).path());
        if (!picture.save(target, QFileInfo(relative).suffix().toLower() == "jpg" ? "JPG" : nullptr))
            qFatal("could not write %s", qPrintable(target));
        return target;
    }

    QString bytes(const QString& relative, const QByteArray& content) const
    {
        const QString target = file(relative);
        QDir().mkpath(QFileInfo(target).path());
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            qFatal("could not write %s", qPrintable(target));
        return target;
    }

    // A one-second movie of a test pattern made with ffmpeg; empty when ffmpeg is not installed.
    QString movie(const QString& relative) const
    {
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (ffmpeg.isEmpty())
            return QString();
        const QString target = file(relative);
        QDir().mkpath(QFileInfo(target).path());
        QProcess process;
        process.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "1",
                               "-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-f", "mov", target});
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return QString();
        return target;
    }

private:
    QTemporaryDir m_dir;
};

#define SKIP_WITHOUT_FFMPEG(path)                                                                  \
    if ((path).isEmpty())                                                                          \
    GTEST_SKIP() << "ffmpeg is not installed (or could not make a movie): the movie case is skipped"
