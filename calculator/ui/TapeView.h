#pragma once

#include "FileOutput.h"

#include <QObject>
#include <QString>

class DocumentPrinter;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class SavePanel;
class TapeManager;

// Shows the tape in a text view and its last line in the message field, and offers the tape
// window's print and save. The view takes each change of the tape as it comes (only the changed
// text is laid out again); where the user puts the insertion point or selects is where the tape
// adds next.
class TapeView : public QObject {
    Q_OBJECT
public:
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
    void showChange(qsizetype position, qsizetype removed, const QString& added);
    void showAll(const QString& text);
    void takeSelection();

    TapeManager* m_tape;
    QPlainTextEdit* m_textBox;
    QWidget* m_window;
    QLineEdit* m_message;
    FileOutput m_files;
    bool m_showing = false;
};
