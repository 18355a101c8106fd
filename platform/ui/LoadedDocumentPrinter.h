#pragma once

#include "DocumentPrinter.h"

#include <QString>
#include <functional>
#include <memory>

// The print dialog of the print library (PlatformPrint), which is loaded at the first print: a
// program that does not print never loads Qt's print support.
class LoadedDocumentPrinter final : public DocumentPrinter {
public:
    // The print library beside this one.
    LoadedDocumentPrinter();
    explicit LoadedDocumentPrinter(QString library);
    ~LoadedDocumentPrinter() override;

    // False when the print library cannot be loaded: the failure alert says why, at every print.
    bool print(const QTextDocument& document, QWidget* parent) override;

    using FailureAlert = std::function<void(QWidget* parent, const QString& reason)>;
    void setFailureAlert(FailureAlert alert) { m_failureAlert = std::move(alert); }

private:
    QString m_library;
    bool m_tried = false;
    QString m_failure;
    FailureAlert m_failureAlert;
    std::unique_ptr<DocumentPrinter> m_printer;
};

// The print library's one entry point: a new dialog printer, owned by the caller.
#define DOCUMENT_PRINTER_ENTRY "desksuite_new_dialog_document_printer"
extern "C" {
using DocumentPrinterEntry = DocumentPrinter* (*)();
}
