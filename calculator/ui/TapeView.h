#pragma once

#include "FileOutput.h"

#include <QObject>
#include <QString>

class DocumentPrinter;
class QLineEdit;
class QWidget;
class SavePanel;
class TapeManager;
class TapeTextView;

// Binds the tape window: its text view shows the tape (see TapeTextView: where the user puts the
// insertion point or selects is where the tape adds next), the message field its last line once per
// turn of the event loop, however many pieces the engine wrote; and it offers print and save. A line
// longer than the view can usefully show (a statistic over a long list) is shown up to kShownLine
// characters and an ellipsis; the tape keeps it whole, and saves and prints it.
class TapeView : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kShownLine = 4000;

    TapeView(TapeManager* tape, TapeTextView* textBox, QWidget* window, QLineEdit* message,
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
    TapeTextView* textBox() const { return m_textBox; }
    QLineEdit* message() const { return m_message; }

public slots:
    void print();
    void save();

private:
    void scheduleMessage();
    void showMessage(QStringView line);

    TapeManager* m_tape;
    TapeTextView* m_textBox;
    QWidget* m_window;
    QLineEdit* m_message;
    FileOutput m_files;
    bool m_messageQueued = false;
    bool m_messageDue = false;
};
