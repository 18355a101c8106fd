#pragma once

#include <QString>
#include <QVariantMap>

#include <utility>

// Read-modify-write of one skin's preferences dictionary in an item's, tab's or skin's data:
// getSkinPrefsData hands out a copy, so a change made to it is lost unless it is stored back.
namespace KavelSkinPrefs {

// Calls change with the skin's dictionary (empty when the data holds none), then stores the
// dictionary back under the skin's name.
template <typename Data, typename Change>
void modify(Data& data, const QString& skinName, Change&& change)
{
    QVariantMap prefs = data.getSkinPrefsData(skinName).value_or(QVariantMap());
    std::forward<Change>(change)(prefs);
    data.addSkinPrefsData(skinName, prefs);
}

// Sets one value of the skin's dictionary.
template <typename Data>
void setValue(Data& data, const QString& skinName, const QString& key, const QVariant& value)
{
    modify(data, skinName, [&](QVariantMap& prefs) { prefs.insert(key, value); });
}

} // namespace KavelSkinPrefs
