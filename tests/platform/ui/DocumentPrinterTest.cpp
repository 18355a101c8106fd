/*
 * Prints text documents through three printers that share one print() call: one that writes a PDF
 * to a path, one linked in that shows the print dialog, and one that loads its library at the
 * first print. Results are judged by the return value, by the pages counted in the raw PDF bytes
 * and by what a timer saw of the dialog. A modal dialog blocks print(), so its answer is queued
 * before the call and runs in the dialog's own event loop.
 */
#include "DocumentPrinter.h"
#include "LoadedDocumentPrinter.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Page objects, not the one page tree ("/Type /Pages").
int pageCount(const QByteArray& pdf)
{
    // The word boundary rejects "/Type /Pages", where an "s" follows "Page", and the optional
    // space lets both "/Type/Page" and "/Type /Page" count.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b"));
    int count = 0;
    // Latin-1 maps each byte to one character, so the compressed binary parts of the PDF cannot
    // upset the decoding.
    for (auto matches = page.globalMatch(QString::fromLatin1(pdf)); matches.hasNext(); matches.next())
        ++count;
    return count;
}

TEST(DocumentPrinterTest, PdfPrinterWritesEveryPage)
{
    const QString home = TestEnvironment::freshHome();
    struct Case {
        int lines;
        bool manyPages;
    };
    // The first line is written before the loop, so the documents have 4 and 401 lines: one page
    // and several.
    for (const Case c : {Case{3, false}, Case{400, true}}) {
        QString text = "Tallyo 1.0";
        for (int line = 0; line < c.lines; ++line)
            text += QString("\n%1 + 1 = %2").arg(line).arg(line + 1);
        QTextDocument document(text);
        const QString path = QString("%1/%2.pdf").arg(home).arg(c.lines);

        PdfDocumentPrinter printer(path);
        // An assertion, as the checks below read the file that this call writes.
        ASSERT_TRUE(printer.print(document, nullptr));
        const QByteArray pdf = TestEnvironment::readFile(path);
        EXPECT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(16).constData();
        // A line end may follow the end marker, hence the trim.
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
        EXPECT_GT(pdf.size(), 1000);
        if (c.manyPages)
            EXPECT_GT(pageCount(pdf), 1) << c.lines;
        else
            EXPECT_EQ(pageCount(pdf), 1) << c.lines;
    }
}

TEST(DocumentPrinterTest, PdfPrinterFailsWhenTheFileCannotBeWritten)
{
    // The directory "missing" is not created, so the file cannot be opened for writing; the second
    // check makes sure that print() did not create the path either.
    const QString path = TestEnvironment::freshHome() + "/missing/tape.pdf";
    QTextDocument document("Tallyo 1.0");
    EXPECT_FALSE(PdfDocumentPrinter(path).print(document, nullptr));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(DocumentPrinterTest, CancellingThePrintDialogPrintsNothing)
{
    QTextDocument document("Tallyo 1.0");
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            sawDialog = true;
            dialog->reject();
        }
    });
    EXPECT_FALSE(DialogDocumentPrinter().print(document, nullptr));
    // Without this check a print() that failed before it showed a dialog would pass as a cancelled
    // one.
    EXPECT_TRUE(sawDialog);
}

// The printer that loads the print library at its first print shows the same dialog over the same
// window and prints the same pages as the dialog printer linked in.
TEST(DocumentPrinterTest, ThePrinterLoadedAtTheFirstPrintPrintsAsTheLinkedOne)
{
    const QString home = TestEnvironment::freshHome();
    QString text = QStringLiteral("Tallyo 1.0");
    for (int line = 0; line < 200; ++line)
        text += QStringLiteral("\n%1 x 2 = %2").arg(line).arg(line * 2);
    const QTextDocument document(text);
    QWidget window;

    struct Seen {
        bool dialog = false;
        QWidget* parent = nullptr;
    };
    // Answers the print dialog once it shows: cancels it, or prints to a PDF file, as the
    // dialog's "print to file" does.
    const auto answer = [](Seen& seen, const QString& pdf) {
        // The timer fires after this lambda has returned, so the path is captured by value. The
        // Seen object is captured by reference and must outlive the print() call that follows.
        QTimer::singleShot(0, [&seen, pdf] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen.dialog = true;
            seen.parent = dialog->parentWidget();
            if (pdf.isEmpty()) {
                dialog->reject();
                return;
            }
            // The output is redirected before done(), since that call ends the dialog and lets
            // print() go on with the printer as it then stands.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            dialog->done(QDialog::Accepted);
        });
    };

    // Each printer is used twice, cancelled first, so the loaded one meets its first print in the
    // cancelled round and prints its pages on the second.
    DialogDocumentPrinter linked;
    LoadedDocumentPrinter loaded;
    struct Case {
        const char* name;
        DocumentPrinter* printer;
    } cases[] = {{"linked", &linked}, {"loaded", &loaded}};
    // Kept in the order of the cases: the linked printer's file first, then the loaded one's.
    QByteArray pdfs[2];
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        Seen cancelled;
        answer(cancelled, {});
        EXPECT_FALSE(c.printer->print(document, &window)) << c.name;
        EXPECT_TRUE(cancelled.dialog) << c.name;
        EXPECT_EQ(cancelled.parent, &window) << c.name;

        const QString path = home + QStringLiteral("/") + QLatin1String(c.name) + QStringLiteral(".pdf");
        Seen printed;
        answer(printed, path);
        EXPECT_TRUE(c.printer->print(document, &window)) << c.name;
        EXPECT_TRUE(printed.dialog) << c.name;
        pdfs[i] = TestEnvironment::readFile(path);
        EXPECT_TRUE(pdfs[i].startsWith("%PDF-")) << c.name;
    }
    // Checked first so that the comparison below cannot hold merely because both counts are 0 or
    // 1.
    EXPECT_GT(pageCount(pdfs[0]), 1);
    EXPECT_EQ(pageCount(pdfs[1]), pageCount(pdfs[0]));
}

// Without its library the loaded printer prints nothing, shows no dialog, and says why.
TEST(DocumentPrinterTest, ThePrinterLoadedAtTheFirstPrintFailsWithoutItsLibrary)
{
    const QString home = TestEnvironment::freshHome();
    QFile notALibrary(home + QStringLiteral("/libPlatformPrint.so"));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a library");
    // Closing flushes the bytes, so the loader finds a file with content that is no library rather
    // than an empty one.
    notALibrary.close();
    // A real library, but not the print library.
    const QString anotherLibrary = QStringLiteral(SUITE_PRODUCTS_DIR "/../lib/libPlatformAudio.so");
    ASSERT_TRUE(QFileInfo::exists(anotherLibrary));
    const QTextDocument document(QStringLiteral("Tallyo 1.0"));
    for (const QString& library : {home + QStringLiteral("/missing/libPlatformPrint.so"), notALibrary.fileName(), anotherLibrary,
                                   QString()}) {
        LoadedDocumentPrinter printer(library);
        QStringList alerts;
        printer.setFailureAlert([&](QWidget*, const QString& reason) { alerts << reason; });
        bool sawDialog = false;
        // With no dialog to run an event loop, this stays queued until processEvents() below. It
        // must run there, as it refers to a flag that ends with this round of the loop.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                sawDialog = true;
                dialog->reject();
            }
        });
        EXPECT_FALSE(printer.print(document, nullptr)) << library.toStdString();
        // The same printer object is asked again: a failed load has to be reported for the second
        // print too, not just remembered in silence.
        EXPECT_FALSE(printer.print(document, nullptr)) << "tried once: " << library.toStdString();
        QCoreApplication::processEvents();
        EXPECT_FALSE(sawDialog) << library.toStdString();
        // Each print the user asks for is answered, with the reason.
        ASSERT_EQ(alerts.size(), 2) << library.toStdString();
        EXPECT_EQ(alerts[0], alerts[1]);
        EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("The print library could not be loaded ("))) << alerts[0].toStdString();
        // Without a path there is no file name to look for in the reason.
        if (!library.isEmpty())
            EXPECT_TRUE(alerts[0].contains(QFileInfo(library).fileName())) << alerts[0].toStdString();
    }
}

} // namespace
