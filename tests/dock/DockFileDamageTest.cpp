/*
 * Archives one dock from a real document, then loads those bytes whole, cut short and with single
 * bytes changed. SetUp rebuilds the bytes before each test, and the tests only copy from them. The
 * pointer returned by getWindowData shows whether a load took effect: a refused load must leave
 * the same object in place, an accepted one must put another there.
 */
#include "KavelDocument.h"

#include "ArchiveReader.h"
#include "DockTestSupport.h"
#include "KLSkinManager.h"
#include "KavelArchiving.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A real dock file with every kind of value the archive holds, and documents to feed it to.
class DockFileDamageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::freshHome();
        host = std::make_unique<FakeDocumentHost>(std::make_shared<KLSkinManager>(plugIns.path()));
        KavelDocument document(*host);
        KavelSkinDataPtr data = document.getWindowData();
        data->setWindowFrameName("Damage");
        data->addSkinPrefsData("KLStandard", {{"Alpha", 0.5}, {"Columns", 3}, {"Open", true}, {"Tags", QVariantList{"a", 2}}});
        // Gives two tabs of three items. The indexes vary the icon colours, so tab 1, item 2 is
        // (100, 100, 90), and only item 1 has a custom icon and only item 2 a custom font.
        for (int t = 0; t < 2; ++t) {
            auto tab = KavelViewData::create();
            tab->setLabel(QString("Tab %1").arg(t));
            tab->setDefaultSound(ArchivedSound("Pop.aiff", QByteArray(40, 'p')));
            for (int i = 0; i < 3; ++i) {
                auto item = KavelItemData::create();
                item->setRawLink(QString("/Users/jo/file%1-%2").arg(t).arg(i));
                item->setType("File");
                QImage icon(3, 3, QImage::Format_ARGB32);
                icon.fill(QColor(t * 100, i * 50, 90));
                item->setIconPicture(icon);
                item->setCustomIcon(i == 1);
                item->setLabelFont(QFont("DejaVu Sans", 9));
                item->setCustomFont(i == 2);
                item->setSoundChoice("Custom");
                item->setClickSound(ArchivedSound("Tick.aiff", QByteArray(16, 't')));
                tab->getItemData().append(item);
            }
            data->getTabData().append(tab);
        }
        std::optional<QByteArray> bytes = document.dataRepresentationOfType(KavelDocument::kDocumentType, nullptr);
        ASSERT_TRUE(bytes);
        file = *bytes;
    }

    QTemporaryDir plugIns;
    std::unique_ptr<FakeDocumentHost> host;
    QByteArray file;
    QuietLog quiet;
};

TEST_F(DockFileDamageTest, TheUndamagedFileLoads)
{
    KavelDocument document(*host);
    QString error;
    EXPECT_TRUE(document.loadDataRepresentation(file, KavelDocument::kDocumentType, &error)) << error.toStdString();
    EXPECT_EQ(document.getWindowData()->getTabData().size(), 2);
}

TEST_F(DockFileDamageTest, EveryTruncatedPrefixIsRefusedWithoutTouchingTheDocument)
{
    KavelDocument document(*host);
    const KavelSkinDataPtr before = document.getWindowData();
    // Starts with an empty file and stops one byte short of the whole. One document takes all the
    // prefixes, so anything a refused load left behind would carry over to the next.
    for (qsizetype length = 0; length < file.size(); ++length) {
        QString error;
        ASSERT_FALSE(document.loadDataRepresentation(file.left(length), KavelDocument::kDocumentType, &error))
            << "a prefix of " << length << " bytes loaded";
        ASSERT_FALSE(error.isEmpty());
        ASSERT_EQ(document.getWindowData(), before);
    }
}

TEST_F(DockFileDamageTest, FlippedBytesEitherLoadOrAreRefusedCleanly)
{
    int refused = 0;
    int loaded = 0;
    for (qsizetype at = 0; at < file.size(); ++at) {
        // The masks flip the lowest bit, the highest bit and all bits: 0x44 becomes 0x45, 0xC4 and
        // 0xBB.
        for (const char mask : {'\x01', '\x80', '\xff'}) {
            QByteArray damaged = file;
            damaged[at] = char(damaged[at] ^ mask);
            // A fresh document each time, because an accepted load replaces the window data.
            KavelDocument document(*host);
            const KavelSkinDataPtr before = document.getWindowData();
            QString error;
            if (document.loadDataRepresentation(damaged, KavelDocument::kDocumentType, &error)) {
                ++loaded; // e.g. a changed letter of a label: still a whole, valid dock
                ASSERT_NE(document.getWindowData(), before);
            } else {
                ++refused;
                ASSERT_EQ(document.getWindowData(), before);
            }
        }
    }
    // Both outcomes must occur, or a reader that refused or accepted everything would pass the
    // loop.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

} // namespace
