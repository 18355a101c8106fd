#pragma once

#include <QObject>
#include <QString>
#include "FileOutput.h"

#include <functional>

class DocumentPrinter;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class SavePanel;

// Owner of the calculator's tape: a text view whose lines end with "\r", and the one-line
// message field that echoes the tape's last line.
class TapeManager : public QObject {
    Q_OBJECT
public:
    TapeManager(QPlainTextEdit* textBox, QWidget* window, QLineEdit* message, QObject* parent = nullptr);
    ~TapeManager() override;

    // The panel and printer used by save and print; the real ones unless a test replaces them
    // (the caller keeps ownership; nullptr brings the real one back).
    void setSavePanel(SavePanel* panel);
    void setPrinter(DocumentPrinter* printer);

    // How a failed save is shown to the user: a warning box over the window unless replaced.
    using Alert = FileOutput::Alert;
    void setAlert(Alert alert);

    // The whole tape with "\r" line ends.
    QString text() const;

    QPlainTextEdit* textBox() const { return m_textBox; }
    QLineEdit* message() const { return m_message; }

public slots:
    void addText(const QString& text);
    void clear();
    void print();
    void save();

private:
    QPlainTextEdit* m_textBox;
    QWidget* m_window;
    QLineEdit* m_message;
    FileOutput m_files;
};
