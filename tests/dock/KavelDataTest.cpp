/*
 * Checks the item, tab and window data classes of a dock: their default values, equality, copying
 * and archived form. The archive tests work in two ways. roundTrip writes a whole archive and
 * decodes it into a new object, while fieldStream returns the bare encoded fields for an
 * ArchiveReader to take back one at a time. That stream is read purely by position, so the decode
 * calls must follow the order in which the object wrote its fields. Writing can also change the
 * source object, so where a test compares an object with its copy or its read-back form, it
 * matters whether the comparison comes before or after the write.
 */
#include "KavelItemData.h"
#include "KavelSkinData.h"
#include "KavelViewData.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "DockDataComparisons.h"
#include "KavelArchiving.h"
#include "QtPrinters.h"

#include <QFile>
#include <QFontDatabase>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The spacing that both a new tab and a new window are expected to hold.
const QSizeF kFiveByFive(5.0, 5.0);

// Writes an object and reads the result back through the archive.
template<class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object)
{
    QString error;
    const std::optional<QByteArray> bytes = ArchiveWriter::archive(ArchiveObjectPtr(object), &error);
    // EXPECT is used because the ASSERT macros return without a value and so don't compile in a
    // function that returns one. Callers get a null pointer on failure and must test it with
    // ASSERT_TRUE before using it.
    EXPECT_TRUE(bytes) << error.toStdString();
    // Dereferencing an empty optional is undefined behaviour, so the read is skipped once writing
    // has failed.
    if (!bytes)
        return nullptr;
    std::shared_ptr<T> back = ArchiveReader::unarchiveObjectOf<T>(*bytes, KavelArchiving::allowedClasses(), &error);
    EXPECT_TRUE(back) << error.toStdString();
    return back;
}

// The bare field stream an object writes, for reading field by field.
QByteArray fieldStream(ArchiveObject& object)
{
    // The object comes in by non-const reference because encoding may alter it, for instance by
    // dropping an icon that is not marked as custom.
    ArchiveWriter writer;
    object.encodeWithArchiver(writer);
    EXPECT_TRUE(writer.ok()) << writer.errorString().toStdString();
    return writer.data();
}

// The sides differ (4 by 3), so swapped dimensions would show. The single half-transparent red
// pixel at (1, 1) reveals a lost alpha channel or a shifted pixel.
QImage smallIcon()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 255));
    image.setPixelColor(1, 1, QColor(255, 0, 0, 128));
    return image;
}

QFont labelFont()
{
    // The size of 11.5 points would expose any rounding to whole points, and weight and slant both
    // differ from a plain font.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(11.5);
    font.setWeight(QFont::Bold);
    font.setItalic(true);
    return font;
}

// The explicit length of 12 is needed because the data holds zero bytes: without it the array
// would end after the first four characters. The literal is split after \x04 because the A that
// follows is a hex digit and would be read as part of the escape.
const ArchivedSound kClick(QStringLiteral("Click.aiff"), QByteArray("FORM\0\0\0\x04" "AIFF", 12));

TEST(KavelDataDefaults, NewObjectsHoldTheDocumentedValues)
{
    KavelItemData item;
    EXPECT_EQ(item.getLabel(), "");
    // A null QString also compares equal to "", so the comparison above cannot tell the two apart.
    // The separate isNull check pins the label down as empty but not null.
    EXPECT_FALSE(item.getLabel().isNull());
    EXPECT_TRUE(item.getIconPicture().isNull());
    EXPECT_EQ(item.getNotes(), "");
    EXPECT_EQ(item.getKlItemType(), "Flinger");
    EXPECT_EQ(item.getType(), "");
    EXPECT_EQ(item.getRawLink(), "");
    EXPECT_FALSE(item.getNotFound());
    EXPECT_EQ(item.getLaunchLink(), "");
    EXPECT_FALSE(item.getLaunchLink().isNull());
    EXPECT_TRUE(item.getClickSound().isNull());
    EXPECT_FALSE(item.getLabelFont());
    EXPECT_EQ(item.getLaunchApp(), "");
    EXPECT_FALSE(item.getCustomFont());
    EXPECT_EQ(item.getSoundChoice(), KavelArchiving::localized("Default"));
    EXPECT_FALSE(item.getCustomIcon());
    EXPECT_FALSE(item.getCustomLaunchApp());

    KavelViewData tab;
    EXPECT_EQ(tab.getLabel(), KavelArchiving::localized("Untitled"));
    EXPECT_EQ(tab.getNotes(), "");
    EXPECT_EQ(tab.getType(), "Flinger");
    EXPECT_TRUE(tab.getItemData().isEmpty());
    EXPECT_EQ(tab.getColorPath(), "");
    EXPECT_EQ(tab.getTabColor(), QColor(Qt::white));
    EXPECT_EQ(tab.getOrder(), 0);
    // A fatal check, because the next two lines dereference the font.
    ASSERT_TRUE(tab.getDefaultFont());
    EXPECT_EQ(tab.getDefaultFont()->family(), QToolTip::font().family());
    EXPECT_EQ(tab.getDefaultFont()->pointSizeF(), 10.0);
    EXPECT_TRUE(tab.getDefaultSound().isNull()); // no "Default.aiff" in the test's resources
    EXPECT_EQ(tab.getSpacing(), kFiveByFive);
    EXPECT_EQ(tab.getButtonSizeName(), "Default");
    EXPECT_EQ(tab.getSoundChoice(), KavelArchiving::localized("Default"));
    EXPECT_TRUE(tab.getSkinPrefsDictionary().isEmpty());
    EXPECT_EQ(tab.getVersion(), "2.1");

    KavelSkinData window;
    // The frame name and notes of a new window start as null, while its type starts as empty but
    // not null.
    EXPECT_TRUE(window.getWindowFrameName().isNull());
    EXPECT_EQ(window.getType(), "");
    EXPECT_FALSE(window.getType().isNull());
    EXPECT_EQ(window.getWindowColor(), KavelSkinData::systemWindowBackgroundColor());
    EXPECT_TRUE(window.getTabData().isEmpty());
    EXPECT_FALSE(window.getCanModifyBackground());
    EXPECT_TRUE(window.getUsingDefaultColor());
    EXPECT_TRUE(window.getNotes().isNull());
    EXPECT_EQ(window.getDefaultColor(), KavelSkinData::systemWindowBackgroundColor());
    EXPECT_EQ(window.getTabLocation(), "Obsolete");
    EXPECT_EQ(window.getCurrentView(), 0);
    EXPECT_EQ(window.getSkinName(), "Default");
    ASSERT_TRUE(window.getTabViewLabelFont());
    EXPECT_EQ(window.getTabViewLabelFont()->family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(window.getTabViewLabelFont()->pointSizeF(), 13.0);
    EXPECT_EQ(window.getButtonSizeName(), "Default");
    EXPECT_EQ(window.getSpacing(), kFiveByFive);
    // A skin without an entry yields an empty result, not an empty map.
    EXPECT_FALSE(window.getSkinPrefsData("KLStandard"));
    EXPECT_EQ(window.getVersion(), "2.1");
}

TEST(KavelDataDefaults, TheDefaultColourIsAlwaysTheSystemWindowColour)
{
    KavelSkinData window;
    // The getter ignores this value, but the object still keeps it: the archive test for windows
    // further down finds red in the written stream.
    window.setDefaultColor(Qt::red);
    EXPECT_EQ(window.getDefaultColor(), KavelSkinData::systemWindowBackgroundColor());
    EXPECT_EQ(window.copy()->getDefaultColor(), KavelSkinData::systemWindowBackgroundColor());
}

TEST(KavelItemEquality, ItemsAreEqualByRawLinkAlone)
{
    // The first two items share a link but differ in label and type, and must be equal. The third
    // differs only in the case of one letter, so the comparison of links is case-sensitive.
    auto a = KavelItemData::create();
    a->setRawLink("/Applications/Tallyo.app");
    a->setLabel("Tallyo");
    auto b = KavelItemData::create();
    b->setRawLink("/Applications/Tallyo.app");
    b->setLabel("Calculator");
    b->setType("App");
    auto c = KavelItemData::create();
    c->setRawLink("/Applications/tallyo.app");
    auto tab = KavelViewData::create();

    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(a->isEqual(c.get()));
    // An object of another class and a null pointer both compare unequal, and neither may crash.
    EXPECT_FALSE(a->isEqual(tab.get()));
    EXPECT_FALSE(a->isEqual(nullptr));
    // Both calls are expected to return true even for a made-up link and a null string.
    EXPECT_TRUE(a->canFindFileLink("anything"));
    EXPECT_TRUE(a->canFindURL(QString()));
}

TEST(KavelSkinPrefs, StoreAndReplacePerSkinName)
{
    KavelSkinData window;
    KavelViewData tab;
    KavelItemData item;
    const QVariantMap first{{"Location", "Right"}};
    const QVariantMap second{{"Location", "Left"}, {"Open", true}};

    EXPECT_FALSE(window.getSkinPrefsData("KLMiniDock"));
    window.addSkinPrefsData("KLMiniDock", first);
    // A second add under the same name replaces the stored value: Location goes from Right to
    // Left.
    window.addSkinPrefsData("KLMiniDock", second);
    EXPECT_EQ(window.getSkinPrefsData("KLMiniDock"), second);
    window.addSkinPrefsData("KLDrawer", first);
    EXPECT_EQ(window.getSkinPrefsData("KLMiniDock"), second); // a window keeps every skin's entries

    tab.addSkinPrefsData("Nocturne", first);
    EXPECT_EQ(tab.getSkinPrefsDictionary(), (QVariantMap{{"Nocturne", first}}));
    // Setting the dictionary replaces it as a whole, which is why the Nocturne entry is gone on
    // the next line.
    tab.setSkinPrefsDictionary({{"Quillon", second}});
    EXPECT_FALSE(tab.getSkinPrefsData("Nocturne"));
    EXPECT_EQ(tab.getSkinPrefsData("Quillon"), second);

    item.addSkinPrefsData("KLStandard", first);
    EXPECT_EQ(item.getSkinPrefsData("KLStandard"), first);
    EXPECT_FALSE(item.getSkinPrefsData("Nocturne"));
}

TEST(KavelDataCopies, CopiesTakeEveryFieldAndShareTheElementsOfTheirLists)
{
    auto item = KavelItemData::create();
    item->setLabel("Site");
    item->setType("Web Link");
    item->setRawLink("http://example.org/");
    // Not-found and the launch link are given values other than their defaults so that the checks
    // after the copy can show them being reset.
    item->setNotFound(true);
    item->setLaunchLink("http://example.org/index.html");
    item->setVersion("2");
    item->setCustomLaunchApp(true);
    item->setLabelFont(labelFont());
    item->setClickSound(kClick);
    const KavelItemDataPtr itemCopy = item->copy();
    // This comparison has to come before fieldStream encodes the copy. The item has no custom font
    // and its sound choice is still Default, so writing would drop the copy's font and click sound
    // and the two would no longer match.
    expectSameArchivedItem(*item, *itemCopy);
    EXPECT_FALSE(itemCopy->getNotFound());
    EXPECT_EQ(itemCopy->getLaunchLink(), "");
    // The version has no getter: it shows in what the copy writes.
    ArchiveReader versionReader(fieldStream(*itemCopy), KavelArchiving::allowedClasses());
    // Skips to the version, the thirteenth field: nine objects (label, icon, notes, item type,
    // type, raw link, sound, font, launch application), then a flag, the sound choice and the skin
    // preferences. A field added before the version means changing these skips.
    for (int i = 0; i < 9; ++i)
        versionReader.decodeObject();
    versionReader.decodeBool();
    versionReader.decodeObject();
    versionReader.decodeObject();
    EXPECT_EQ(versionReader.decodeString(), "2");

    auto tab = KavelViewData::create();
    tab->getItemData().append(item);
    tab->setVersion("1.9");
    tab->setSpacing(QSizeF(3, 4));
    const KavelViewDataPtr tabCopy = tab->copy();
    expectSameArchivedTab(*tab, *tabCopy);
    // The copied list holds pointers to the same items, so a label changed through the copy shows
    // up in the original item.
    tabCopy->getItemData().first()->setLabel("Changed through the copy");
    EXPECT_EQ(item->getLabel(), "Changed through the copy");
    // The list itself belongs to the copy: it grows to two items while the original stays at one.
    tabCopy->getItemData().append(KavelItemData::create());
    EXPECT_EQ(tab->getItemData().size(), 1);

    KavelSkinData window;
    window.getTabData().append(tab);
    window.setWindowFrameName("Dock 1");
    window.setCurrentView(3);
    window.addSkinPrefsData("KLStandard", {{"Alpha", 0.5}});
    const KavelSkinDataPtr windowCopy = window.copy();
    expectSameArchivedWindow(window, *windowCopy);
    // This compares pointers, so the copy must hold the very same tab and not merely an equal one.
    EXPECT_EQ(windowCopy->getTabData().first(), tab);
    windowCopy->getTabData().removeFirst();
    EXPECT_EQ(window.getTabData().size(), 1);
}

TEST(KavelDataCopies, ListSettersStoreTheirOwnList)
{
    KavelViewData tab;
    QList<KavelItemDataPtr> items{KavelItemData::create()};
    tab.setItemData(items);
    // Growing the caller's list after the call must not reach the tab, although both lists still
    // point to the same first item.
    items.append(KavelItemData::create());
    EXPECT_EQ(tab.getItemData().size(), 1);
    EXPECT_EQ(tab.getItemData().first(), items.first());
}

TEST(KavelItemArchive, FieldsAreWrittenInOrderWithTheirTypeCodes)
{
    KavelItemData item;
    item.setLabel("Mail Jo");
    item.setNotes("note");
    // This value never reaches the stream, where the fixed text "Flinger" is expected in its
    // place.
    item.setKlItemType("SomethingElse");
    item.setType("Email");
    item.setRawLink("mailto:jo@example.org");
    item.setLaunchApp("/usr/bin/mail");
    item.setNotFound(true);
    item.setLaunchLink("mailto:jo@example.org");
    // The custom flags for font and icon and the sound choice Custom keep those three values in
    // the stream. Without them, writing would drop the font, sound and icon set here.
    item.setCustomFont(true);
    item.setLabelFont(labelFont());
    item.setSoundChoice(KavelArchiving::localized("Custom"));
    item.setClickSound(kClick);
    item.setCustomIcon(true);
    item.setIconPicture(smallIcon());
    item.setCustomLaunchApp(true);
    item.addSkinPrefsData("KLStandard", {{"Width", 2}});

    ArchiveReader reader(fieldStream(item), KavelArchiving::allowedClasses());
    EXPECT_EQ(reader.decodeString(), "Mail Jo");
    // value_or turns a missing image into a null one, so a failed decode ends in a failed check
    // and not in access to an empty optional.
    EXPECT_TRUE(sameImage(reader.decodeValueOf<QImage>().value_or(QImage()), smallIcon()));
    EXPECT_EQ(reader.decodeString(), "note");
    EXPECT_EQ(reader.decodeString(), "Flinger");
    EXPECT_EQ(reader.decodeString(), "Email");
    EXPECT_EQ(reader.decodeString(), "mailto:jo@example.org");
    EXPECT_EQ(reader.decodeValueOf<ArchivedSound>(), kClick);
    EXPECT_TRUE(sameFont(reader.decodeValueOf<QFont>(), labelFont()));
    EXPECT_EQ(reader.decodeString(), "/usr/bin/mail");
    EXPECT_TRUE(reader.decodeBool());
    EXPECT_EQ(reader.decodeString(), "Custom");
    // The preferences are nested: the outer key is the skin name and its value is that skin's own
    // map.
    EXPECT_EQ(reader.decodeDictionary(), (QVariantMap{{"KLStandard", QVariantMap{{"Width", 2}}}}));
    EXPECT_EQ(reader.decodeString(), "2.1");
    EXPECT_TRUE(reader.decodeBool());
    EXPECT_TRUE(reader.decodeBool());
    // Checked after all the reads, so an error at any earlier field is reported together with the
    // reader's message.
    EXPECT_TRUE(reader.ok()) << reader.errorString().toStdString();
    EXPECT_TRUE(reader.atEnd()); // notFound and launchLink are not written
}

// One rule of the item archive per row: how the item is set up, and what the item (after writing)
// and the read-back item must then hold.
struct ItemRule
{
    // Shown with each failure through SCOPED_TRACE, so it should read as a statement of the rule.
    const char* name;
    // Runs on a new item that already has its raw link and type, before anything is written.
    std::function<void(KavelItemData&)> setUp;
    // The first argument is the source item as writing left it, not as setUp left it.
    std::function<void(const KavelItemData& written, const KavelItemData& readBack)> check;
};

TEST(KavelItemArchive, RoundTripsFollowTheRulesOfUseAndOfReading)
{
    // Some lambdas below capture these strings by reference. That holds because the table and the
    // strings both live until the end of the test.
    const QString none = KavelArchiving::localized("None");
    const QString custom = KavelArchiving::localized("Custom");
    const QString defaultChoice = KavelArchiving::localized("Default");
    const ItemRule rules[] = {
        {"an icon that is not custom is dropped",
         [](KavelItemData& i) { i.setIconPicture(smallIcon()); },
         [](const KavelItemData& w, const KavelItemData& r) {
             // Writing clears the icon on the source item too, not only in the archive.
             EXPECT_TRUE(w.getIconPicture().isNull());
             EXPECT_TRUE(r.getIconPicture().isNull());
         }},
        {"a custom icon is kept",
         [](KavelItemData& i) { i.setIconPicture(smallIcon()); i.setCustomIcon(true); },
         [](const KavelItemData& w, const KavelItemData& r) {
             EXPECT_TRUE(sameImage(w.getIconPicture(), smallIcon()));
             EXPECT_TRUE(sameImage(r.getIconPicture(), smallIcon()));
             EXPECT_TRUE(r.getCustomIcon());
         }},
        {"a font that is not custom is dropped",
         [](KavelItemData& i) { i.setLabelFont(labelFont()); },
         [](const KavelItemData& w, const KavelItemData& r) {
             EXPECT_FALSE(w.getLabelFont());
             EXPECT_FALSE(r.getLabelFont());
         }},
        {"a custom font is kept",
         [](KavelItemData& i) { i.setLabelFont(labelFont()); i.setCustomFont(true); },
         [](const KavelItemData&, const KavelItemData& r) { EXPECT_TRUE(sameFont(r.getLabelFont(), labelFont())); }},
        {"the click sound goes with the sound choice Default",
         [&](KavelItemData& i) { i.setClickSound(kClick); i.setSoundChoice(defaultChoice); },
         [](const KavelItemData& w, const KavelItemData& r) {
             // As with the icon, the source loses its sound as soon as it is written.
             EXPECT_TRUE(w.getClickSound().isNull());
             EXPECT_TRUE(r.getClickSound().isNull());
         }},
        {"the click sound stays with Custom",
         [&](KavelItemData& i) { i.setClickSound(kClick); i.setSoundChoice(custom); },
         [&](const KavelItemData&, const KavelItemData& r) {
             EXPECT_EQ(r.getClickSound(), kClick);
             EXPECT_EQ(r.getSoundChoice(), custom);
         }},
        {"the click sound stays with None",
         [&](KavelItemData& i) { i.setClickSound(kClick); i.setSoundChoice(none); },
         [](const KavelItemData&, const KavelItemData& r) { EXPECT_EQ(r.getClickSound(), kClick); }},
        {"reading forces the item type, not-found and launch link",
         [](KavelItemData& i) { i.setKlItemType("Other"); i.setNotFound(true); i.setLaunchLink("/bin/true"); },
         [](const KavelItemData& w, const KavelItemData& r) {
             // Writing leaves the source's own item type alone, while the item read back holds the
             // fixed one.
             EXPECT_EQ(w.getKlItemType(), "Other");
             EXPECT_EQ(r.getKlItemType(), "Flinger");
             EXPECT_FALSE(r.getNotFound());
             // Null after reading, whereas a newly created item has an empty launch link that is
             // not null.
             EXPECT_TRUE(r.getLaunchLink().isNull());
         }},
        {"nil and empty strings stay apart",
         [](KavelItemData& i) { i.setNotes(QString()); i.setLabel(""); },
         [](const KavelItemData&, const KavelItemData& r) {
             EXPECT_TRUE(r.getNotes().isNull());
             EXPECT_FALSE(r.getLabel().isNull());
         }},
        {"text outside ASCII survives",
         [](KavelItemData& i) { i.setLabel(QString::fromUtf8("Caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb5")); },
         [](const KavelItemData&, const KavelItemData& r) {
             // The text covers UTF-8 sequences of two, three and four bytes. The last character
             // needs a surrogate pair, so the 14 bytes become 9 QString units.
             EXPECT_EQ(r.getLabel(), QString::fromUtf8("Caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb5"));
         }},
    };
    for (const ItemRule& rule : rules) {
        SCOPED_TRACE(rule.name);
        auto item = KavelItemData::create();
        item->setRawLink("/Users/jo/Documents/Plan.txt");
        item->setType("File");
        rule.setUp(*item);
        const KavelItemDataPtr back = roundTrip(item);
        // A fatal failure here leaves the whole test, so the remaining rows are not run.
        ASSERT_TRUE(back);
        // Source and result are compared after writing, so a field that writing dropped is missing
        // on both sides and does not count as a difference.
        expectSameArchivedItem(*item, *back);
        rule.check(*item, *back);
    }
}

TEST(KavelItemArchive, MatchesTheGoldenFile)
{
    KavelItemData item;
    item.setLabel("Tallyo");
    item.setNotes("The calculator");
    item.setType("App");
    item.setRawLink("/Applications/Tallyo.app");
    item.setLaunchApp("");
    // A plain literal, so the expected bytes do not depend on the localized text. It must differ
    // from the Default choice, or the click sound would be left out of the archive.
    item.setSoundChoice("Custom");
    item.setClickSound(kClick);
    item.setCustomLaunchApp(true);
    item.addSkinPrefsData("KLStandard", {{"Columns", 4}, {"Ratio", 0.75}, {"Shown", true}});
    // The archiver takes a shared pointer, so the local item is copied into one, and any change
    // made by writing falls on that copy.
    const std::optional<QByteArray> bytes =
        ArchiveWriter::archive(ArchiveObjectPtr(std::make_shared<KavelItemData>(item)));
    ASSERT_TRUE(bytes);

    QFile golden(SUITE_TEST_DATA "/Tallyo.klitem");
    // If the file cannot be opened, the message prints the current bytes as hex, from which the
    // file can be created.
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing golden file; this build writes:\n"
                                                  << bytes->toHex().toStdString();
    // Comparing hex text keeps a mismatch readable. The match is byte for byte, so any change to
    // field order, type codes or the version string fails here.
    EXPECT_EQ(bytes->toHex().toStdString(), golden.readAll().toHex().toStdString());
}

TEST(KavelViewArchive, ATabWithItemsRoundTrips)
{
    auto tab = KavelViewData::create();
    tab->setLabel("Work");
    tab->setNotes("Every day");
    tab->setColorPath("/Users/jo/Library/KavelDock/Backgrounds/Sand.png");
    tab->setTabColor(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.5f));
    // A negative order checks that the sign survives.
    tab->setOrder(-7);
    tab->setDefaultFont(labelFont());
    tab->setDefaultSound(kClick);
    tab->setSpacing(QSizeF(2.5, 12));
    tab->setButtonSizeName("Large");
    tab->setSoundChoice(KavelArchiving::localized("None"));
    // The list mixes an integer, a fraction and a string, so each element must keep its own type
    // inside the nested map.
    tab->addSkinPrefsData("Nocturne", {{"Tint", QVariantList{1, 2.5, "x"}}});
    // Items are equal by raw link alone, so three different links are needed to tell the items and
    // their order apart.
    for (const char* link : {"/a", "/b", "http://c/"}) {
        auto item = KavelItemData::create();
        item->setRawLink(link);
        tab->getItemData().append(item);
    }
    const KavelViewDataPtr back = roundTrip(tab);
    ASSERT_TRUE(back);
    expectSameArchivedTab(*tab, *back);
}

// The default colour as a window writes it: after frame name, skin, colour, tabs, two flags and notes.
std::optional<QColor> writtenDefaultColor(KavelSkinData& window)
{
    // Reading the stream is the way to see the stored colour, because getDefaultColor returns the
    // system colour whatever was set.
    ArchiveReader reader(fieldStream(window), KavelArchiving::allowedClasses());
    for (int i = 0; i < 4; ++i)
        reader.decodeObject();
    reader.decodeBool();
    reader.decodeBool();
    reader.decodeObject();
    return reader.decodeValueOf<QColor>();
}

TEST(KavelSkinArchive, AWindowReadsBackWithTheSystemDefaultColourWhateverWasStored)
{
    auto window = KavelSkinData::create();
    window->setDefaultColor(Qt::red);
    window->setWindowColor(QColor(1, 2, 3));
    window->setType("Nocturne");
    window->setNotes("mine");
    window->setCanModifyBackground(true);
    window->setUsingDefaultColor(false);
    window->setCurrentView(2);
    window->setSkinName("Metal");
    window->setSpacing(QSizeF(1.25, 0.5));
    window->addSkinPrefsData("Nocturne", {{"Edge", "Left"}});
    window->getTabData().append(KavelViewData::create());

    // The stored colour is written ...
    EXPECT_EQ(writtenDefaultColor(*window), QColor(Qt::red));
    // ... and replaced when read.
    const KavelSkinDataPtr back = roundTrip(window);
    ASSERT_TRUE(back);
    expectSameArchivedWindow(*window, *back);
    EXPECT_EQ(back->getDefaultColor(), KavelSkinData::systemWindowBackgroundColor());
    // The getter check above would pass even if red were still stored. Encoding the object that
    // was read back shows that the stored value itself was replaced.
    EXPECT_EQ(writtenDefaultColor(*back), KavelSkinData::systemWindowBackgroundColor());
}

TEST(KavelSkinArchive, TheSameDataAlwaysGivesTheSameBytes)
{
    auto window = KavelSkinData::create();
    auto tab = KavelViewData::create();
    auto item = KavelItemData::create();
    item->setRawLink("/x");
    tab->getItemData().append(item);
    window->getTabData().append(tab);
    // Both the skin names and the inner keys are added out of alphabetical order, and one skin
    // gets an empty map, which must survive as well.
    window->addSkinPrefsData("B", {{"z", 1}, {"a", 2}});
    window->addSkinPrefsData("A", {});
    const std::optional<QByteArray> first = ArchiveWriter::archive(ArchiveObjectPtr(window));
    // The copy is a new window that shares the same tab and item, while the window read back below
    // is built entirely anew. Both must give identical bytes.
    const std::optional<QByteArray> second = ArchiveWriter::archive(ArchiveObjectPtr(window->copy()));
    const KavelSkinDataPtr back = roundTrip(window);
    // All three results must exist before the optionals are dereferenced.
    ASSERT_TRUE(first && second && back);
    EXPECT_EQ(*first, *second);
    // This compares the optionals themselves, so a failed second write shows up as a mismatch with
    // the first result.
    EXPECT_EQ(ArchiveWriter::archive(ArchiveObjectPtr(back)), first);
}

} // namespace
