#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The dock's classes in the sequential archive.
namespace KavelArchiving {

// Registers the three data classes and the window-side value classes; harmless to repeat.
void registerClasses();

// The classes a dock archive (a window, a tab or an item) may hold besides the built-in ones.
QStringList allowedClasses();

// The localized string of a key in the application's own strings table ("Untitled", "Default",
// "None", "Custom"), the key itself when the table has none.
QString localized(const QString& key);
// localized("Default"), looked up once: every item's write compares its sound choice with it.
const QString& localizedDefault();

// A font that may be missing, as an archived object (nil when missing).
QVariant fontObject(const std::optional<QFont>& font);

} // namespace KavelArchiving
