#pragma once

#include <QString>

// The launcher's keys, type values, notification name and file locations. Each constant holds the
// text written to the files.
namespace Wimble {

inline const QString ITEM_NAME = QStringLiteral("ITEM_NAME");
inline const QString ITEM_PATH = QStringLiteral("ITEM_PATH");
inline const QString ITEM_TYPE = QStringLiteral("ITEM_TYPE");
inline const QString ITEM_PATH_WE_REPRESENT = QStringLiteral("ITEM_PATH_WE_REPRESENT");
inline const QString ITEM_MEMBERS = QStringLiteral("ITEM_MEMBERS");

inline const QString LP_APPLICATION_TYPE = QStringLiteral("Application");
inline const QString LP_DOCUMENT_TYPE = QStringLiteral("Document");
inline const QString LP_GROUP_TYPE = QStringLiteral("Group");
inline const QString LP_WORKSET_TYPE = QStringLiteral("Workset");

inline const QString WIMBLE_ITEM_CONTENTS_CHANGED = QStringLiteral("WIMBLE_ITEM_CONTENTS_CHANGED");

inline const QString kWIMBLE_DATA_PATH = QStringLiteral("~/Library/Wimble/Wimble.plist");
inline const QString kWIMBLE_DOCKPREF_PATH = QStringLiteral("~/Library/Wimble/Wimble Prefs.plist");
inline const QString kWIMBLE_FOLDER = QStringLiteral("~/Library/Wimble");

inline const QString PREF_WIMBLE_DOCK_ICON = QStringLiteral("WIMBLE_DOCKLET_IMAGE");
// Whether the launchers show their settings submenu; absent means shown.
inline const QString PREF_WIMBLE_SHOW_PREFS = QStringLiteral("WIMBLE_SHOW_PREFERENCES_MENU");
inline const QString PREF_WIMBLE_SHOW_APP_AND_DOC = QStringLiteral("SHOW_DOCS_AND_APPS");

} // namespace Wimble
