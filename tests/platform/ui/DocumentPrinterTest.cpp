#include "DocumentPrinter.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Page objects, not the one page tree ("/Type /Pages").
int pageCount(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b"));
    int count = 0;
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
    for (const Case c : {Case{3, false}, Case{400, true}}) {
        QString text = "Tallyo 1.0";
        for (int line = 0; line < c.lines; ++line)
            text += QString("\n%1 + 1 = %2").arg(line).arg(line + 1);
        QTextDocument document(text);
        const QString path = QString("%1/%2.pdf").arg(home).arg(c.lines);

        PdfDocumentPrinter printer(path);
        ASSERT_TRUE(printer.print(document, nullptr));
        const QByteArray pdf = TestEnvironment::readFile(path);
        EXPECT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(16).constData();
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
    EXPECT_TRUE(sawDialog);
}

} // namespace
