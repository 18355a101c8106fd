#include "FileOutput.h"

#include "LoadedDocumentPrinter.h"
#include "SavePanel.h"

#include <QMessageBox>

FileOutput::FileOutput()
    : m_dialogSavePanel(std::make_unique<DialogSavePanel>())
    , m_dialogPrinter(std::make_unique<LoadedDocumentPrinter>())
    , m_savePanel(m_dialogSavePanel.get())
    , m_printer(m_dialogPrinter.get())
    , m_alert([](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    })
{
}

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
