/*
 * Runs the script window: a start button sets the script text aside, fills the view with a
 * message, and hands the text to a ScriptRunner together with the callbacks that steer its passes.
 * The host's output and the result lines go into that same view, so the script comes back only
 * when endRun restores it. A mode therefore has two stages: executing, when its button reads Stop,
 * and ended with the output still showing, when it reads Done. The flags m_running, m_testing and
 * m_batching cover both stages; isExecuting covers only the first.
 */
#include "ScriptingThingie.h"

#include "CNumberFormat.h"
#include "CommandGatherer.h"
#include "OpenPanel.h"
#include "SavePanel.h"
#include "ScriptHostAdapter.h"
#include "ScriptLibrary.h"
#include "ScriptRunner.h"
#include "ScriptText.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <utility>

namespace {

// The titles that change with the state of the window. The constructor and the code that ends a
// mode share them, so a button returns to exactly the title it began with.
const QString kRecord = QStringLiteral("Record");
const QString kRun = QStringLiteral("Run");
const QString kRange = QStringLiteral("Range");
const QString kList = QStringLiteral("List");
const QString kClear = QStringLiteral("Clear");
const QString kDone = QStringLiteral("Done");
const QString kStop = QStringLiteral("Stop");

} // namespace

// The dialog panels are declared before the raw panel pointers in the class, so they already exist
// when their addresses are taken here.
ScriptingThingie::ScriptingThingie(QWidget* parent)
    : QWidget(parent)
    , m_runner(new ScriptRunner(this))
    , m_dialogOpenPanel(std::make_unique<DialogOpenPanel>())
    , m_dialogSavePanel(std::make_unique<DialogSavePanel>())
    , m_openPanel(m_dialogOpenPanel.get())
    , m_savePanel(m_dialogSavePanel.get())
    , m_alert([](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    })
{
    setWindowTitle(tr("Scripting"));

    m_message = new QLineEdit(this);
    m_message->setReadOnly(true);
    // A click on the message must not take the keyboard focus away from the script.
    m_message->setFocusPolicy(Qt::NoFocus);

    m_script = new QPlainTextEdit(this);
    m_script->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_script->setMinimumSize(320, 240);

    auto makeButton = [this](const QString& title, void (ScriptingThingie::*action)()) {
        auto* button = new QPushButton(title, this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        return button;
    };
    m_record = makeButton(kRecord, &ScriptingThingie::record);
    m_run = makeButton(kRun, &ScriptingThingie::run);
    m_clear = makeButton(kClear, &ScriptingThingie::clear);
    m_open = makeButton(tr("Open…"), &ScriptingThingie::open);
    m_save = makeButton(tr("Save…"), &ScriptingThingie::save);
    m_test = makeButton(kRange, &ScriptingThingie::test);
    m_batch = makeButton(kList, &ScriptingThingie::batch);

    auto makeField = [this](const QString& text) {
        auto* field = new QLineEdit(text, this);
        field->setMaximumWidth(72);
        return field;
    };
    // Left as they are, these fields give ten passes, with the values 1 to 10; the upper end is
    // included.
    m_min = makeField(QStringLiteral("1"));
    m_max = makeField(QStringLiteral("10"));
    m_plus = makeField(QStringLiteral("1"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_record);
    buttons->addWidget(m_run);
    buttons->addWidget(m_clear);
    buttons->addStretch();
    buttons->addWidget(m_open);
    buttons->addWidget(m_save);

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(tr("From"), this));
    range->addWidget(m_min);
    range->addWidget(new QLabel(tr("To"), this));
    range->addWidget(m_max);
    range->addWidget(new QLabel(tr("Step"), this));
    range->addWidget(m_plus);
    range->addWidget(m_test);
    range->addStretch();
    range->addWidget(m_batch);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_script, 1);
    layout->addLayout(buttons);
    layout->addLayout(range);

    // This signal leads to the one place that leaves the executing state, whether the script ran
    // to its end or was stopped.
    connect(m_runner, &ScriptRunner::finished, this, &ScriptingThingie::executionEnded);
}

// Defined here because the unique_ptr members point to classes the header only declares;
// destroying them needs the full types.
ScriptingThingie::~ScriptingThingie() = default;

void ScriptingThingie::setOpenPanel(OpenPanel* panel)
{
    m_openPanel = panel ? panel : m_dialogOpenPanel.get();
}

void ScriptingThingie::setSavePanel(SavePanel* panel)
{
    m_savePanel = panel ? panel : m_dialogSavePanel.get();
}

void ScriptingThingie::setAlert(Alert alert)
{
    m_alert = std::move(alert);
}

// The form without arguments ends in a semicolon, the others in a closing parenthesis: the word a
// alone gives ":a;", with b and c it gives ":a(b,c)", each followed by "\r".
void ScriptingThingie::addCommand(const QString& word)
{
    insert(QLatin1Char(':') + word + QStringLiteral(";\r"));
}

void ScriptingThingie::addCommand(const QString& word, const QString& target)
{
    insert(QLatin1Char(':') + word + QLatin1Char('(') + target + QStringLiteral(")\r"));
}

void ScriptingThingie::addCommand(const QString& word, const QString& target, const QString& arg)
{
    insert(QLatin1Char(':') + word + QLatin1Char('(') + target + QLatin1Char(',') + arg + QStringLiteral(")\r"));
}

void ScriptingThingie::addCommand(const QString& word, const QString& target, const QString& arg, const QString& mod)
{
    insert(QLatin1Char(':') + word + QLatin1Char('(') + target + QLatin1Char(',') + arg + QLatin1Char(',') + mod
           + QStringLiteral(")\r"));
}

QString ScriptingThingie::scriptText() const
{
    // The document keeps each "\r" as a block break, which raw text shows as a paragraph separator.
    QString raw = m_script->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    return raw;
}

// setPlainText also drops the undo history, so a script replaced by startRun can't be brought back
// with Undo, only by endRun.
void ScriptingThingie::setScriptText(const QString& text)
{
    m_script->setPlainText(text);
    // What is recorded or written next follows the new text.
    m_script->moveCursor(QTextCursor::End);
}

bool ScriptingThingie::isExecuting() const
{
    return m_runner->isRunning();
}

// A selection in the view is replaced by the inserted text. This also works while the view is
// read-only, since that stops the user's typing and not edits through a cursor; output during a
// run depends on it.
void ScriptingThingie::insert(const QString& text)
{
    // textCursor returns a copy, so the moved cursor has to be set again for the next insertion to
    // follow this one.
    QTextCursor cursor = m_script->textCursor();
    cursor.insertText(text);
    m_script->setTextCursor(cursor);
}

void ScriptingThingie::showMessage(const QString& text)
{
    m_message->setText(text);
}

QPushButton* ScriptingThingie::button(Kind kind) const
{
    switch (kind) {
    case Kind::single: return m_run;
    case Kind::range: return m_test;
    case Kind::list: return m_batch;
    }
    return m_run;
}

// Toggles recording. The other modes and clear also call it to stop a recording, after testing
// m_recording, since a call at any other time would start one.
void ScriptingThingie::record()
{
    if (isExecuting())
        return;
    // After a run the view still holds output. The script has to be back before recording begins,
    // or the statements would be typed into the output and lost with it.
    if (m_running)
        endRun(Kind::single);
    if (m_testing)
        endRun(Kind::range);
    if (m_batching)
        endRun(Kind::list);
    if (m_recording) {
        m_record->setText(kRecord);
        showMessage(QStringLiteral("Recording stopped."));
        m_recording = false;
    } else {
        m_record->setText(kStop);
        showMessage(QStringLiteral("Recording…"));
        m_recording = true;
    }
    if (m_commands)
        m_commands->setRecording(m_recording);
}

// One button goes through three steps: the first click starts, a click during execution stops, and
// a click after the end brings the script back. While another mode executes, a click does nothing.
void ScriptingThingie::run()
{
    if (isExecuting()) {
        if (m_executing == Kind::single)
            stop();
        return;
    }
    // Recording and the other modes end before startRun, because it takes whatever the view holds
    // as the script; left open, an ended mode's output would be run instead.
    if (m_recording)
        record();
    if (m_testing)
        endRun(Kind::range);
    if (m_batching)
        endRun(Kind::list);
    if (m_running) {
        endRun(Kind::single);
        return;
    }
    startRun(Kind::single);
}

void ScriptingThingie::test()
{
    if (isExecuting()) {
        if (m_executing == Kind::range)
            stop();
        return;
    }
    // The mode has ended and its button reads Done, so this click only puts the script back.
    if (m_testing) {
        endRun(Kind::range);
        return;
    }
    if (m_recording)
        record();
    if (m_running)
        endRun(Kind::single);
    if (m_batching)
        endRun(Kind::list);
    startRun(Kind::range);
}

void ScriptingThingie::batch()
{
    if (isExecuting()) {
        if (m_executing == Kind::list)
            stop();
        return;
    }
    if (m_batching) {
        endRun(Kind::list);
        return;
    }
    if (m_recording)
        record();
    if (m_running)
        endRun(Kind::single);
    if (m_testing)
        endRun(Kind::range);
    startRun(Kind::list);
}

// During a mode the button only leaves that mode and the script survives; the text is replaced
// only when no mode is active.
void ScriptingThingie::clear()
{
    if (isExecuting())
        return;
    if (m_running)
        endRun(Kind::single);
    else if (m_recording)
        record();
    else if (m_testing)
        endRun(Kind::range);
    else if (m_batching)
        endRun(Kind::list);
    else
        setScriptText(QStringLiteral("Cleared.\r\r"));
}

// The buttons and the mode flags stay as they are here; they change when the runner reports the
// end.
void ScriptingThingie::stop()
{
    m_runner->stop();
}

void ScriptingThingie::startRun(Kind kind)
{
    // Read before anything else, as the message written below overwrites the view.
    const QString text = scriptText();
    QString message;
    switch (kind) {
    case Kind::single:
        m_runText = text;
        m_running = true;
        message = QStringLiteral("Running script…");
        break;
    case Kind::range:
        m_testText = text;
        m_testing = true;
        message = QStringLiteral("Test running script…");
        break;
    case Kind::list:
        m_batchText = text;
        m_batching = true;
        message = QStringLiteral("Batch running script…");
        break;
    }
    m_clear->setText(kDone);
    showMessage(message);
    setScriptText(message + QStringLiteral("\r\r"));

    // Each run gets a new host, and the previous one is destroyed here. The runner works on a
    // reference to it, so this must not happen during an execution; the callers return early while
    // isExecuting is true.
    m_host = std::make_unique<ScriptHostAdapter>(m_commands, m_list, m_constants,
                                                 [this](const QString& output) { insert(output); });
    ScriptHost* host = m_host.get();
    ScriptRunner::Passes passes;
    switch (kind) {
    case Kind::single: {
        // The state of the passes is held by shared pointers because the callbacks outlive this
        // function, and next and done must see the same values. Here the first call of next gives
        // true and the second false, which makes one pass.
        auto left = std::make_shared<bool>(true);
        passes.next = [left] { return std::exchange(*left, false); };
        break;
    }
    case Kind::range: {
        // The start is read once, but the upper end and the step are read again at every pass, and
        // their fields stay editable during the run. From 1 to 10 with step 4 runs 1, 5 and 9,
        // then stops because 13 is past the end. A start above the end gives no pass.
        auto value = std::make_shared<double>(ScriptText::leadingInteger(m_min->text()));
        auto more = std::make_shared<bool>(true);
        passes.next = [this, host, value, more] {
            if (!*more || *value > ScriptText::leadingInteger(m_max->text()))
                return false;
            host->setValue(*value);
            return true;
        };
        passes.done = [this, host, value, more] {
            insert(QStringLiteral("\rResult for ") + CNumberFormat::g(*value) + QLatin1Char(':')
                   + CNumberFormat::g(host->getValue()));
            // A step that does not advance would never reach the end of the range.
            const int step = ScriptText::leadingInteger(m_plus->text());
            if (step > 0)
                *value += step;
            else
                *more = false;
        };
        break;
    }
    case Kind::list: {
        // Counted from 0 for the list but shown from 1 in the result line. The list's length is
        // asked again before each pass.
        auto index = std::make_shared<int>(0);
        passes.next = [host, index] {
            if (*index >= host->listCount())
                return false;
            host->setValue(host->listItem(*index));
            return true;
        };
        passes.done = [this, host, index] {
            insert(QStringLiteral("\rResult for ") + CNumberFormat::g(*index + 1) + QLatin1Char(':')
                   + CNumberFormat::g(host->getValue()));
            // The result replaces the item it came from: if a pass turns 3 into 6, the list then
            // holds 6 in that place.
            host->setListItem(*index, host->getValue());
            ++*index;
        };
        break;
    }
    }
    // Must be set before setExecuting, which finds the button through it. The buttons are switched
    // before the start, so an end reported from within start would not be overwritten afterwards.
    m_executing = kind;
    setExecuting(true);
    m_runner->start(*host, text, std::move(passes));
}

// The mode's flag stays set, so the output remains on view until a click on Done. The controls are
// usable again before listeners hear of the end.
void ScriptingThingie::executionEnded(ScriptRun::Status status)
{
    setExecuting(false);
    emit executionFinished(status);
}

void ScriptingThingie::setExecuting(bool executing)
{
    // While a script executes only its own button (as Stop) acts; the rest waits for the end.
    for (QPushButton* other : {m_record, m_run, m_test, m_batch, m_clear, m_open, m_save})
        other->setEnabled(!executing || other == button(m_executing));
    button(m_executing)->setText(executing ? kStop : kDone);
    m_script->setReadOnly(executing);
}

// Puts back the script as it was when the mode started; whatever was typed into the output since
// then is dropped.
void ScriptingThingie::endRun(Kind kind)
{
    switch (kind) {
    case Kind::single:
        m_run->setText(kRun);
        m_running = false;
        setScriptText(m_runText);
        break;
    case Kind::range:
        m_test->setText(kRange);
        m_testing = false;
        setScriptText(m_testText);
        break;
    case Kind::list:
        m_batch->setText(kList);
        m_batching = false;
        setScriptText(m_batchText);
        break;
    }
    m_clear->setText(kClear);
    showMessage(QStringLiteral("Script completed."));
}

void ScriptingThingie::open()
{
    if (isExecuting())
        return;
    const std::optional<QString> path = m_openPanel->runModal(this, {QStringLiteral("txt")});
    if (!path)
        return;
    // When no text comes back, the view keeps what it has.
    if (const std::optional<QString> text = ScriptLibrary::readScript(*path))
        setScriptText(*text);
}

void ScriptingThingie::save()
{
    if (isExecuting())
        return;
    const std::optional<QString> path = m_savePanel->runModal(this, QStringLiteral("txt"));
    if (!path)
        return;
    QString reason;
    // On success there is nothing to tell, and without an alert function a failure ends here too.
    if (ScriptLibrary::writeScript(*path, scriptText(), &reason) || !m_alert)
        return;
    // The reason follows a full stop in the alert, so it starts with a capital; an empty one has
    // no first character to change.
    if (!reason.isEmpty())
        reason[0] = reason.at(0).toUpper();
    m_alert(this, tr("Error"), tr("The script could not be saved to \"%1\".").arg(QDir::toNativeSeparators(*path))
                                   + QLatin1Char(' ') + reason);
}

// Key events arrive here when the focused child ignores them. Escape is taken only during an
// execution; otherwise it goes on as usual.
void ScriptingThingie::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && isExecuting()) {
        stop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
