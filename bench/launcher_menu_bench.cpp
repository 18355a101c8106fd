// The launcher's menu with 10^3 to 3·10^4 items in groups: milliseconds of filling the whole
// menu with every submenu at once (as the tray launcher did at start and at every change), of
// filling it with submenus filled later (as it does now), and of opening one group to its first
// paint, at once and after the program was idle long enough to fill it, beside a bare QMenu
// given the same titles as plain actions when it opens (what QMenu itself costs). Offscreen, CPU
// time.
#include "WimbleMenu.h"
#include "WimbleMenuWidgets.h"

#include <QApplication>
#include <QMenu>
#include <QPaintEvent>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The fixed top of the menu and a Groups section of `groups` groups of `items` items each.
QList<WimbleMenuEntry> menuWithGroups(int groups, int items)
{
    QList<WimbleMenuEntry> menu;
    const auto item = [](const QString& title) {
        WimbleMenuEntry entry;
        entry.title = title;
        entry.action = WimbleMenuEntry::Action::OpenItem;
        entry.paths = {QStringLiteral("/usr/share/applications/") + title.trimmed() + QStringLiteral(".desktop")};
        return entry;
    };
    WimbleMenuEntry header;
    header.title = WimbleMenu::kVersionTitle;
    header.enabled = false;
    menu.append(header);
    menu.append(item(QStringLiteral("   Configure...")));
    for (int g = 0; g < groups; ++g) {
        WimbleMenuEntry group;
        group.kind = WimbleMenuEntry::Kind::Submenu;
        group.title = QStringLiteral("   Group %1").arg(g);
        for (int i = 0; i < items; ++i)
            group.sub.append(item(QStringLiteral("   Program %1-%2").arg(g).arg(i)));
        menu.append(group);
    }
    return menu;
}

class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double fill(const QList<WimbleMenuEntry>& entries, WimbleMenuWidgets::Fill fill)
{
    const double before = cpuSeconds();
    QMenu top;
    WimbleMenuWidgets::populate(&top, entries, [](const WimbleMenuEntry&) {}, fill);
    return (cpuSeconds() - before) * 1e3;
}

// The processor time from opening a group of an open top menu to its first paint, in ms.
double timeOpening(QMenu& top, QMenu* group)
{
    PaintWatch watch;
    group->installEventFilter(&watch);
    top.popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    const double before = cpuSeconds();
    group->popup(QPoint(200, 0));
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double seconds = cpuSeconds() - before;
    group->hide();
    top.hide();
    return seconds * 1e3;
}

// Milliseconds of CPU from the menu, filled as it is now, to the last group's submenu painted:
// opened at once, or once the program has been idle long enough to fill it.
double openGroup(const QList<WimbleMenuEntry>& entries, bool afterIdle)
{
    QMenu top;
    WimbleMenuWidgets::populate(&top, entries, [](const WimbleMenuEntry&) {}, WimbleMenuWidgets::Fill::WhenOpened);
    QMenu* group = top.actions().last()->menu();
    if (afterIdle) {
        while (group->actions().size() < entries.last().sub.size())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return timeOpening(top, group);
}

// The same as openGroup for a bare QMenu that adds the last group's titles as plain actions when
// it first opens.
double openBareGroup(const QList<WimbleMenuEntry>& entries)
{
    QMenu top;
    QMenu* group = top.addMenu(entries.last().title);
    const QList<WimbleMenuEntry> items = entries.last().sub;
    QObject::connect(group, &QMenu::aboutToShow, group, [group, items] {
        if (group->isEmpty())
            for (const WimbleMenuEntry& item : items)
                group->addAction(item.title);
    });
    return timeOpening(top, group);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    double load[3] = {};
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = 0;
        std::fclose(file);
    }
    std::printf("launcher menu, ms (CPU time, best of 3; load average %.2f %.2f %.2f):\n"
                "  %7s %7s %8s | %14s %14s | %11s %11s %11s %6s\n",
                load[0], load[1], load[2], "groups", "items", "in all", "fill, at once", "fill, lazily", "open now",
                "open idle", "bare QMenu", "ratio");
    const struct {
        int groups, items;
    } shapes[] = {{10, 100}, {10, 1000}, {30, 1000}, {10, 3000}, {1, 10000}, {1, 30000}};
    for (const auto& shape : shapes) {
        const QList<WimbleMenuEntry> entries = menuWithGroups(shape.groups, shape.items);
        double now = 1e9, lazy = 1e9, open = 1e9, idle = 1e9, bare = 1e9;
        for (int i = 0; i < 3; ++i) {
            // Lazily first: the allocator tidies up after the large menu of an at-once fill is
            // freed in whatever asks for memory next.
            lazy = std::min(lazy, fill(entries, WimbleMenuWidgets::Fill::WhenOpened));
            now = std::min(now, fill(entries, WimbleMenuWidgets::Fill::Now));
            open = std::min(open, openGroup(entries, false));
            idle = std::min(idle, openGroup(entries, true));
            bare = std::min(bare, openBareGroup(entries));
        }
        std::printf("  %7d %7d %8d | %14.1f %14.1f | %11.1f %11.1f %11.1f %6.2f\n", shape.groups, shape.items,
                    shape.groups * shape.items, now, lazy, open, idle, bare, bare > 0 ? idle / bare : 0.0);
        std::fflush(stdout);
    }
    std::printf("ratio: open idle / bare QMenu. goal: a group of thousands of items opens in under 100 ms\n");
    return 0;
}
