/*
 * Checks how button templates are registered, looked up, applied to button cells and kept in
 * files. Most tests go through KLButtonManager, whose updateButton finds a template by name and
 * skin and lets it dress the cell; the file tests use a template directly. Flat-coloured icons
 * stand in for the workspace's own, so one pixel tells which icon a cell received. The icon
 * provider and the resource folder are global state, which the fixture sets before each test and
 * clears after it.
 */
#include "KLButtonCell.h"
#include "KLButtonManager.h"
#include "KLButtonTemplate.h"

#include "HostileFiles.h"
#include "KavelArchiving.h"
#include "KavelItemData.h"
#include "KavelResources.h"
#include "KavelViewData.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "WarningCollector.h"
#include "WorkspaceIcons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// QIcon does not enlarge a pixmap, so the source has to be at least as large as the images asked
// for. At 64 pixels it covers the largest built-in template image, 48.
QIcon solidIcon(const QColor& colour)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Icons that tell a file's icon from the web-page icon at a glance.
class ColourIcons final : public WorkspaceIcons
{
public:
    // The path is ignored, so the links used in the tests need not exist.
    QIcon iconForFile(const QString&) const override { return solidIcon(Qt::red); }
    QIcon iconForFileType(const QString& extension) const override
    {
        // Types other than html are gray, a colour no test expects, so a request for the wrong
        // type shows up.
        return extension == QLatin1String("html") ? solidIcon(Qt::blue) : solidIcon(Qt::gray);
    }
};

// The default side of 40 differs from the 32 of the "Default" template, so a custom picture has to
// be scaled to pass the size check.
QImage solidImage(const QColor& colour, int side = 40)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class ButtonTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::freshHome();
        KavelResources::setExtraResourceFolder(QStringLiteral(SUITE_TEST_DATA "/../../../dock/app/Resources"));
        WorkspaceIcons::install(std::make_unique<ColourIcons>());
    }
    // Runs even when an ASSERT ended the test early, so the global settings do not leak into the
    // next test.
    void TearDown() override
    {
        WorkspaceIcons::install(nullptr);
        KavelResources::setExtraResourceFolder({});
    }

    // Makes a template that just the given skin may use. It is not registered: the caller still
    // has to pass it to addButtonTemplate.
    static KLButtonTemplatePtr privateTemplate(const QString& name, const QString& skin)
    {
        auto t = KLButtonTemplate::create();
        t->setTemplateName(name);
        t->setSkinName(skin);
        t->setButtonSize({64, 64});
        t->setImageSize({24, 24});
        t->setPublic(false);
        return t;
    }

    // GoogleTest builds a new fixture for each test, so templates added or deleted in one do not
    // reach another.
    KLButtonManager manager;
};

TEST_F(ButtonTemplateTest, BuiltInTemplatesHaveTheirLooks)
{
    struct Case
    {
        QString name;
        QSizeF button;
        QSizeF image;
        int position;
        int alignment;
    };
    const Case cases[] = {
        {"Default", {80, 60}, {32, 32}, KLButtonCell::ImageAbove, KLButtonCell::AlignNatural},
        {"Small", {50, 50}, {16, 16}, KLButtonCell::ImageAbove, KLButtonCell::AlignNatural},
        {"Large", {80, 80}, {48, 48}, KLButtonCell::ImageAbove, KLButtonCell::AlignNatural},
        {"Text", {120, 26}, {16, 16}, KLButtonCell::ImageLeft, KLButtonCell::AlignLeft},
    };
    // The order counts as well as the names. A skin that nobody registered still gets the public
    // templates.
    EXPECT_EQ(manager.availableTemplatesForSkin("AnySkin"), (QStringList{"Default", "Small", "Large", "Text"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const KLButtonTemplatePtr t = manager.getButtonTemplate(c.name, QString());
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getTemplateName(), c.name);
        EXPECT_EQ(t->getButtonSize(), c.button);
        EXPECT_EQ(t->getImageSize(), c.image);
        EXPECT_EQ(t->getImagePosition(), c.position);
        EXPECT_EQ(t->getTextAlignment(), c.alignment);
        EXPECT_EQ(t->getGradient(), 1);
        EXPECT_EQ(t->getBezel(), 2);
        EXPECT_TRUE(t->getBordered());
        EXPECT_TRUE(t->getPublic());
        EXPECT_TRUE(t->getSkinName().isEmpty());
    }
}

TEST_F(ButtonTemplateTest, LookupGoesByNameAndSkin)
{
    const KLButtonTemplatePtr quote = privateTemplate("Quote", "Quillon");
    ASSERT_TRUE(manager.addButtonTemplate(quote));
    // Kept for comparison by pointer: the lookups below must return this same shared object, not
    // an equal copy.
    const KLButtonTemplatePtr fallback = manager.getButtonTemplate("Default", "Quillon");

    struct Case
    {
        QString name;
        QString skin;
        KLButtonTemplatePtr expected;
    };
    // Two kinds of failure are kept apart. A registered name that the skin may not use gives null,
    // while a name that is not registered gives the default template.
    const Case cases[] = {
        {"Quote", "Quillon", quote},       // private, asked by its skin
        {"Quote", "KLStandard", nullptr},  // private to another skin
        {"Quote", QString(), nullptr},     // the launcher view asks with no skin
        {"Nobody", "Quillon", fallback},   // not registered: the default
        {"", "KLStandard", fallback},
        {"Default", QString(), fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + " for " + c.skin).toStdString());
        EXPECT_EQ(manager.getButtonTemplate(c.name, c.skin), c.expected);
    }

    // The private template comes after the built-in ones, and only for its own skin.
    EXPECT_EQ(manager.availableTemplatesForSkin("Quillon"), (QStringList{"Default", "Small", "Large", "Text", "Quote"}));
    EXPECT_EQ(manager.availableTemplatesForSkin("KLStandard"), (QStringList{"Default", "Small", "Large", "Text"}));
}

TEST_F(ButtonTemplateTest, RegisteringAndDeletingKeepTheBuiltInsSafe)
{
    auto impostor = KLButtonTemplate::create();
    impostor->setTemplateName("Small");
    impostor->setButtonSize({999, 999});
    // A name in use is refused, and the registered template stays: "Small" is still 50 by 50, not
    // 999 by 999.
    EXPECT_FALSE(manager.addButtonTemplate(impostor));
    EXPECT_EQ(manager.getButtonTemplate("Small", {})->getButtonSize(), QSizeF(50, 50));

    // The default cannot be deleted, since lookups of unregistered names fall back on it.
    manager.deleteButtonTemplate("Default");
    EXPECT_EQ(manager.getButtonTemplate("Default", {})->getTemplateName(), "Default");

    // Other built-in templates can be deleted. The name then counts as unregistered, so its lookup
    // gives the default.
    manager.deleteButtonTemplate("Large");
    EXPECT_EQ(manager.getButtonTemplate("Large", {})->getTemplateName(), "Default");
    EXPECT_EQ(manager.availableTemplatesForSkin({}), (QStringList{"Default", "Small", "Text"}));

    // The name is free again.
    auto large = KLButtonTemplate::create();
    large->setTemplateName("Large");
    // Public, because the lookup below passes no skin and would get null for a private template.
    large->setPublic(true);
    EXPECT_TRUE(manager.addButtonTemplate(large));
    EXPECT_EQ(manager.getButtonTemplate("Large", {}), large);
}

// The picture a cell is expected to show, named by its source: the first two come from
// ColourIcons, the next three from the resources, and Own is the item's picture.
enum class Icon { File, WebPage, Email, GroupEmail, Question, Own };

TEST_F(ButtonTemplateTest, DressingPicksTheIconByLinkTypeCustomLooksAndMissingTargets)
{
    struct Case
    {
        QString linkType;
        bool allowCustom;
        bool notFound;
        bool customIcon;
        Icon expected;
    };
    // The rules behind the rows: a custom icon counts only where custom looks are allowed. A
    // missing target gives the question mark, except for web links and for e-mail with custom
    // looks. Without custom looks, e-mail items get the plain file icon. So "File", false, false,
    // true has a green picture of its own and still shows the red file icon.
    const Case cases[] = {
        {"File", true, false, false, Icon::File},
        {"File", true, true, false, Icon::Question},
        {"File", false, true, false, Icon::Question},
        {"File", true, false, true, Icon::Own},
        {"File", false, false, true, Icon::File},
        {"App", true, false, false, Icon::File},
        {"Folder", false, false, false, Icon::File},
        {"Web Link", true, false, false, Icon::WebPage},
        {"Web Link", false, true, false, Icon::WebPage},
        {"Web Link", true, false, true, Icon::Own},
        {"Email", true, true, false, Icon::Email},
        {"Email", false, false, false, Icon::File},
        {"Email", false, true, false, Icon::Question},
        {"Group Email", true, false, false, Icon::GroupEmail},
        {"Group Email", false, false, false, Icon::File},
        {"Bogus", true, false, false, Icon::File},
        {"Unknown", true, true, false, Icon::Question},
    };
    const QSize side(32, 32);
    // Scales the resource to the cell's size so that whole images can be compared. The scaling
    // mode matters: another one would give different pixels and fail the comparison.
    const auto resource = [&](const QString& name) {
        const QImage image = KavelResources::image(name);
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        return image.scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const KavelViewData tab;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 custom %2 notFound %3 customIcon %4")
                         .arg(c.linkType)
                         .arg(c.allowCustom)
                         .arg(c.notFound)
                         .arg(c.customIcon)
                         .toStdString());
        KavelItemData item;
        item.setType(c.linkType);
        item.setRawLink("/somewhere/thing");
        item.setNotFound(c.notFound);
        item.setCustomIcon(c.customIcon);
        // Set in every case, so a template that used the item's picture where it should not would
        // show green.
        item.setIconPicture(solidImage(Qt::green));
        KLButtonCell cell;
        manager.updateButton(cell, item, tab, "Default", "KLStandard", c.allowCustom);

        const QImage image = cell.image();
        ASSERT_EQ(image.size(), side);
        // Flat colours need just the centre pixel of the 32 by 32 image, while resource pictures
        // are compared in full.
        switch (c.expected) {
        case Icon::File: EXPECT_EQ(image.pixelColor(16, 16), QColor(Qt::red)); break;
        case Icon::WebPage: EXPECT_EQ(image.pixelColor(16, 16), QColor(Qt::blue)); break;
        case Icon::Own: EXPECT_EQ(image.pixelColor(16, 16), QColor(Qt::green)); break;
        case Icon::Email: EXPECT_EQ(image, resource("email")); break;
        case Icon::GroupEmail: EXPECT_EQ(image, resource("groupEmail")); break;
        case Icon::Question: EXPECT_EQ(image, resource("question.tiff")); break;
        }
    }
}

TEST_F(ButtonTemplateTest, DressingPicksSoundAndFontByChoiceAndCustomLooks)
{
    // The template, the tab and the item each get a sound and a font size of their own (15, 9 and
    // 12 points), so the result shows which of them it came from.
    auto chime = KLButtonTemplate::create();
    chime->setTemplateName("Chime");
    chime->setPublic(true);
    chime->setImageSize({16, 16});
    const ArchivedSound templateSound("template.aiff", "T");
    QFont templateFont("DejaVu Serif");
    templateFont.setPointSizeF(15);
    chime->setSound(templateSound);
    chime->setFont(templateFont);
    ASSERT_TRUE(manager.addButtonTemplate(chime));

    KavelViewData tab;
    const ArchivedSound tabSound("tab.aiff", "TAB");
    tab.setDefaultSound(tabSound);
    QFont tabFont("DejaVu Sans");
    tabFont.setPointSizeF(9);
    tab.setDefaultFont(tabFont);
    const ArchivedSound itemSound("item.aiff", "ITEM");
    QFont itemFont("DejaVu Sans Mono");
    itemFont.setPointSizeF(12);
    // Put on the cell before it is dressed, to tell a sound left alone from one that was cleared.
    const ArchivedSound earlier("earlier.aiff", "E");

    const QString none = KavelArchiving::localized("None");
    const QString deflt = KavelArchiving::localized("Default");
    const QString custom = KavelArchiving::localized("Custom");
    struct Case
    {
        QString choice;
        bool customFont;
        bool allowCustom;
        ArchivedSound sound;
        QFont font;
    };
    // With custom looks, the choice selects the tab's sound, the item's or none, and the
    // customFont flag selects the item's font over the tab's. Without them the template supplies
    // both, whatever the item says: even "None" gets the template's sound.
    const Case cases[] = {
        {deflt, false, true, tabSound, tabFont},
        {custom, true, true, itemSound, itemFont},
        {none, false, true, ArchivedSound(), tabFont},
        {"Loud", true, true, earlier, itemFont}, // no known choice: the cell keeps its sound
        {custom, true, false, templateSound, templateFont},
        {none, false, false, templateSound, templateFont},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.choice + (c.allowCustom ? " custom" : " plain")).toStdString());
        KavelItemData item;
        item.setType("File");
        item.setLabel("Notes");
        item.setSoundChoice(c.choice);
        item.setClickSound(itemSound);
        item.setCustomFont(c.customFont);
        item.setLabelFont(itemFont);
        KLButtonCell cell;
        cell.setSound(earlier);
        manager.updateButton(cell, item, tab, "Chime", "KLStandard", c.allowCustom);
        EXPECT_EQ(cell.sound(), c.sound);
        // Stops the test if there is no font, because the next line dereferences it.
        ASSERT_TRUE(cell.font());
        EXPECT_EQ(*cell.font(), c.font);
        EXPECT_EQ(cell.title(), "Notes");
    }
}

TEST_F(ButtonTemplateTest, TheTextTemplatePutsASmallIconLeftOfALeftAlignedTitle)
{
    KavelItemData item;
    item.setType("Email");
    item.setLabel("Mail Ada");
    item.setRawLink("mailto:ada@example.org");
    KLButtonCell cell;
    // A new cell starts transparent, so the later check shows that dressing it changed that.
    ASSERT_TRUE(cell.isTransparent());
    manager.updateButton(cell, item, KavelViewData(), "Text", {}, true);
    EXPECT_EQ(cell.image().size(), QSize(16, 16));
    EXPECT_EQ(cell.imagePosition(), KLButtonCell::ImageLeft);
    EXPECT_EQ(cell.alignment(), KLButtonCell::AlignLeft);
    EXPECT_EQ(KLButtonCell::qtAlignment(cell.alignment()), Qt::AlignLeft);
    EXPECT_EQ(cell.title(), "Mail Ada");
    EXPECT_FALSE(cell.isTransparent());
    EXPECT_TRUE(cell.isBordered());
    EXPECT_EQ(cell.buttonType(), KLButtonCell::MomentaryPushIn);
    EXPECT_EQ(cell.gradientType(), KLButtonCell::GradientConcaveWeak);
    EXPECT_EQ(cell.bezelStyle(), KLButtonCell::BezelRegularSquare);
    // The template keeps the last image it made, which must be the one the cell was given.
    EXPECT_EQ(manager.getButtonTemplate("Text", {})->lastImage(), cell.image());
    // The shared picture itself keeps its size for the next cell.
    EXPECT_EQ(KavelResources::image("email").size(), QSize(64, 64));
}

TEST_F(ButtonTemplateTest, APrivateTemplateOfAnotherSkinLeavesTheCellAlone)
{
    ASSERT_TRUE(manager.addButtonTemplate(privateTemplate("Quote", "Quillon")));
    KavelItemData item;
    item.setLabel("Unchanged?");
    KLButtonCell cell;
    cell.setTitle("Before");
    // The lookup gives null for this skin, and updateButton must then leave the cell untouched
    // instead of using the default template.
    manager.updateButton(cell, item, KavelViewData(), "Quote", "KLStandard", true);
    EXPECT_EQ(cell.title(), "Before");
    EXPECT_TRUE(cell.isTransparent());
    // The same call with the owning skin does dress the cell, so the skin alone made the
    // difference. The 24 by 24 image is the size set in privateTemplate.
    manager.updateButton(cell, item, KavelViewData(), "Quote", "Quillon", true);
    EXPECT_EQ(cell.title(), "Unchanged?");
    EXPECT_EQ(cell.image().size(), QSize(24, 24));
}

TEST_F(ButtonTemplateTest, ATemplateFileThatIsNotARegularFileOrTooLargeIsRefused)
{
    QTemporaryDir folder;
    for (const HostileFiles::Case& c : HostileFiles::make(folder.path(), "Roomy.klbutton")) {
        SCOPED_TRACE(c.name.toStdString());
        QString error;
        EXPECT_FALSE(KLButtonTemplate::readTemplateFile(c.path, &error));
        // The error has to begin with the path, so that the message tells which file was refused.
        EXPECT_TRUE(error.startsWith(c.path + ": ")) << error.toStdString();
    }
}

TEST_F(ButtonTemplateTest, TemplateFilesAndCopiesKeepEveryFieldButTheImage)
{
    QTemporaryDir folder;
    // A subclass is used on purpose: the copy must be a plain KLButtonTemplate that still has the
    // subclass's values.
    KLStandardButton builtIn;
    builtIn.setTemplateName("Roomy");
    builtIn.setSkinName("Nocturne");
    builtIn.setPublic(false);
    builtIn.setGradient(4);
    builtIn.setBezel(3);
    builtIn.setSound(ArchivedSound("pop.aiff", "POP"));
    KavelItemData item;
    item.setType("Email");
    KLButtonCell cell;
    // Dressing a cell fills lastImage. Without it the later checks that the copy and the file
    // carry no image would prove nothing.
    builtIn.updateButton(cell, item, KavelViewData(), true);
    ASSERT_FALSE(builtIn.lastImage().isNull());

    const KLButtonTemplatePtr copy = builtIn.copy();
    // typeid on the dereferenced pointer gives the object's actual class, so a copy that was still
    // a KLStandardButton would fail.
    EXPECT_EQ(typeid(*copy), typeid(KLButtonTemplate));
    EXPECT_TRUE(copy->lastImage().isNull());

    ASSERT_TRUE(builtIn.saveTemplateToFile(folder.path()));
    QString error;
    const KLButtonTemplatePtr read = KLButtonTemplate::readTemplateFile(folder.filePath("Roomy.klbutton"), &error);
    ASSERT_TRUE(read) << error.toStdString();
    // The copy and the template read back must agree on the same values. The sizes, 80 by 60 and
    // 32 by 32, are not set in this test but come from KLStandardButton.
    for (const KLButtonTemplatePtr& t : {copy, read}) {
        EXPECT_EQ(t->getTemplateName(), "Roomy");
        EXPECT_EQ(t->getSkinName(), "Nocturne");
        EXPECT_FALSE(t->getPublic());
        EXPECT_EQ(t->getButtonSize(), QSizeF(80, 60));
        EXPECT_EQ(t->getImageSize(), QSizeF(32, 32));
        EXPECT_EQ(t->getGradient(), 4);
        EXPECT_EQ(t->getBezel(), 3);
        EXPECT_EQ(t->getImagePosition(), KLButtonCell::ImageAbove);
        EXPECT_EQ(t->getTextAlignment(), KLButtonCell::AlignNatural);
        EXPECT_TRUE(t->getBordered());
        EXPECT_TRUE(t->lastImage().isNull());
        // Sound and font have no getters: they show on a cell dressed without custom looks.
        KLButtonCell plain;
        t->updateButton(plain, item, KavelViewData(), false);
        EXPECT_EQ(plain.sound(), ArchivedSound("pop.aiff", "POP"));
        ASSERT_TRUE(plain.font());
        EXPECT_EQ(plain.font()->pointSizeF(), 10);
    }

    auto badName = KLButtonTemplate::create();
    // The template name becomes the file name, so a name with a path in it would lead out of the
    // folder. Saving must refuse it and leave nothing behind there.
    badName->setTemplateName("../Escape");
    EXPECT_FALSE(badName->saveTemplateToFile(folder.path()));
    EXPECT_FALSE(QFile::exists(folder.path() + "/../Escape.klbutton"));
    EXPECT_FALSE(KLButtonTemplate::readTemplateFile(folder.filePath("missing.klbutton")));
}

// A template larger than its reader takes (a long sound in it) would never open again: it is not
// written, and the file stays as it was.
TEST_F(ButtonTemplateTest, ATemplateIsSavedUpToTheReadersBoundAndNoFurther)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Loud.klbutton");
    auto loud = KLButtonTemplate::create();
    loud->setTemplateName("Loud");
    // A one-byte sound, saved to measure how much the rest of the file takes.
    loud->setSound(ArchivedSound("long.aiff", "x"));
    ASSERT_TRUE(loud->saveTemplateToFile(folder.path()));
    // The file is the overhead plus the sound, so this is the sound that fills 16 MB (16777216
    // bytes) exactly. If the probe file had 1000 bytes, 999 would be overhead and the sound
    // 16777217 - 1000 = 16776217 bytes.
    const qsizetype soundBytes = 1 + (16 << 20) - QFileInfo(path).size();

    loud->setSound(ArchivedSound("long.aiff", QByteArray(soundBytes, 'x')));
    ASSERT_TRUE(loud->saveTemplateToFile(folder.path()));
    // Confirms the calculation as well: it holds only if the file grows by one byte for each byte
    // of sound.
    EXPECT_EQ(QFileInfo(path).size(), 16 << 20);
    QString error;
    const KLButtonTemplatePtr read = KLButtonTemplate::readTemplateFile(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    KLButtonCell plain;
    read->updateButton(plain, KavelItemData(), KavelViewData(), false);
    EXPECT_EQ(plain.sound().data().size(), soundBytes);
    // The contents at the limit, kept to show that the refused save below does not alter the file.
    const QByteArray written = TestEnvironment::readFile(path);

    // One byte over the limit is the smallest sound that must be refused.
    loud->setSound(ArchivedSound("long.aiff", QByteArray(soundBytes + 1, 'x')));
    // Created just before the save and stopped right after it, so the single warning expected
    // below belongs to that call.
    WarningCollector warnings;
    EXPECT_FALSE(loud->saveTemplateToFile(folder.path()));
    warnings.stop();
    EXPECT_EQ(TestEnvironment::readFile(path), written);
    ASSERT_EQ(warnings.warnings().size(), 1);
    EXPECT_TRUE(warnings.warnings()[0].contains("more than the 16 MB")) << warnings.warnings()[0].toStdString();
}

} // namespace
