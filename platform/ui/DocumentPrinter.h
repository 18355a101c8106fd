#pragma once

#include <QString>

class QTextDocument;
class QWidget;

// Prints a text document. The real one shows the print dialog; tests print to a PDF file.
class DocumentPrinter {
public:
    virtual ~DocumentPrinter() = default;
    // False when the user cancelled or printing failed.
    virtual bool print(const QTextDocument& document, QWidget* parent) = 0;
};

class DialogDocumentPrinter final : public DocumentPrinter {
public:
    bool print(const QTextDocument& document, QWidget* parent) override;
};

class PdfDocumentPrinter final : public DocumentPrinter {
public:
    explicit PdfDocumentPrinter(QString path) : m_path(std::move(path)) {}
    bool print(const QTextDocument& document, QWidget* parent) override;
private:
    QString m_path;
};
