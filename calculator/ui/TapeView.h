#pragma once

#include "FileOutput.h"

#include <QObject>
#include <QString>
#include <vector>

class DocumentPrinter;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class SavePanel;
class TapeManager;

// Shows the tape in a text view and its last line in the message field, and offers the tape
// window's print and save. The view takes each change of the tape as it comes (only the changed
// lines are laid out again); where the user puts the insertion point or selects is where the tape
// adds next. Text added at the end is shown once per turn of the event loop, in one piece, however
// many pieces the engine wrote. A line longer than the view can usefully show (a statistic over a long list) is shown
// up to kShownLine characters and an ellipsis; the tape keeps it whole, and saves and prints it.
class TapeView : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kShownLine = 4000;

    TapeView(TapeManager* tape, QPlainTextEdit* textBox, QWidget* window, QLineEdit* message,
             QObject* parent = nullptr);
    ~TapeView() override;

    // The panel and printer used by save and print; the real ones unless a test replaces them
    // (the caller keeps ownership; nullptr brings the real one back).
    void setSavePanel(SavePanel* panel);
    void setPrinter(DocumentPrinter* printer);
    // How a failed save is shown to the user: a warning box over the window unless replaced.
    using Alert = FileOutput::Alert;
    void setAlert(Alert alert);

    TapeManager* tape() const { return m_tape; }
    QPlainTextEdit* textBox() const { return m_textBox; }
    QLineEdit* message() const { return m_message; }

public slots:
    void print();
    void save();

private:
    // A tape line shown cut short: where it starts on the tape, its length there and in the view.
    struct CutLine {
        qsizetype start;
        qsizetype length;
        qsizetype shown;
    };

    void showChange(qsizetype position, qsizetype removed, const QString& added);
    // Shows what was added at the tape's end since the last turn of the event loop.
    void flush();
    void showAll(const QString& text);
    void takeSelection();
    void showMessage(const QString& line);
    // The view's text for the tape lines from `from` to `to` (a line start and a line end),
    // noting each line it cuts.
    QString shownLines(qsizetype from, qsizetype to, std::vector<CutLine>& cut) const;
    qsizetype toView(qsizetype tapePosition) const;
    qsizetype toTape(qsizetype viewPosition) const;

    std::vector<CutLine> m_cut; // in tape order
    QString m_pending;          // added at the end of the tape, not yet in the view
    bool m_unshown = false;     // an addition waits for the view (also an empty one: the message)
    bool m_flushQueued = false;

    TapeManager* m_tape;
    QPlainTextEdit* m_textBox;
    QWidget* m_window;
    QLineEdit* m_message;
    FileOutput m_files;
    bool m_showing = false;
};
