/*
 * Loads the print library at the first print and passes each document to the printer its entry
 * function makes. The outcome of that one attempt is kept: either m_printer serves all later
 * calls, or m_failure is reported again on each of them.
 */
#include "LoadedDocumentPrinter.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// Beside this library, wherever that was installed: never a folder taken from the environment.
QString printLibraryBesideThisOne()
{
    // Its address lies inside this library, which lets dladdr tell the file it was loaded from.
    static const int anchor = 0;
    Dl_info info{};
    if (!dladdr(&anchor, &info) || !info.dli_fname)
        return {};
    const QFileInfo self(QFile::decodeName(info.dli_fname));
    // A relative name would depend on the current folder, so the path stays empty and print()
    // reports the folder as unknown.
    if (!self.isAbsolute())
        return {};
    return self.absolutePath() + QStringLiteral("/libPlatformPrint.so");
}

} // namespace

LoadedDocumentPrinter::LoadedDocumentPrinter() : LoadedDocumentPrinter(printLibraryBesideThisOne()) {}

LoadedDocumentPrinter::LoadedDocumentPrinter(QString library) : m_library(std::move(library)) {}

LoadedDocumentPrinter::~LoadedDocumentPrinter() = default;

bool LoadedDocumentPrinter::print(const QTextDocument& document, QWidget* parent)
{
    if (!m_tried) {
        // Set before loading, so a failed attempt is not repeated.
        m_tried = true;
        QString why;
        if (m_library.isEmpty()) {
            why = QStringLiteral("the folder of the print library is unknown");
        } else if (void* handle = dlopen(QFile::encodeName(m_library).constData(), RTLD_NOW | RTLD_LOCAL)) {
            // Kept loaded for the life of the process, as Qt's print support expects.
            if (auto entry = reinterpret_cast<DocumentPrinterEntry>(dlsym(handle, DOCUMENT_PRINTER_ENTRY)))
                m_printer.reset(entry());
            else
                why = m_library + QStringLiteral(" is not a print library");
        } else {
            // dlerror describes the latest failure, so it is read before any other dl call.
            why = QString::fromLocal8Bit(dlerror());
        }
        if (!m_printer) {
            m_failure = QStringLiteral("The print library could not be loaded (%1).").arg(why);
            qWarning("Cannot print: %s", qPrintable(m_failure));
        }
    }
    if (m_printer)
        return m_printer->print(document, parent);
    if (m_failureAlert)
        m_failureAlert(parent, m_failure);
    return false;
}
