#include "WimbleMenuWidgets.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOption>
#include <QTimer>

#include <QtGui/private/qaction_p.h>
#include <QtWidgets/private/qwidget_p.h>

#include <cstring>
#include <deque>
#include <memory>
#include <utility>

Q_DECLARE_METATYPE(std::shared_ptr<WimbleMenuEntry>)

namespace {

// Short enough not to be felt between two events.
qint64 idleSliceNs = 4'000'000;

// QMenu lays all its items out again for the resize it gets when it shows, though popup() has
// just laid them out for the same screen; with thousands of items that second pass is a third of
// the opening. While the menu is hidden its layout depends on the screen alone, never on its
// size, and popup() lays out again whatever has changed, so that resize is passed over (unless the
// style shapes menus with a mask, which follows the size).
class SkipHiddenRelayout final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Resize)
            return false;
        auto* menu = static_cast<QMenu*>(watched);
        if (menu->isVisible())
            return false;
        QStyleOption option;
        option.initFrom(menu);
        QStyleHintReturnMask mask;
        return !menu->style()->styleHint(QStyle::SH_Menu_Mask, &option, menu, &mask);
    }
};

// What QWidget::insertAction does for an action no widget has yet, without its first step: a
// search of the whole action list for the action itself, which makes filling a group of thousands
// of items take time that grows with the square of their number. Taken only where the running Qt
// is the one whose private headers this was built with; elsewhere Qt's own call does it all.
void insertNewAction(QWidget* widget, QAction* before, QAction* action)
{
    static const bool builtForThisQt = std::strcmp(qVersion(), QT_VERSION_STR) == 0;
    if (!builtForThisQt) {
        widget->insertAction(before, action);
        return;
    }
    QList<QAction*>& actions = QWidgetPrivate::get(widget)->actions;
    qsizetype at = before ? actions.indexOf(before) : -1;
    if (at < 0) {
        before = nullptr;
        at = actions.size();
    }
    actions.insert(at, action);
    static_cast<QActionPrivate*>(QObjectPrivate::get(action))->associatedObjects.append(widget);
    QActionEvent added(QEvent::ActionAdded, action, before);
    QCoreApplication::sendEvent(widget, &added);
}

class IdleFiller;

// Each entry joins its menu in front of the one after it, last entry first: QWidget::insertAction
// looks for the action it inserts before from the front of the list, which finds the one inserted
// just now at once, where an append would pass over every action already in the menu.
QAction* insertEntry(QMenu* menu, QAction* before, const WimbleMenuEntry& entry,
                     const WimbleMenuWidgets::Perform& perform, IdleFiller* filler);

// Fills a menu's lazily made submenus a slice at a time while the program is idle, so that a
// group of thousands of items is ready before it opens: QMenu takes time to add each item that
// grows with the items already in it. A submenu that opens first is filled at once. Owned by the
// menu it fills.
class IdleFiller final : public QObject
{
public:
    // The filler of the menu's submenus, made at the first call.
    static IdleFiller* of(QMenu* menu)
    {
        if (auto* filler = dynamic_cast<IdleFiller*>(menu->property(kProperty).value<QObject*>()))
            return filler;
        auto* filler = new IdleFiller(menu);
        menu->setProperty(kProperty, QVariant::fromValue<QObject*>(filler));
        return filler;
    }

    // Fills the submenu with the entries in slices, and what is left at once when it opens.
    void add(QMenu* sub, QList<WimbleMenuEntry> entries, WimbleMenuWidgets::Perform perform)
    {
        const qsizetype count = entries.size();
        auto pending = std::make_shared<Pending>(Pending{sub, std::move(entries), std::move(perform), count, {}});
        WimbleMenuWidgets::fillWhenOpened(sub, [self = QPointer<IdleFiller>(this), pending] {
            while (insertNext(self, *pending)) {
            }
        });
        m_queue.push_back(std::move(pending));
        if (!m_timer.isActive())
            m_timer.start(m_started ? 0 : kFirstSliceDelayMs);
    }

private:
    // The entries not yet in the menu are those before `left`; those after it are, from `first` on.
    struct Pending
    {
        QPointer<QMenu> menu;
        QList<WimbleMenuEntry> entries;
        WimbleMenuWidgets::Perform perform;
        qsizetype left = 0;
        QPointer<QAction> first;
    };

    static constexpr const char* kProperty = "wimbleIdleFiller";
    // The program's start and the menu's own first showing come first.
    static constexpr int kFirstSliceDelayMs = 250;

    explicit IdleFiller(QMenu* owner) : QObject(owner)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { slice(); });
    }

    // Adds the last entry still missing; false when there is none, or its menu (or the entry it
    // goes before) is gone.
    static bool insertNext(IdleFiller* filler, Pending& pending)
    {
        if (!pending.menu || pending.left == 0 || (pending.left < pending.entries.size() && !pending.first))
            return false;
        --pending.left;
        pending.first = insertEntry(pending.menu, pending.first, pending.entries.at(pending.left), pending.perform,
                                    filler);
        return true;
    }

    void slice()
    {
        m_started = true;
        QElapsedTimer clock;
        clock.start();
        bool added = false;
        while (!m_queue.empty() && (!added || clock.nsecsElapsed() < idleSliceNs)) {
            if (insertNext(this, *m_queue.front()))
                added = true;
            else
                m_queue.pop_front();
        }
        if (!m_queue.empty())
            m_timer.start(0);
    }

    std::deque<std::shared_ptr<Pending>> m_queue;
    QTimer m_timer;
    bool m_started = false;
};

QAction* insertEntry(QMenu* menu, QAction* before, const WimbleMenuEntry& entry,
                     const WimbleMenuWidgets::Perform& perform, IdleFiller* filler)
{
    switch (entry.kind) {
    case WimbleMenuEntry::Kind::Separator: {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        insertNewAction(menu, before, separator);
        return separator;
    }
    case WimbleMenuEntry::Kind::Submenu: {
        auto* sub = new QMenu(entry.title, menu);
        QAction* action = sub->menuAction();
        insertNewAction(menu, before, action);
        action->setEnabled(entry.enabled);
        if (filler)
            filler->add(sub, entry.sub, perform);
        else
            WimbleMenuWidgets::populate(sub, entry.sub, perform, WimbleMenuWidgets::Fill::Now);
        return action;
    }
    case WimbleMenuEntry::Kind::Item:
        break;
    }
    // Set up before it joins the menu, which would otherwise hear of every change.
    auto* action = new QAction(entry.title, menu);
    action->setEnabled(entry.enabled);
    auto kept = std::make_shared<WimbleMenuEntry>(entry);
    action->setData(QVariant::fromValue(kept));
    if (entry.enabled && entry.action != WimbleMenuEntry::Action::None)
        QObject::connect(action, &QAction::triggered, action, [kept, perform] { perform(*kept); });
    insertNewAction(menu, before, action);
    return action;
}

} // namespace

namespace WimbleMenuWidgets {

std::chrono::nanoseconds setIdleSlice(std::chrono::nanoseconds length)
{
    return std::chrono::nanoseconds(std::exchange(idleSliceNs, length.count()));
}

void fillWhenOpened(QMenu* menu, std::function<void()> fill)
{
    menu->installEventFilter(new SkipHiddenRelayout(menu));
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(menu, &QMenu::aboutToShow, menu, [connection, fill = std::move(fill)] {
        QObject::disconnect(*connection);
        fill();
    });
}

void populate(QMenu* menu, const QList<WimbleMenuEntry>& entries, const Perform& perform, Fill fill)
{
    IdleFiller* filler = fill == Fill::WhenOpened ? IdleFiller::of(menu) : nullptr;
    QAction* before = nullptr;
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry)
        before = insertEntry(menu, before, *entry, perform, filler);
}

const WimbleMenuEntry* entryOf(const QAction* action)
{
    if (!action)
        return nullptr;
    const auto kept = action->data().value<std::shared_ptr<WimbleMenuEntry>>();
    return kept.get();
}

QImage defaultImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal margin = size * 0.06;
    const QRectF box(margin, margin, size - 2 * margin, size - 2 * margin);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(0x5b, 0x8d, 0xd9));
    fill.setColorAt(1, QColor(0x23, 0x4f, 0x9e));
    QPainterPath shape;
    shape.addRoundedRect(box, size * 0.18, size * 0.18);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(QColor(0x14, 0x2c, 0x5c), qMax(1.0, size / 40.0)));
    painter.drawPath(shape);
    // Three menu lines and a pointer: a launcher menu.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i) {
        const qreal y = box.top() + box.height() * (0.25 + 0.2 * i);
        painter.drawRoundedRect(QRectF(box.left() + box.width() * 0.2, y, box.width() * (i == 1 ? 0.45 : 0.6),
                                       box.height() * 0.1),
                                size * 0.03, size * 0.03);
    }
    painter.setBrush(QColor(0xff, 0xd2, 0x4a));
    QPolygonF arrow;
    arrow << QPointF(box.left() + box.width() * 0.72, box.top() + box.height() * 0.52)
          << QPointF(box.left() + box.width() * 0.9, box.top() + box.height() * 0.62)
          << QPointF(box.left() + box.width() * 0.72, box.top() + box.height() * 0.72);
    painter.drawPolygon(arrow);
    return image;
}

} // namespace WimbleMenuWidgets
