#include "KavelItemData.h"
#include "KavelSkinData.h"
#include "KavelSkinPrefs.h"
#include "KavelViewData.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The same read-modify-write works on every data class that carries skin preferences.
template <typename Data>
void changesLandInTheDataAndOnlyUnderTheSkin(Data& data)
{
    data.addSkinPrefsData("Other", {{"colour", "red"}});
    data.addSkinPrefsData("Nocturne", {{"width", 120LL}});

    // What getSkinPrefsData hands out is a copy: changing it changes nothing.
    QVariantMap copy = data.getSkinPrefsData("Nocturne").value();
    copy.insert("width", 1LL);
    EXPECT_EQ(data.getSkinPrefsData("Nocturne")->value("width"), 120LL);

    KavelSkinPrefs::modify(data, "Nocturne", [](QVariantMap& prefs) {
        prefs.insert("width", prefs.value("width").toLongLong() + 10);
        prefs.insert("open", true);
    });
    EXPECT_EQ(data.getSkinPrefsData("Nocturne"), (QVariantMap{{"width", 130LL}, {"open", true}}));
    EXPECT_EQ(data.getSkinPrefsData("Other"), (QVariantMap{{"colour", "red"}}));

    // A skin without a dictionary starts from an empty one.
    EXPECT_FALSE(data.getSkinPrefsData("Quillon"));
    KavelSkinPrefs::setValue(data, "Quillon", "edge", 2LL);
    EXPECT_EQ(data.getSkinPrefsData("Quillon"), (QVariantMap{{"edge", 2LL}}));
}

TEST(KavelSkinPrefs, ReadModifyWriteOfItemTabAndWindowData)
{
    changesLandInTheDataAndOnlyUnderTheSkin(*KavelItemData::create());
    changesLandInTheDataAndOnlyUnderTheSkin(*KavelViewData::create());
    changesLandInTheDataAndOnlyUnderTheSkin(*KavelSkinData::create());
}

} // namespace
