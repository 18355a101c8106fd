/*
 * Works through a script in time slices driven by a zero-interval timer. start() stores the job
 * and arms the timer; slice() prepares a pass, steps its ScriptRun until the time is used up, then
 * arms the timer again. A non-null m_host marks a job as running, and finish() is the one place
 * that clears it.
 */
#include "ScriptRunner.h"

#include "ScriptHost.h"

#include <QElapsedTimer>

namespace {
// About a millisecond of statements between two looks at the clock.
constexpr int kStatementsPerClockCheck = 4096;
}

ScriptRunner::ScriptRunner(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ScriptRunner::slice);
}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::start(ScriptHost& host, const QString& text, Passes passes)
{
    // A start during a running job is dropped, not queued.
    if (isRunning())
        return;
    m_host = &host;
    m_text = text;
    m_passes = std::move(passes);
    m_stopRequested = false;
    m_timer.start();
}

void ScriptRunner::stop()
{
    if (!isRunning())
        return;
    m_stopRequested = true;
    if (m_run) {
        m_run->stop();
        if (m_run->status() == ScriptRun::Status::running)
            return; // a statement is running; the slice ends the run after it
    } else {
        // Between passes, or before the first slice, there is no ScriptRun to write this note.
        m_host->insertOutput(QStringLiteral("\rScript stopped.\r"));
    }
    finish(ScriptRun::Status::stopped);
}

void ScriptRunner::slice()
{
    QElapsedTimer clock;
    clock.start();
    while (isRunning()) {
        // Catches a stop made during a step that still reported finished, before another pass is
        // prepared.
        if (m_stopRequested) {
            stop();
            return;
        }
        if (!m_run) {
            if (!m_passes.next || !m_passes.next()) {
                finish(ScriptRun::Status::finished);
                return;
            }
            m_run = std::make_unique<ScriptRun>(*m_host, m_text);
        }
        const ScriptRun::Status status = m_run->step(kStatementsPerClockCheck);
        if (status == ScriptRun::Status::finished) {
            m_run.reset();
            if (m_passes.done)
                m_passes.done();
        } else if (status != ScriptRun::Status::running) {
            finish(status);
            return;
        }
        if (clock.elapsed() >= m_sliceMilliseconds) {
            // At most one display update a slice.
            m_host->showProgress();
            m_timer.start();
            return;
        }
    }
}

void ScriptRunner::finish(ScriptRun::Status status)
{
    m_timer.stop();
    m_run.reset();
    if (m_host)
        m_host->showProgress();
    // The job is cleared before the signal goes out, so a directly connected slot may call start()
    // again at once.
    m_host = nullptr;
    m_passes = {};
    emit finished(status);
}
