#include "TapeView.h"

#include "DocumentPrinter.h"
#include "RtfWriter.h"
#include "SavePanel.h"
#include "TapeManager.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

TapeView::TapeView(TapeManager* tape, QPlainTextEdit* textBox, QWidget* window, QLineEdit* message, QObject* parent)
    : QObject(parent)
    , m_tape(tape)
    , m_textBox(textBox)
    , m_window(window)
    , m_message(message)
{
    // The tape is the engine's: the user reads, selects and places the insertion point, but
    // types nothing into it.
    m_textBox->setReadOnly(true);
    m_textBox->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_textBox->setUndoRedoEnabled(false);
    showAll(m_tape->text());
    connect(m_tape, &TapeManager::changed, this, &TapeView::showChange);
    connect(m_tape, &TapeManager::reset, this, &TapeView::showAll);
    connect(m_tape, &TapeManager::lastLineChanged, m_message, &QLineEdit::setText);
    connect(m_textBox, &QPlainTextEdit::cursorPositionChanged, this, &TapeView::takeSelection);
    connect(m_textBox, &QPlainTextEdit::selectionChanged, this, &TapeView::takeSelection);
}

TapeView::~TapeView() = default;

void TapeView::setSavePanel(SavePanel* panel)
{
    m_files.setSavePanel(panel);
}

void TapeView::setPrinter(DocumentPrinter* printer)
{
    m_files.setPrinter(printer);
}

void TapeView::setAlert(Alert alert)
{
    m_files.setAlert(std::move(alert));
}

void TapeView::takeSelection()
{
    if (m_showing)
        return;
    const QTextCursor cursor = m_textBox->textCursor();
    m_tape->setSelection(cursor.selectionStart(), cursor.selectionEnd());
}

void TapeView::showChange(qsizetype position, qsizetype removed, const QString& added)
{
    m_showing = true;
    // The document turns each "\r" into a block break, one position like any character.
    QTextCursor cursor(m_textBox->document());
    cursor.setPosition(int(position));
    if (removed > 0)
        cursor.setPosition(int(position + removed), QTextCursor::KeepAnchor);
    cursor.insertText(added);
    m_textBox->setTextCursor(cursor);
    m_showing = false;
    m_textBox->ensureCursorVisible();
}

void TapeView::showAll(const QString& text)
{
    m_showing = true;
    m_textBox->setPlainText(text);
    // Later additions follow the text rather than go before it.
    m_textBox->moveCursor(QTextCursor::End);
    m_showing = false;
}

void TapeView::print()
{
    m_files.printer()->print(*m_textBox->document(), m_window);
}

void TapeView::save()
{
    const std::optional<QString> path = m_files.savePanel()->runModal(m_window, QStringLiteral("rtf"));
    if (!path)
        return;
    if (!RtfWriter::writePlainText(m_tape->text(), *path))
        m_files.alert(m_window, tr("Error"),
                tr("The tape could not be saved to \"%1\".").arg(QDir::toNativeSeparators(*path)));
}
