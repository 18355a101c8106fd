#pragma once

#include "ScriptRecorder.h"
#include "ScriptRun.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class CommandGatherer;
class DialogOpenPanel;
class DialogSavePanel;
class OpenPanel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SavePanel;
class ScriptConstants;
class ScriptHost;
class ScriptList;
class ScriptRunner;

// The script window: records the keypad's statements, runs the script once, over a range of
// values or over the number list, and opens and saves script files. Lines end with "\r".
class ScriptingThingie : public QWidget, public ScriptRecorder {
    Q_OBJECT
public:
    explicit ScriptingThingie(QWidget* parent = nullptr);
    ~ScriptingThingie() override;

    // The keypad engine, and the list and constants as scripts reach them; any may be missing.
    void setCommands(CommandGatherer* commands) { m_commands = commands; }
    void setList(ScriptList* list) { m_list = list; }
    void setConstants(ScriptConstants* constants) { m_constants = constants; }

    // Panels and the failed-save alert; the real ones unless a test replaces them
    // (the caller keeps ownership; nullptr brings the real one back).
    void setOpenPanel(OpenPanel* panel);
    void setSavePanel(SavePanel* panel);
    using Alert = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
    void setAlert(Alert alert);

    // ScriptRecorder: one statement line at the script view's insertion point.
    void addCommand(const QString& word) override;
    void addCommand(const QString& word, const QString& target) override;
    void addCommand(const QString& word, const QString& target, const QString& arg) override;
    void addCommand(const QString& word, const QString& target, const QString& arg, const QString& mod) override;

    // The script view's whole text, with "\r" line ends.
    QString scriptText() const;
    void setScriptText(const QString& text);

    bool isRecording() const { return m_recording; }
    bool isRunning() const { return m_running; }
    bool isTesting() const { return m_testing; }
    bool isBatching() const { return m_batching; }
    // A script is executing right now (its button reads "Stop").
    bool isExecuting() const;

    QPlainTextEdit* scriptView() const { return m_script; }
    QLineEdit* messageField() const { return m_message; }
    QLineEdit* minField() const { return m_min; }
    QLineEdit* maxField() const { return m_max; }
    QLineEdit* plusField() const { return m_plus; }
    QPushButton* recordButton() const { return m_record; }
    QPushButton* runButton() const { return m_run; }
    QPushButton* rangeButton() const { return m_test; }
    QPushButton* listButton() const { return m_batch; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* saveButton() const { return m_save; }

public slots:
    void record();
    void run();
    void test();
    void batch();
    void clear();
    void open();
    void save();
    // Ends an executing script after its current statement.
    void stop();

signals:
    // An executing script has ended, by itself or stopped.
    void executionFinished(ScriptRun::Status status);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Kind { single, range, list };

    void insert(const QString& text);
    void showMessage(const QString& text);
    void endRun(Kind kind);
    void startRun(Kind kind);
    void executionEnded(ScriptRun::Status status);
    void setExecuting(bool executing);
    QPushButton* button(Kind kind) const;
    ScriptHost& host();

    CommandGatherer* m_commands = nullptr;
    ScriptList* m_list = nullptr;
    ScriptConstants* m_constants = nullptr;

    QLineEdit* m_message = nullptr;
    QPushButton* m_record = nullptr;
    QPushButton* m_run = nullptr;
    QPlainTextEdit* m_script = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QLineEdit* m_plus = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_batch = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_save = nullptr;

    bool m_recording = false;
    bool m_running = false;
    bool m_testing = false;
    bool m_batching = false;
    QString m_runText;
    QString m_testText;
    QString m_batchText;

    std::unique_ptr<ScriptHost> m_host;
    ScriptRunner* m_runner = nullptr;
    Kind m_executing = Kind::single;

    std::unique_ptr<DialogOpenPanel> m_dialogOpenPanel;
    std::unique_ptr<DialogSavePanel> m_dialogSavePanel;
    OpenPanel* m_openPanel;
    SavePanel* m_savePanel;
    Alert m_alert;
};
