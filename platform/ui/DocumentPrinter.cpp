/*
 * Prints a text document either on a printer chosen in a dialog or into a PDF file. Both block
 * until the document is printed and tell success from the printer's state.
 */
#include "DocumentPrinter.h"
#include "LoadedDocumentPrinter.h"

#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

bool DialogDocumentPrinter::print(const QTextDocument& document, QWidget* parent)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    document.print(&printer);
    return printer.printerState() != QPrinter::Error;
}

bool PdfDocumentPrinter::print(const QTextDocument& document, QWidget*)
{
    // The PDF engine only warns when it cannot open its file, so find that out first.
    {
        // Opening for writing empties an existing file, so the size test at the end counts only
        // this print's output. The scope closes the probe before the printer opens the path.
        QFile probe(m_path);
        if (!probe.open(QIODevice::WriteOnly))
            return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_path);
    document.print(&printer);
    return printer.printerState() != QPrinter::Error && QFileInfo(m_path).size() > 0;
}

extern "C" Q_DECL_EXPORT DocumentPrinter* desksuite_new_dialog_document_printer()
{
    return new DialogDocumentPrinter;
}
