#include "TapeManager.h"

#include "DocumentPrinter.h"
#include "NumberText.h"
#include "RtfWriter.h"
#include "SavePanel.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

TapeManager::TapeManager(QPlainTextEdit* textBox, QWidget* window, QLineEdit* message, QObject* parent)
    : QObject(parent)
    , m_textBox(textBox)
    , m_window(window)
    , m_message(message)
{
}

TapeManager::~TapeManager() = default;

void TapeManager::setSavePanel(SavePanel* panel)
{
    m_files.setSavePanel(panel);
}

void TapeManager::setPrinter(DocumentPrinter* printer)
{
    m_files.setPrinter(printer);
}

void TapeManager::setAlert(Alert alert)
{
    m_files.setAlert(std::move(alert));
}

QString TapeManager::text() const
{
    // The document turns every "\r" into a block break; raw text keeps those as paragraph
    // separators (plain text would turn them into "\n" and non-breaking spaces into spaces).
    QString raw = m_textBox->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    return raw;
}

void TapeManager::addText(const QString& text)
{
    QTextCursor cursor = m_textBox->textCursor();
    cursor.insertText(text);
    m_textBox->setTextCursor(cursor);
    m_textBox->ensureCursorVisible();
    m_message->setText(lastLine(this->text()));
}

void TapeManager::clear()
{
    m_textBox->setPlainText(QStringLiteral("Tallyo 1.0\r"));
    // Later additions follow the title line rather than go before it.
    m_textBox->moveCursor(QTextCursor::End);
}

void TapeManager::print()
{
    m_files.printer()->print(*m_textBox->document(), m_window);
}

void TapeManager::save()
{
    const std::optional<QString> path = m_files.savePanel()->runModal(m_window, QStringLiteral("rtf"));
    if (!path)
        return;
    QString reason;
    if (!RtfWriter::writePlainText(text(), *path, &reason))
        m_files.alert(m_window, tr("Error"),
                tr("The tape could not be saved to \"%1\".").arg(QDir::toNativeSeparators(*path))
                    + QLatin1Char(' ') + reason);
}
