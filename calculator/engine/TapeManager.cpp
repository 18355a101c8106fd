/*
 * Holds the tape as one string plus a selection and tells views about edits through signals.
 * addText replaces the selection and clear starts over; both update the text and the insertion
 * point before emitting, so a slot reads the finished state.
 */
#include "TapeManager.h"

#include <algorithm>

TapeManager::TapeManager(QObject* parent)
    : QObject(parent)
{
}

QString TapeManager::lastLine() const
{
    return lastLineView().toString();
}

QStringView TapeManager::lastLineView() const
{
    // As NumberText's lastLine, reading only the tape's last line.
    const QStringView all(m_text);
    // Starts before the final character, so that the last line's own "\r" is not taken for the end
    // of the line before: "a\rb\r" gives "b".
    for (qsizetype i = all.size() - 2; i >= 0; --i) {
        if (all[i] == QLatin1Char('\r')) {
            QStringView line = all.mid(i + 1);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            return line;
        }
    }
    return all;
}

void TapeManager::setSelection(qsizetype start, qsizetype end)
{
    const qsizetype size = m_text.size();
    start = std::clamp<qsizetype>(start, 0, size);
    end = std::clamp<qsizetype>(end, 0, size);
    // Ends given in reverse are swapped, keeping 0 <= m_start <= m_end <= size, which addText
    // relies on.
    m_start = std::min(start, end);
    m_end = std::max(start, end);
}

void TapeManager::addText(const QString& text)
{
    const qsizetype position = m_start;
    const qsizetype removed = m_end - m_start;
    if (removed == 0 && position == m_text.size())
        m_text += text;
    else
        m_text.replace(position, removed, text);
    m_start = m_end = position + text.size();
    emit changed(position, removed, text);
    // The echo costs the last line's length; nobody listening, nobody pays.
    if (isSignalConnected(QMetaMethod::fromSignal(&TapeManager::lastLineChanged)))
        emit lastLineChanged(lastLine());
}

void TapeManager::clear()
{
    m_text = QStringLiteral("Tallyo 1.0\r");
    m_start = m_end = m_text.size();
    emit reset(m_text);
}
