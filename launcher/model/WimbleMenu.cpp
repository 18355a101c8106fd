/*
 * Builds the launcher menu as a tree of plain entries and flattens that tree into numbered
 * dictionaries. The sources are gathered first, then build() joins the fixed entries with the
 * collection's sections, calling groupMenu() for groups, which calls itself for nested ones.
 * Entries carry an action and paths but perform nothing themselves. toDescription() works on the
 * finished tree and writes numbers in place of actions, so a number has meaning only against the
 * same tree in the same order.
 */
#include "WimbleMenu.h"

#include "ItemCollection.h"
#include "WimbleConstants.h"

using namespace Wimble;

namespace {

const QString kIndent = QStringLiteral("   ");

WimbleMenuEntry item(const QString& title, WimbleMenuEntry::Action action, const QStringList& paths = {})
{
    WimbleMenuEntry entry;
    entry.title = title;
    entry.action = action;
    entry.paths = paths;
    return entry;
}

// The action stays None, so section headers and placeholders such as "(Empty)" have nothing to
// perform.
WimbleMenuEntry disabled(const QString& title)
{
    WimbleMenuEntry entry;
    entry.title = title;
    entry.enabled = false;
    return entry;
}

WimbleMenuEntry submenu(const QString& title, QList<WimbleMenuEntry> sub)
{
    WimbleMenuEntry entry;
    entry.kind = WimbleMenuEntry::Kind::Submenu;
    entry.title = title;
    entry.sub = std::move(sub);
    return entry;
}

WimbleMenuEntry separator()
{
    WimbleMenuEntry entry;
    entry.kind = WimbleMenuEntry::Kind::Separator;
    return entry;
}

// The separator goes in only between panels and the settings program, so it never stands first.
// With neither present the list is empty, which build() takes as the sign to drop the submenu.
QList<WimbleMenuEntry> settingsMenu(const WimbleMenuSources& sources)
{
    QList<WimbleMenuEntry> entries;
    for (const DesktopSettings::Panel& panel : sources.panels)
        entries.append(item(panel.title, WimbleMenuEntry::Action::SettingsPanel, {panel.entryPath}));
    if (!sources.settingsApplication.isEmpty()) {
        if (!entries.isEmpty())
            entries.append(separator());
        entries.append(item(QStringLiteral("System Preferences..."), WimbleMenuEntry::Action::SettingsPanel,
                            {sources.settingsApplication}));
    }
    return entries;
}

// The counter is shared by reference through the recursion, and an entry takes its number before
// its children do. For A, a submenu B holding C and D, then E, starting at 1: A is 1, B 2, C 3, D
// 4, E 5.
void appendVariant(QVariantList& out, const QList<WimbleMenuEntry>& entries, int& next)
{
    for (const WimbleMenuEntry& entry : entries) {
        const int number = next++;
        QVariantMap dictionary;
        // A separator has no number in its dictionary but has already used one up; code matching
        // numbers to entries must count separators too.
        if (entry.kind == WimbleMenuEntry::Kind::Separator) {
            dictionary.insert(QStringLiteral("separator"), true);
        } else {
            dictionary.insert(QStringLiteral("enabled"), entry.enabled);
            dictionary.insert(QStringLiteral("name"), entry.title);
            if (entry.kind == WimbleMenuEntry::Kind::Submenu) {
                dictionary.insert(QStringLiteral("menu"), number);
                QVariantList sub;
                appendVariant(sub, entry.sub, next);
                dictionary.insert(QStringLiteral("sub"), sub);
            } else {
                dictionary.insert(QStringLiteral("command"), number);
            }
        }
        out.append(dictionary);
    }
}

} // namespace

// A snapshot: later desktop changes show only after another call. The preferences submenu keeps
// its default of being shown.
WimbleMenuSources WimbleMenuSources::fromDesktop(bool quitEntry)
{
    WimbleMenuSources sources;
    sources.quitEntry = quitEntry;
    sources.panels = DesktopSettings::panels();
    sources.settingsApplication = DesktopSettings::settingsApplication();
    sources.searchTool = DesktopSettings::searchTool();
    return sources;
}

namespace WimbleMenu {

QList<WimbleMenuEntry> build(ItemCollection& collection, const WimbleMenuSources& sources)
{
    using Action = WimbleMenuEntry::Action;
    QList<WimbleMenuEntry> menu;
    menu.append(disabled(kVersionTitle));
    // This title already contains its indent, so none is added here.
    if (sources.quitEntry)
        menu.append(item(kQuitTitle, Action::Quit));
    menu.append(item(kIndent + QStringLiteral("Configure..."), Action::Configure));
    menu.append(item(kIndent + QStringLiteral("Open App As Administrator..."), Action::RunAsAdministrator));
    // Without a search tool on this desktop the entry would do nothing, so it is left out.
    if (!sources.searchTool.isEmpty())
        menu.append(item(kIndent + QStringLiteral("Find..."), Action::Find, {sources.searchTool}));
    // Likewise a submenu with no panel and no settings program would hold nothing to choose.
    if (sources.showsPreferences) {
        QList<WimbleMenuEntry> settings = settingsMenu(sources);
        if (!settings.isEmpty())
            menu.append(submenu(kIndent + QStringLiteral("System Preferences"), std::move(settings)));
    }

    struct Section
    {
        QString type;
        QString header;
    };
    const Section sections[] = {{LP_APPLICATION_TYPE, QStringLiteral("Applications")},
                                {LP_DOCUMENT_TYPE, QStringLiteral("Documents")},
                                {LP_GROUP_TYPE, QStringLiteral("Groups")},
                                {LP_WORKSET_TYPE, QStringLiteral("Worksets")}};
    for (const Section& section : sections) {
        // A missing value, not an empty list, is what drops a section together with its header.
        const std::optional<QList<WimbleItem::Ptr>> items = collection.itemsOfType(section.type);
        if (!items)
            continue;
        menu.append(disabled(section.header));
        for (const WimbleItem::Ptr& member : *items) {
            const QString title = kIndent + member->name();
            // The section comes from the stored type, but this pointer from the class. If they
            // disagree, the entry falls through to opening the item's own path.
            WimbleGroup* group = member->asGroup();
            if (section.type == LP_GROUP_TYPE && group)
                menu.append(submenu(title, groupMenu(*group, false, 0)));
            else if (section.type == LP_WORKSET_TYPE && group)
                menu.append(item(title, Action::OpenWorkset, group->itemPathArray()));
            else
                menu.append(item(title, Action::OpenItem, {member->path()}));
        }
    }
    return menu;
}

QList<WimbleMenuEntry> groupMenu(WimbleGroup& group, bool frontSpace, int level)
{
    // Called with level 0, groups list members at levels 0, 1 and 2, and a group at level 3 gets
    // the placeholder. Testing this before count() ends the recursion without asking the deeper
    // group for its members.
    if (level >= kLastLevel)
        return {disabled(QStringLiteral("(LastLevel)"))};
    const int count = group.count();
    if (count == 0)
        return {disabled(QStringLiteral("(Empty)"))};
    QList<WimbleMenuEntry> entries;
    for (int i = 0; i < count; ++i) {
        const WimbleItem::Ptr member = group.objectAtIndex(i);
        if (!member)
            continue;
        // The indent applies to this level alone, as nested calls pass false.
        const QString title = frontSpace ? kIndent + member->name() : member->name();
        WimbleGroup* inner = member->asGroup();
        if (member->isGroup() && inner)
            entries.append(submenu(title, groupMenu(*inner, false, level + 1)));
        else
            entries.append(item(title, WimbleMenuEntry::Action::OpenItem, {member->path()}));
    }
    return entries;
}

// Actions and paths are left out of the result, so the caller needs to keep the entries to act on
// a chosen number.
QVariantList toDescription(const QList<WimbleMenuEntry>& entries)
{
    QVariantList out;
    int next = 1;
    appendVariant(out, entries, next);
    return out;
}

} // namespace WimbleMenu
