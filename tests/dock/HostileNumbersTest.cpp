// Docks and button templates whose numbers are NaN, infinite or absurd open, and draw, with the
// numbers brought back to a sane range (run under UBSan in the fuzz build as well).
#include "KLButtonCell.h"
#include "KLButtonTemplate.h"
#include "KavelDocument.h"

#include "DockTestSupport.h"
#include "KLSkinManager.h"
#include "KavelItemData.h"
#include "KavelViewData.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Replaces every stored copy of a marker float (in either byte order); false when none was found.
bool replaceFloat(QByteArray& bytes, float marker, float value)
{
    bool found = false;
    // Tries both byte orders, so the caller need not know which one the archive uses.
    for (const bool big : {false, true}) {
        char from[4];
        char to[4];
        if (big) {
            qToBigEndian(marker, from);
            qToBigEndian(value, to);
        } else {
            qToLittleEndian(marker, from);
            qToLittleEndian(value, to);
        }
        // The search resumes after the four bytes just written, so a replacement is not matched
        // again. The value has the marker's length, so nothing else in the file moves.
        for (qsizetype at = bytes.indexOf(QByteArray(from, 4)); at >= 0; at = bytes.indexOf(QByteArray(from, 4), at + 4)) {
            // data() detaches the array first, so the caller's clean copy, which shares the same
            // storage, keeps its markers.
            std::memcpy(bytes.data() + at, to, 4);
            found = true;
        }
    }
    return found;
}

// NaN fails every ordered comparison, infinities and 1e30 do not fit an int, and 40000 is an
// ordinary number that merely exceeds the limits of 1024 and 500 checked below.
const struct
{
    const char* name;
    float value;
} kHostile[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"infinity", std::numeric_limits<float>::infinity()},
    {"-infinity", -std::numeric_limits<float>::infinity()},
    {"1e30", 1e30f},
    {"-1e30", -1e30f},
    {"40000", 40000.0f},
};

TEST(HostileNumbersTest, AButtonTemplateWithHostileSizesReadsClampedAndDraws)
{
    TestEnvironment::freshHome();
    QTemporaryDir folder;
    auto original = KLButtonTemplate::create();
    original->setTemplateName("Odd");
    // Quarters are exact in a 32-bit float, so the markers in the file match the float literals
    // byte for byte. All four differ, so each can be found separately.
    original->setButtonSize({777.25, 555.75});
    original->setImageSize({333.25, 222.75});
    ASSERT_TRUE(original->saveTemplateToFile(folder.path()));
    const QByteArray clean = TestEnvironment::readFile(folder.filePath("Odd.klbutton"));

    for (const auto& h : kHostile) {
        SCOPED_TRACE(h.name);
        // Starts again from the clean bytes, because the markers are gone once they have been
        // replaced.
        QByteArray bytes = clean;
        for (float marker : {777.25f, 555.75f, 333.25f, 222.75f})
            ASSERT_TRUE(replaceFloat(bytes, marker, h.value));
        const QString path = folder.filePath("Hostile.klbutton");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out the buffered bytes before readTemplateFile opens the path.
        file.close();

        QString error;
        const KLButtonTemplatePtr read = KLButtonTemplate::readTemplateFile(path, &error);
        ASSERT_TRUE(read) << error.toStdString();
        for (const QSizeF size : {read->getButtonSize(), read->getImageSize()}) {
            // Written as two comparisons that must both be true, so a NaN fails here too.
            EXPECT_TRUE(size.width() >= 0 && size.width() <= 1024) << size.width();
            EXPECT_TRUE(size.height() >= 0 && size.height() <= 1024) << size.height();
        }
        KavelItemData item;
        item.setType("Email");
        KLButtonCell cell;
        // Makes the template draw at the size it read, which is where an unclamped number would
        // matter. lastImage then gives the picture drawn.
        read->updateButton(cell, item, KavelViewData(), true);
        EXPECT_LE(read->lastImage().width(), 1024);
        EXPECT_LE(read->lastImage().height(), 1024);
    }
}

TEST(HostileNumbersTest, ADockWithHostileSpacingOpensWithSaneSpacing)
{
    TestEnvironment::freshHome();
    QTemporaryDir plugIns;
    FakeDocumentHost host(std::make_shared<KLSkinManager>(plugIns.path()));
    QByteArray clean;
    {
        KavelDocument document(host);
        document.getWindowData()->setSpacing({333.25, 222.75});
        auto tab = KavelViewData::create();
        // The tab has the same spacing as the window, so one replaceFloat call changes both.
        tab->setSpacing({333.25, 222.75});
        document.getWindowData()->getTabData().append(tab);
        const std::optional<QByteArray> bytes = document.dataRepresentationOfType(KavelDocument::kDocumentType, nullptr);
        ASSERT_TRUE(bytes);
        clean = *bytes;
    }
    for (const auto& h : kHostile) {
        SCOPED_TRACE(h.name);
        QByteArray bytes = clean;
        ASSERT_TRUE(replaceFloat(bytes, 333.25f, h.value));
        ASSERT_TRUE(replaceFloat(bytes, 222.75f, h.value));
        KavelDocument document(host);
        QString error;
        ASSERT_TRUE(document.loadDataRepresentation(bytes, KavelDocument::kDocumentType, &error)) << error.toStdString();
        // The window's spacing goes in first, and the NaN check below relies on that.
        QList<QSizeF> spacings{document.getWindowData()->getSpacing()};
        for (const KavelViewDataPtr& t : document.getWindowData()->getTabData())
            spacings << t->getSpacing();
        for (const QSizeF& spacing : spacings) {
            EXPECT_TRUE(spacing.width() >= 0 && spacing.width() <= 500) << spacing.width();
            EXPECT_TRUE(spacing.height() >= 0 && spacing.height() <= 500) << spacing.height();
            // What the views do with it: whole pixels.
            EXPECT_LE(spacing.toSize().width(), 500);
        }
        // NaN has no nearest limit to be clamped to, so the window's spacing must fall back to 5
        // by 5.
        if (std::isnan(h.value)) {
            EXPECT_EQ(spacings.first(), QSizeF(5, 5));
        }
    }
}

} // namespace
