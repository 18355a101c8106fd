/*
 * Compares skin window data field by field for archive tests, from a whole window down through its
 * tabs to their items. Fonts and images go through helpers that return a bool and ignore some
 * differences, such as pixel format. Mismatches are reported through GoogleTest without stopping,
 * except that differing list lengths end the comparison at that level.
 */
#pragma once

#include "KavelItemData.h"
#include "KavelSkinData.h"
#include "KavelViewData.h"

#include <QFont>
#include <QImage>
#include <gtest/gtest.h>
#include <optional>

// What the archive keeps of a font.
inline bool sameFont(const std::optional<QFont>& a, const std::optional<QFont>& b)
{
    // Two absent fonts are equal and one absent font differs from a present one; past this point
    // both can be dereferenced.
    if (!a || !b)
        return !a && !b;
    return a->family() == b->family() && a->pointSizeF() == b->pointSizeF() && a->weight() == b->weight()
           && a->italic() == b->italic();
}

inline bool sameImage(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // QImage's == also compares the format, so both sides are brought to ARGB32 first; an RGBA8888
    // picture then equals an ARGB32 one with the same pixels.
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Every archived field of an item (not notFound and launchLink, which the archive leaves out).
inline void expectSameArchivedItem(const KavelItemData& a, const KavelItemData& b)
{
    EXPECT_EQ(a.getLabel(), b.getLabel());
    EXPECT_TRUE(sameImage(a.getIconPicture(), b.getIconPicture()));
    EXPECT_EQ(a.getNotes(), b.getNotes());
    EXPECT_EQ(a.getType(), b.getType());
    EXPECT_EQ(a.getRawLink(), b.getRawLink());
    EXPECT_EQ(a.getClickSound(), b.getClickSound());
    EXPECT_TRUE(sameFont(a.getLabelFont(), b.getLabelFont()));
    EXPECT_EQ(a.getLaunchApp(), b.getLaunchApp());
    EXPECT_EQ(a.getCustomFont(), b.getCustomFont());
    EXPECT_EQ(a.getSoundChoice(), b.getSoundChoice());
    EXPECT_EQ(a.getCustomIcon(), b.getCustomIcon());
    EXPECT_EQ(a.getCustomLaunchApp(), b.getCustomLaunchApp());
}

inline void expectSameArchivedTab(KavelViewData& a, KavelViewData& b)
{
    EXPECT_EQ(a.getLabel(), b.getLabel());
    EXPECT_EQ(a.getNotes(), b.getNotes());
    EXPECT_EQ(a.getType(), b.getType());
    EXPECT_EQ(a.getColorPath(), b.getColorPath());
    EXPECT_EQ(a.getTabColor(), b.getTabColor());
    EXPECT_EQ(a.getOrder(), b.getOrder());
    EXPECT_TRUE(sameFont(a.getDefaultFont(), b.getDefaultFont()));
    EXPECT_EQ(a.getDefaultSound(), b.getDefaultSound());
    EXPECT_EQ(a.getSpacing(), b.getSpacing());
    EXPECT_EQ(a.getButtonSizeName(), b.getButtonSizeName());
    EXPECT_EQ(a.getSoundChoice(), b.getSoundChoice());
    EXPECT_EQ(a.getSkinPrefsDictionary(), b.getSkinPrefsDictionary());
    EXPECT_EQ(a.getVersion(), b.getVersion());
    // ASSERT leaves this function when the sizes differ, before the loop could index past the end
    // of the shorter list. Items are compared by position, so their order counts.
    ASSERT_EQ(a.getItemData().size(), b.getItemData().size());
    for (qsizetype i = 0; i < a.getItemData().size(); ++i)
        expectSameArchivedItem(*a.getItemData()[i], *b.getItemData()[i]);
}

inline void expectSameArchivedWindow(KavelSkinData& a, KavelSkinData& b)
{
    EXPECT_EQ(a.getWindowFrameName(), b.getWindowFrameName());
    // A null QString equals an empty one under ==, so nullness is compared separately to catch one
    // turning into the other.
    EXPECT_EQ(a.getWindowFrameName().isNull(), b.getWindowFrameName().isNull());
    EXPECT_EQ(a.getType(), b.getType());
    EXPECT_EQ(a.getWindowColor(), b.getWindowColor());
    EXPECT_EQ(a.getCanModifyBackground(), b.getCanModifyBackground());
    EXPECT_EQ(a.getUsingDefaultColor(), b.getUsingDefaultColor());
    EXPECT_EQ(a.getNotes(), b.getNotes());
    EXPECT_EQ(a.getNotes().isNull(), b.getNotes().isNull());
    EXPECT_EQ(a.getTabLocation(), b.getTabLocation());
    EXPECT_EQ(a.getCurrentView(), b.getCurrentView());
    EXPECT_EQ(a.getSkinName(), b.getSkinName());
    EXPECT_TRUE(sameFont(a.getTabViewLabelFont(), b.getTabViewLabelFont()));
    EXPECT_EQ(a.getButtonSizeName(), b.getButtonSizeName());
    EXPECT_EQ(a.getSpacing(), b.getSpacing());
    EXPECT_EQ(a.getVersion(), b.getVersion());
    // Preferences are looked up by skin name, so only those stored under these two names are
    // compared.
    for (const QString& skin : {QStringLiteral("KLStandard"), QStringLiteral("Nocturne")})
        EXPECT_EQ(a.getSkinPrefsData(skin), b.getSkinPrefsData(skin));
    ASSERT_EQ(a.getTabData().size(), b.getTabData().size());
    // A failed ASSERT inside expectSameArchivedTab returns only to this loop, so the remaining
    // tabs are still compared.
    for (qsizetype i = 0; i < a.getTabData().size(); ++i)
        expectSameArchivedTab(*a.getTabData()[i], *b.getTabData()[i]);
}
