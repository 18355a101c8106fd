#pragma once

#include <QString>
#include <functional>
#include <memory>

class DocumentPrinter;
class QWidget;
class SavePanel;

// The save panel, printer and failure alert of an object that saves and prints:
// the real ones unless a test replaces them.
class FileOutput {
public:
    using Alert = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

    FileOutput();
    ~FileOutput();

    SavePanel* savePanel() const { return m_savePanel; }
    DocumentPrinter* printer() const { return m_printer; }
    // The caller keeps ownership; nullptr brings the real one back.
    void setSavePanel(SavePanel* panel);
    void setPrinter(DocumentPrinter* printer);
    // A warning box over the parent unless replaced; an empty alert shows nothing.
    void setAlert(Alert alert) { m_alert = std::move(alert); }
    void alert(QWidget* parent, const QString& title, const QString& text) const;

private:
    std::unique_ptr<SavePanel> m_dialogSavePanel;
    std::unique_ptr<DocumentPrinter> m_dialogPrinter;
    SavePanel* m_savePanel;
    DocumentPrinter* m_printer;
    Alert m_alert;
};
