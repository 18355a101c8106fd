#include "TapeView.h"

#include "DocumentPrinter.h"
#include "RtfWriter.h"
#include "SavePanel.h"
#include "TapeManager.h"

#include <QDir>
#include <QTimer>
#include <utility>
#include <algorithm>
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
    // The message field follows the tape when the view does (see flush), so the tape itself need
    // not find its last line at every write.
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

void TapeView::showMessage(const QString& line)
{
    m_message->setText(line.size() > kShownLine ? line.left(kShownLine) + QChar(0x2026) : line);
}

qsizetype TapeView::toView(qsizetype tapePosition) const
{
    qsizetype view = tapePosition;
    for (const CutLine& line : m_cut) {
        if (line.start >= tapePosition)
            break;
        view -= std::max<qsizetype>(0, std::min(tapePosition, line.start + line.length) - line.start - line.shown);
    }
    return view;
}

qsizetype TapeView::toTape(qsizetype viewPosition) const
{
    qsizetype removed = 0; // characters of cut lines before the position, not shown
    for (const CutLine& line : m_cut) {
        const qsizetype viewStart = line.start - removed;
        if (viewPosition <= viewStart)
            break;
        if (viewPosition < viewStart + line.shown)
            return line.start + (viewPosition - viewStart);
        // On the ellipsis or after it: the end of the line, or further on.
        if (viewPosition == viewStart + line.shown)
            return line.start + line.length;
        removed += line.length - line.shown;
    }
    return viewPosition + removed;
}

QString TapeView::shownLines(qsizetype from, qsizetype to, std::vector<CutLine>& cut) const
{
    const QString& text = m_tape->text();
    QString shown;
    qsizetype start = from;
    while (true) {
        qsizetype end = text.indexOf(QLatin1Char('\r'), start);
        if (end < 0 || end > to)
            end = to;
        const qsizetype length = end - start;
        if (length > kShownLine) {
            shown += QStringView(text).mid(start, kShownLine);
            shown += QChar(0x2026);
            cut.push_back({start, length, kShownLine + 1});
        } else {
            shown += QStringView(text).mid(start, length);
        }
        if (end >= to)
            break;
        shown += QLatin1Char('\r');
        start = end + 1;
    }
    return shown;
}

void TapeView::takeSelection()
{
    if (m_showing)
        return;
    const QTextCursor cursor = m_textBox->textCursor();
    m_tape->setSelection(toTape(cursor.selectionStart()), toTape(cursor.selectionEnd()));
}

void TapeView::flush()
{
    if (!std::exchange(m_unshown, false))
        return;
    if (!m_pending.isEmpty()) {
        const QString added = std::exchange(m_pending, QString());
        m_showing = true;
        QTextCursor cursor(m_textBox->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(added);
        m_textBox->setTextCursor(cursor);
        m_showing = false;
        m_textBox->ensureCursorVisible();
    }
    showMessage(m_tape->lastLine());
}

void TapeView::showChange(qsizetype position, qsizetype removed, const QString& added)
{
    const QString& text = m_tape->text();
    // The usual case: more text at the end of a tape whose lines all show whole.
    if (m_cut.empty() && removed == 0 && position + added.size() == text.size()) {
        // Every line the added text touches must show whole.
        qsizetype lineStart = position == 0 ? 0 : text.lastIndexOf(QLatin1Char('\r'), position - 1) + 1;
        bool whole = true;
        for (qsizetype at = position; whole; at = lineStart) {
            const qsizetype end = text.indexOf(QLatin1Char('\r'), at);
            whole = (end < 0 ? text.size() : end) - lineStart <= kShownLine;
            if (end < 0)
                break;
            lineStart = end + 1;
        }
        if (whole) {
            m_pending += added;
            m_unshown = true;
            if (!m_flushQueued) {
                m_flushQueued = true;
                QTimer::singleShot(0, this, [this] {
                    m_flushQueued = false;
                    flush();
                });
            }
            return;
        }
    }
    flush();
    const qsizetype addedEnd = position + added.size();
    // The tape lines the change touched, as they are now.
    const qsizetype from = position == 0 ? 0 : text.lastIndexOf(QLatin1Char('\r'), position - 1) + 1;
    qsizetype to = text.indexOf(QLatin1Char('\r'), addedEnd);
    if (to < 0)
        to = text.size();
    const qsizetype oldTo = to - added.size() + removed;
    const qsizetype delta = added.size() - removed;

    m_showing = true;
    QTextCursor cursor(m_textBox->document());
    if (m_cut.empty() && to - from <= kShownLine && added.indexOf(QLatin1Char('\r')) < 0) {
        // The usual case: no line is cut, so the view's positions are the tape's.
        cursor.setPosition(int(position));
        if (removed > 0)
            cursor.setPosition(int(position + removed), QTextCursor::KeepAnchor);
        cursor.insertText(added);
    } else {
        const qsizetype viewFrom = toView(from);
        const qsizetype viewTo = toView(oldTo);
        std::vector<CutLine> cut;
        const QString shown = shownLines(from, to, cut);
        // The lines' old cuts go; later ones move with the change.
        std::vector<CutLine> kept;
        kept.reserve(m_cut.size() + cut.size());
        for (const CutLine& line : m_cut)
            if (line.start < from)
                kept.push_back(line);
        kept.insert(kept.end(), cut.begin(), cut.end());
        for (CutLine line : m_cut)
            if (line.start > oldTo) {
                line.start += delta;
                kept.push_back(line);
            }
        m_cut.swap(kept);
        cursor.setPosition(int(viewFrom));
        cursor.setPosition(int(viewTo), QTextCursor::KeepAnchor);
        cursor.insertText(shown);
        cursor.setPosition(int(toView(addedEnd)));
    }
    m_textBox->setTextCursor(cursor);
    m_showing = false;
    m_textBox->ensureCursorVisible();
    showMessage(m_tape->lastLine());
}

void TapeView::showAll(const QString& text)
{
    m_pending.clear();
    m_unshown = false;
    m_showing = true;
    m_cut.clear();
    m_textBox->setPlainText(shownLines(0, text.size(), m_cut));
    // Later additions follow the text rather than go before it.
    m_textBox->moveCursor(QTextCursor::End);
    m_showing = false;
}

void TapeView::print()
{
    flush();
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
