#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QString>

// The calculator's tape: a text whose lines end with "\r", and its insertion point (or
// selection), where the keypad and the list add their text; normally the end. Views show it
// from its signals: each change hands over only the text that changed, never the whole tape.
class TapeManager : public QObject {
    Q_OBJECT
public:
    explicit TapeManager(QObject* parent = nullptr);

    // The whole tape with "\r" line ends.
    const QString& text() const { return m_text; }
    // The tape's last line, without its "\r" (what the message field echoes).
    QString lastLine() const;
    // The same, without copying it out of the tape: valid until the tape changes.
    QStringView lastLineView() const;

    // The insertion point is a selection of length 0. Positions are clamped to the text.
    qsizetype selectionStart() const { return m_start; }
    qsizetype selectionEnd() const { return m_end; }
    void setSelection(qsizetype start, qsizetype end);

public slots:
    // Replaces the selection with the text and puts the insertion point after it; at the end of
    // the tape this costs the added text's length (amortised), whatever the tape's.
    void addText(const QString& text);
    // Starts a new tape holding the title line, with the insertion point at its end.
    void clear();

signals:
    // `removed` characters at `position` were replaced by `added`.
    void changed(qsizetype position, qsizetype removed, const QString& added);
    // The tape was replaced as a whole.
    void reset(const QString& text);
    void lastLineChanged(const QString& line);

private:
    QString m_text;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
};
