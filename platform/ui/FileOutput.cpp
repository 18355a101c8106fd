/*
 * Holds a save panel, a printer and an alert for its user, and falls back on its own dialog
 * versions when a replacement is withdrawn with null.
 */
#include "FileOutput.h"

#include "LoadedDocumentPrinter.h"
#include "SavePanel.h"

#include <QMessageBox>

FileOutput::FileOutput()
    : m_dialogSavePanel(std::make_unique<DialogSavePanel>())
    , m_savePanel(m_dialogSavePanel.get())
    , m_alert([](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    })
{
    // A print that cannot even show its dialog says so, as a failed save does.
    auto printer = std::make_unique<LoadedDocumentPrinter>();
    // Goes through alert rather than a message box, so an alert set later also receives print
    // failures.
    printer->setFailureAlert([this](QWidget* parent, const QString& reason) {
        alert(parent, QObject::tr("Error"), QObject::tr("The document could not be printed.") + QLatin1Char(' ') + reason);
    });
    m_dialogPrinter = std::move(printer);
    m_printer = m_dialogPrinter.get();
}

// Defined here because the header only declares the panel and printer types, which the owning
// pointers must see whole to delete.
FileOutput::~FileOutput() = default;

void FileOutput::setSavePanel(SavePanel* panel)
{
    m_savePanel = panel ? panel : m_dialogSavePanel.get();
}

void FileOutput::setPrinter(DocumentPrinter* printer)
{
    m_printer = printer ? printer : m_dialogPrinter.get();
}

void FileOutput::alert(QWidget* parent, const QString& title, const QString& text) const
{
    if (m_alert)
        m_alert(parent, title, text);
}
