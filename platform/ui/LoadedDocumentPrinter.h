#pragma once

#include "DocumentPrinter.h"

#include <QString>
#include <memory>

// The print dialog of the print library (PlatformPrint), which is loaded at the first print: a
// program that does not print never loads Qt's print support.
class LoadedDocumentPrinter final : public DocumentPrinter {
public:
    // The print library beside this one.
    LoadedDocumentPrinter();
    explicit LoadedDocumentPrinter(QString library);
    ~LoadedDocumentPrinter() override;

    // False, with a warning, when the print library cannot be loaded.
    bool print(const QTextDocument& document, QWidget* parent) override;

private:
    QString m_library;
    bool m_tried = false;
    std::unique_ptr<DocumentPrinter> m_printer;
};

// The print library's one entry point: a new dialog printer, owned by the caller.
#define DOCUMENT_PRINTER_ENTRY "desksuite_new_dialog_document_printer"
extern "C" {
using DocumentPrinterEntry = DocumentPrinter* (*)();
}
