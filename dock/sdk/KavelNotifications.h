#pragma once

#include <QString>

// The names of the notices KavelDock, its skins and its tab views exchange on the local
// notification centre. Only these constants name them.
namespace KavelNotifications {

// A skin or view changed its window's data; object: that window.
inline const QString NeedToSave = QStringLiteral("NeedToSave");
// The autosave preference changed.
inline const QString ToggleAutosave = QStringLiteral("ToggleAutosave");
// A skin made a new dock window; object: that window.
inline const QString NewWindowOpened = QStringLiteral("NewWindowOpened");
// The tooltip preference changed.
inline const QString ToggleTooltips = QStringLiteral("ToggleTooltips");

} // namespace KavelNotifications
