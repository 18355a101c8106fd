#pragma once

#include "PluginClassTable.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>

class Bundle;
class Dockling;
class QAction;
class QMenu;
class QWidget;
typedef void* plist_t;

// The face of a dockling bundle towards the Dock: what its five entry points do (dockling_glue.cpp
// forwards them here). It creates the bundle's one dockling object from the class its Info key
// "DocklingClass" names, taken from the bundle's own class table only; converts the dockling's menu
// into a menu description, numbering every entry from 1 in depth-first pre-order (a submenu holder
// before its entries; separators and holders take a number too); and sends a chosen item to its
// target. It warns once when the platform is newer than the dockling declares itself fit for.
//
// Two builds: Current warns with a timed notice once per newer platform version, remembering the
// version in the bundle's domain as "DocklingWarningVersion"; Older shows its own "Warning" window
// once per bundle (remembered as "WarningVersion") whenever the platform is newer than 10.0.2.
// Main thread only.
class DocklingGlue
{
public:
    enum class Build { Current, Older };

    static constexpr int32_t kLowestAllowedVersion = 0x1004;
    static constexpr int32_t kOlderBuildThreshold = 0x1002;
    static constexpr double kNoticeTimeout = 20.0;
    static constexpr int kTileSize = 128;

    DocklingGlue(Build build, const PluginClassTable* classes);
    ~DocklingGlue();
    DocklingGlue(const DocklingGlue&) = delete;
    DocklingGlue& operator=(const DocklingGlue&) = delete;

    // DocklingInit: 0 when the dockling object exists, -1 when its class is not in the table.
    int32_t init(int32_t windowID, const char* bundleURL);
    // DocklingGetMenu: the description, rebuilt when the dockling says its menu changed or none
    // was built yet; empty without a dockling object. The plist form is the caller's to free.
    QVariantList menuDescription();
    plist_t copyMenu();
    // DocklingDoMenuCommand: an item of the last description; out of range, separators,
    // submenu holders and items without a target do nothing.
    void doMenuCommand(int32_t command);
    void toggle() {}
    // DocklingTerminate: lets go of the items, the description, then the dockling.
    void terminate();

    Dockling* dockling() const { return m_dockling.get(); }
    Build build() const { return m_build; }

    // The description of a menu; every entry visited is appended to items, so that the entry
    // numbered n is items[n - 1]. Submenus deeper than 16 are left empty.
    static QVariantList buildMenu(QMenu* menu, QList<QPointer<QAction>>& items);

    static QString warningMessage();
    // The older build's warning window when one is up (its object name is "DocklingWarning").
    static QWidget* warningWindow();

private:
    static QVariantList buildMenu(QMenu* menu, QList<QPointer<QAction>>& items, int depth);
    void displayWarning(int32_t version, const Bundle* bundle);
    void reloadMenu();

    Build m_build;
    const PluginClassTable* m_classes;
    std::unique_ptr<Dockling> m_dockling;
    QVariantList m_currentMenu;
    bool m_hasMenu = false;
    QList<QPointer<QAction>> m_currentMenuItems;
    // Keeps the items of the last description alive until the next rebuild, even when the
    // dockling has dropped its menu meanwhile.
    std::shared_ptr<QMenu> m_heldMenu;
};

// Defined by each dockling bundle: its class table (see SUITE_DOCKLING_CLASSES).
const PluginClassTable* CocoaDocklingClasses();

// In a bundle's source: SUITE_DOCKLING_CLASSES({"Name", [] () -> QObject* { return new Name; }})
#define SUITE_DOCKLING_CLASSES(...)                                                                \
    const PluginClassTable* CocoaDocklingClasses()                                                 \
    {                                                                                              \
        static const PluginClassEntry entries[] = {__VA_ARGS__};                                   \
        static const PluginClassTable table = {kPluginAbiVersion,                                  \
                                               quint32(sizeof(entries) / sizeof(entries[0])), entries}; \
        return &table;                                                                             \
    }
