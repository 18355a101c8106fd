#include "TapeView.h"

#include "DocumentPrinter.h"
#include "RtfWriter.h"
#include "SavePanel.h"
#include "TapeManager.h"
#include "TapeTextView.h"

#include <QDir>
#include <QLineEdit>
#include <QTextDocument>
#include <QTimer>
#include <utility>

TapeView::TapeView(TapeManager* tape, TapeTextView* textBox, QWidget* window, QLineEdit* message, QObject* parent)
    : QObject(parent)
    , m_tape(tape)
    , m_textBox(textBox)
    , m_window(window)
    , m_message(message)
{
    static_assert(kShownLine == TapeTextView::kShownLine);
    m_textBox->setTape(m_tape);
    // The message field follows the tape at the next turn of the event loop, so the tape itself
    // need not find its last line at every write.
    connect(m_tape, &TapeManager::changed, this, &TapeView::scheduleMessage);
    // A new tape leaves the message as it was.
    connect(m_tape, &TapeManager::reset, this, [this] { m_messageDue = false; });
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

void TapeView::showMessage(QStringView line)
{
    // Only the part shown is copied out of a long line.
    m_message->setText(line.size() > kShownLine ? line.left(kShownLine).toString() + QChar(0x2026) : line.toString());
}

void TapeView::scheduleMessage()
{
    m_messageDue = true;
    if (std::exchange(m_messageQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_messageQueued = false;
        if (std::exchange(m_messageDue, false))
            showMessage(m_tape->lastLineView());
    });
}

void TapeView::print()
{
    // The whole tape, also what the view shows cut short.
    QTextDocument document;
    document.setDefaultFont(m_textBox->font());
    document.setPlainText(QString(m_tape->text()).replace(QLatin1Char('\r'), QChar::ParagraphSeparator));
    m_files.printer()->print(document, m_window);
}

void TapeView::save()
{
    const std::optional<QString> path = m_files.savePanel()->runModal(m_window, QStringLiteral("rtf"));
    if (!path)
        return;
    QString reason;
    if (!RtfWriter::writePlainText(m_tape->text(), *path, &reason))
        m_files.alert(m_window, tr("Error"),
                tr("The tape could not be saved to \"%1\".").arg(QDir::toNativeSeparators(*path))
                    + QLatin1Char(' ') + reason);
}
