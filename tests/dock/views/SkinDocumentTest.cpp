/*
 * Takes a dock through a full save and reopen, and checks that tabs, items, their order and the
 * edited flag come back as they were. The first half fills a dock by the routes a user has, namely
 * files, links, an edited item, a drop and a moved tab. The second half reads the file into a new
 * document and compares it with what was put in.
 */
#include "SkinTestSupport.h"

#include "QtPrinters.h"

#include <QMimeData>
#include <QUrl>

namespace {

using SkinDocumentTest = SkinFixture;

TEST_F(SkinDocumentTest, ADockSavedAndReopenedHasItsTabsAndItems)
{
    const QString letter = makeFile("letter.txt");
    const QString notes = makeFile("notes.txt");
    const QString path = home + "/Work.kldock";
    {
        KavelDocument* dock = newDock({tabData("Apps"), tabData("Sketches", "Scribbler"), tabData("Mail")});
        ViewController* apps = viewOf(dock, "Apps");
        QMetaObject::invokeMethod(tabItem(dock, "Apps")->identifier(), "addFileButtons",
                                  Q_ARG(QStringList, QStringList({letter})));
        apps->addWebLink("http://www.example.org/index.html", "www.example.org/index.html", true);
        viewOf(dock, "Mail")->addEmailLink("mailto:ann@example.org", "Ann", QString(), false, true);
        // The item sheet's result, then another file: both must survive the round trip.
        KavelItemDataPtr renamed = dock->getWindowData()->getTabData().first()->getItemData().first()->copy();
        renamed->setLabel("Letter to Ann");
        apps->updateItemData(renamed);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(notes)});
        ButtonMatrix* matrix = matrixOf(dock, "Apps");
        ScriptedDragSession::dropOn(matrix, matrix->rect().center(), &mime, Qt::CopyAction);
        // Apps, Sketches, Mail becomes Mail, Apps, Sketches, which is why Mail is at index 0 in
        // the checks after reopening.
        skinOf(dock)->updateTabOrder(tabData("Mail"), 0);
        ASSERT_TRUE(dock->saveToFile(path, KavelDocument::kDocumentType));
        EXPECT_FALSE(dock->isDocumentEdited());
        // Destroys the saved dock before its file is read, so that nothing below can come from the
        // old document in memory. The inner dock pointer is invalid from here on.
        documents.clear();
        flush();
    }

    auto reopened = std::make_unique<KavelDocument>(*host);
    ASSERT_TRUE(reopened->readFromFile(path));
    reopened->makeWindowControllers();
    KavelDocument* dock = reopened.get();
    documents.push_back(std::move(reopened));
    flush();
    EXPECT_EQ(tabLabels(dock), QStringList({"Mail", "Apps", "Sketches", "+", "info"}));
    EXPECT_EQ(dataOrders(dock), QList<int>({0, 1, 2}));
    const QList<KavelViewDataPtr>& tabs = dock->getWindowData()->getTabData();
    EXPECT_EQ(tabs.at(2)->getType(), "Scribbler");
    EXPECT_EQ(itemLabels(tabs.at(0)), QStringList({"Ann"}));
    EXPECT_EQ(itemLabels(tabs.at(1)), QStringList({"Letter to Ann", "example.org/index", "notes"}));
    EXPECT_EQ(tabs.at(1)->getItemData().at(0)->getRawLink(), letter);
    EXPECT_EQ(tabs.at(1)->getItemData().at(1)->getType(), "Web Link");
    EXPECT_EQ(tabs.at(1)->getItemData().at(2)->getRawLink(), notes);
    EXPECT_EQ(buttonTitles(matrixOf(dock, "Mail")), QStringList({"Ann"}));
    EXPECT_FALSE(dock->isDocumentEdited());
    EXPECT_EQ(dock->getWindowData()->getType(), "KLStandard");
}

} // namespace
