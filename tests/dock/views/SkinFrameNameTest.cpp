#include "SkinTestSupport.h"

#include "KavelPanels.h"
#include "QtPrinters.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QTime>

namespace {

// Says yes to every question (the revert's).
class YesPanels final : public KavelPanels
{
public:
    std::optional<QString> chooseSkinBundle(QWidget*, const QString&) override { return std::nullopt; }
    bool confirm(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return true; }
};

class SkinFrameNameTest : public SkinFixture
{
protected:
    SkinFrameNameTest() { KavelPanels::install(std::make_unique<YesPanels>()); }
    ~SkinFrameNameTest() override { KavelPanels::install(nullptr); }

    // A dock file of one tab; without a frame name it is one no KavelDock has opened yet.
    void writeDock(const QString& path, const QString& frameName = QString())
    {
        KavelDocument document(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData({tabData("Apps")});
        data->setType(QStringLiteral("KLStandard"));
        if (!frameName.isNull())
            data->setWindowFrameName(frameName);
        document.setWindowData(data);
        ASSERT_TRUE(document.saveToFile(path, KavelDocument::kDocumentType));
    }
    // Opened as KavelDock opens the files it is handed: one after another, with no pause between.
    KavelDocument* openDock(const QString& path)
    {
        auto document = std::make_unique<KavelDocument>(*host);
        EXPECT_TRUE(document->readFromFile(path));
        document->makeWindowControllers();
        document->showWindows();
        documents.push_back(std::move(document));
        return documents.back().get();
    }
    static QString frameNameOf(KavelDocument* dock) { return dock->getWindowData()->getWindowFrameName(); }
    static QString keptFrame(const QString& name)
    {
        return UserDefaults::standard().stringForKey(QStringLiteral("NSWindow Frame ") + name);
    }
    static QString frameText(const QRect& frame)
    {
        return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    }
    static QRect moveTo(KavelDocument* dock, const QPoint& place)
    {
        windowOf(dock)->move(place);
        flush();
        return windowOf(dock)->geometry();
    }
};

TEST_F(SkinFrameNameTest, DocksOpenedTogetherKeepFramesOfTheirOwn)
{
    const QString pathA = home + "/A.kldock";
    const QString pathB = home + "/B.kldock";
    writeDock(pathA);
    writeDock(pathB);
    KavelDocument* a = openDock(pathA);
    KavelDocument* b = openDock(pathB);
    flush();
    const QString nameA = frameNameOf(a);
    ASSERT_FALSE(nameA.isEmpty());
    ASSERT_FALSE(frameNameOf(b).isEmpty());
    EXPECT_NE(frameNameOf(b), nameA);
    ASSERT_TRUE(a->saveDocument());
    ASSERT_TRUE(b->saveDocument());

    const QRect placeA = moveTo(a, {120, 130});
    EXPECT_EQ(keptFrame(nameA), frameText(placeA));
    EXPECT_TRUE(keptFrame(frameNameOf(b)).isEmpty()) << "moving A keeps nothing for B";
    const QRect placeB = moveTo(b, {500, 400});
    ASSERT_NE(placeB.topLeft(), placeA.topLeft());
    EXPECT_EQ(keptFrame(nameA), frameText(placeA)) << "moving B leaves A's place alone";

    // Reverted, A comes back where A was, under its own name.
    ASSERT_TRUE(a->isDocumentEdited());
    ASSERT_TRUE(a->revertToSaved());
    flush();
    EXPECT_EQ(frameNameOf(a), nameA);
    EXPECT_EQ(windowOf(a)->geometry(), placeA);
}

// A dock the settings keep a frame for (one open in an earlier run, closed in this one) keeps it:
// a new dock takes another name even when it is made in the second that name tells.
TEST_F(SkinFrameNameTest, ANewDockTakesNoNameTheSettingsKeep)
{
    QStringList kept;
    {
        UserDefaults::Batch batch(UserDefaults::standard());
        const QDateTime now = QDateTime::currentDateTime();
        for (int second = -5; second <= 120; ++second) {
            const QDateTime date = now.addSecs(second);
            const int offset = date.offsetFromUtc();
            const QString name = date.toString("yyyy-MM-dd HH:mm:ss ") + (offset < 0 ? '-' : '+') +
                                 QTime(0, 0).addSecs(qAbs(offset)).toString("hhmm");
            UserDefaults::standard().setObject("NSWindow Frame " + name, QStringLiteral("7 8 300 200"));
            kept.append(name);
        }
    }
    KavelDocument* dock = newDock({tabData("Apps")});
    flush();
    const QString name = frameNameOf(dock);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_FALSE(kept.contains(name)) << name.toStdString();
    EXPECT_TRUE(keptFrame(name).isEmpty());
    EXPECT_NE(windowOf(dock)->geometry().topLeft(), QPoint(7, 8));
}

// Two files of one frame name (a dock file copied): the second opens where they were and then
// keeps a name, and a place, of its own; the first keeps the name.
TEST_F(SkinFrameNameTest, ACopiedDockGetsANameOfItsOwn)
{
    const QString original = home + "/Original.kldock";
    const QString copy = home + "/Copy.kldock";
    writeDock(original, "Shared");
    ASSERT_TRUE(QFile::copy(original, copy));
    UserDefaults::standard().setObject("NSWindow Frame Shared", QStringLiteral("60 70 320 240"));

    KavelDocument* first = openDock(original);
    KavelDocument* second = openDock(copy);
    flush();
    EXPECT_EQ(frameNameOf(first), "Shared");
    const QString own = frameNameOf(second);
    EXPECT_NE(own, "Shared");
    EXPECT_FALSE(own.isEmpty());
    // The window keeps at least its own smallest size; the place is what is kept.
    EXPECT_EQ(windowOf(first)->geometry().topLeft(), QPoint(60, 70));
    EXPECT_EQ(windowOf(second)->geometry().topLeft(), QPoint(60, 70));
    // The new name is the copy's from now on: it is saved in the copy's file.
    EXPECT_FALSE(second->isDocumentEdited());
    KavelDocument reread(*host);
    ASSERT_TRUE(reread.readFromFile(copy));
    EXPECT_EQ(reread.getWindowData()->getWindowFrameName(), own);

    const QRect moved = moveTo(second, {300, 310});
    EXPECT_EQ(keptFrame(own), frameText(moved));
    EXPECT_EQ(keptFrame("Shared"), "60 70 320 240");
}

// A name is in use only while its dock is open: a dock closed and opened again keeps its name,
// and so does a dock whose window a skin change replaces.
TEST_F(SkinFrameNameTest, ADockKeepsItsNameAcrossReopeningAndSkinChanges)
{
    const QString path = home + "/Mine.kldock";
    writeDock(path, "Mine");
    KavelDocument* dock = openDock(path);
    flush();
    ASSERT_EQ(frameNameOf(dock), "Mine");
    dock->close();
    // Opened again before the closed window is gone.
    KavelDocument* again = openDock(path);
    EXPECT_EQ(frameNameOf(again), "Mine");
    again->changeSkins();
    flush();
    EXPECT_EQ(frameNameOf(again), "Mine");
}

} // namespace
