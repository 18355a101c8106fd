/*
 * Registers the classes a dock archive is read with, names the classes allowed in one, and offers
 * small helpers for localized text and optional fonts.
 */
#include "KavelArchiving.h"

#include "ArchiveGuiValues.h"
#include "ArchiveRegistry.h"
#include "Bundle.h"
#include "KavelItemData.h"
#include "KavelSkinData.h"
#include "KavelViewData.h"

namespace KavelArchiving {

void registerClasses()
{
    // The initializer of a function's static variable runs once, even with several threads, so
    // later calls register nothing again.
    static const bool registered = [] {
        ArchiveGuiValues::registerClasses();
        ArchiveRegistry::registerObjectClass(KavelSkinData::kClassName, &KavelSkinData::createForReading);
        ArchiveRegistry::registerObjectClass(KavelViewData::kClassName, &KavelViewData::createForReading);
        ArchiveRegistry::registerObjectClass(KavelItemData::kClassName, &KavelItemData::createForReading);
        return true;
    }();
    Q_UNUSED(registered);
}

QStringList allowedClasses()
{
    // Registering first means that whoever asks for the list can also have its classes created.
    registerClasses();
    return {KavelSkinData::kClassName, KavelViewData::kClassName, KavelItemData::kClassName,
            QStringLiteral("Color"),   QStringLiteral("Font"),     QStringLiteral("Image"),
            QStringLiteral("Sound"),   QStringLiteral("PatternColor")};
}

QString localized(const QString& key)
{
    return Bundle::mainBundle().localizedString(key, QString(), QString());
}

const QString& localizedDefault()
{
    // The main bundle and its strings never change while the program runs.
    static const QString text = localized(QStringLiteral("Default"));
    return text;
}

} // namespace KavelArchiving

QVariant KavelArchiving::fontObject(const std::optional<QFont>& font)
{
    // No font becomes an invalid QVariant, which stays distinct from a default-constructed font.
    return font ? QVariant::fromValue(*font) : QVariant();
}
