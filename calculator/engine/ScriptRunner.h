#pragma once

#include "ScriptRun.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class ScriptHost;

// Runs a script once or in several passes on the main thread, a slice per turn of the event
// loop, so that the windows stay responsive and a run can be stopped.
class ScriptRunner : public QObject {
    Q_OBJECT
public:
    struct Passes {
        std::function<bool()> next; // prepares the next pass; false when there is none
        std::function<void()> done; // after a pass that ran to its end
    };

    explicit ScriptRunner(QObject* parent = nullptr);
    ~ScriptRunner() override;

    // Time spent running before the event loop gets its turn.
    void setSliceMilliseconds(int milliseconds) { m_sliceMilliseconds = milliseconds; }

    void start(ScriptHost& host, const QString& text, Passes passes);
    bool isRunning() const { return m_host != nullptr; }

public slots:
    // Ends the run after the statement that is running, with a note in the output.
    void stop();

signals:
    void finished(ScriptRun::Status status);

private slots:
    void slice();

private:
    void finish(ScriptRun::Status status);

    ScriptHost* m_host = nullptr;
    QString m_text;
    Passes m_passes;
    std::unique_ptr<ScriptRun> m_run;
    QTimer m_timer;
    int m_sliceMilliseconds = 20;
    bool m_stopRequested = false;
};
