/*
 * Turns a dockling's menu description into a list of plain entries, and that list into Qt menu
 * actions. fromPlist converts the node and goes on through fromVariant into the recursive
 * entriesOf, which skips what it cannot read and spends one budget across all nesting levels.
 * populate then builds the actions and stores command and mark on them as dynamic properties,
 * which commandOf and markOf read back later.
 */
#include "DockMenuDescription.h"

#include "PropertyList.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <memory>

// Submenus compare recursively through sub, and an entry without a command differs from one with
// command 0.
bool DockMenuEntry::operator==(const DockMenuEntry& other) const
{
    return kind == other.kind && name == other.name && enabled == other.enabled && command == other.command
           && mark == other.mark && sub == other.sub;
}

namespace DockMenuDescription {

namespace {

const char* const kCommandProperty = "dockCommand";
const char* const kMarkProperty = "dockMark";
// A menu a person can use; what lies past these is left out.
constexpr int kMaxDepth = 16;
constexpr int kMaxEntries = 2000;

QList<DockMenuEntry> entriesOf(const QVariant& description, int depth, int& budget);

// A missing key arrives as an invalid QVariant and ends in the default case. The integer case
// keeps the low 32 bits, so 4294967295 becomes -1.
std::optional<int32_t> int32Of(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        // 32-bit signed on the wire; libplist hands back the two's-complement bits.
        return int32_t(value.toLongLong());
    case QMetaType::Double: {
        // NaN, infinities and reals outside the 32-bit range are no number at all.
        const double number = value.toDouble();
        // The test is negated because every comparison with NaN is false. 2147483647.5 still
        // passes and truncates to 2147483647.
        if (!(number >= -2147483648.0 && number < 2147483648.0))
            return std::nullopt;
        return int32_t(number);
    }
    default:
        return std::nullopt;
    }
}

// Accepts a boolean or a number, nonzero being true; a missing or unreadable value gives the
// fallback.
bool flagOf(const QVariant& value, bool fallback)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (auto number = int32Of(value))
        return *number != 0;
    return fallback;
}

// "&" would otherwise become a keyboard mnemonic.
QString menuText(const QString& name)
{
    QString text = name;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QIcon mixedMarkIcon()
{
    const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
    // 16 x 16 logical pixels, so 32 x 32 real ones at scale 2. The ratio set next lets the painter
    // below work in logical units, where the 10 x 2 bar sits centred.
    QPixmap pixmap(QSize(16, 16) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRectF(3, 7, 10, 2), QApplication::palette().color(QPalette::Text));
    return QIcon(pixmap);
}

} // namespace

QList<DockMenuEntry> fromVariant(const QVariant& description)
{
    int budget = kMaxEntries;
    return entriesOf(description, 0, budget);
}

namespace {

QList<DockMenuEntry> entriesOf(const QVariant& description, int depth, int& budget)
{
    QList<DockMenuEntry> entries;
    // Depths 0 to 15 are read. A submenu entry found at depth 15 is itself kept, but with an empty
    // sub.
    if (description.typeId() != QMetaType::QVariantList || depth >= kMaxDepth)
        return entries;
    for (const QVariant& value : description.toList()) {
        if (budget <= 0)
            break;
        // Every array element costs one, even one that is skipped below, so a huge array of junk
        // also ends the loop.
        --budget;
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap dict = value.toMap();
        DockMenuEntry entry;
        // Tested before the name, so a dictionary with both a true separator and a name becomes a
        // separator.
        if (flagOf(dict.value(QStringLiteral("separator")), false)) {
            entry.kind = DockMenuEntry::Kind::Separator;
            entries.append(entry);
            continue;
        }
        const QVariant name = dict.value(QStringLiteral("name"));
        if (name.typeId() != QMetaType::QString)
            continue;
        entry.name = name.toString();
        entry.enabled = flagOf(dict.value(QStringLiteral("enabled")), true);
        entry.mark = int32Of(dict.value(QStringLiteral("mark"))).value_or(0);
        const QVariant sub = dict.value(QStringLiteral("sub"));
        if (sub.typeId() == QMetaType::QVariantList) {
            entry.kind = DockMenuEntry::Kind::Submenu;
            // The budget goes by reference: what the submenu uses up is gone for the entries after
            // it.
            entry.sub = entriesOf(sub, depth + 1, budget);
        } else {
            entry.command = int32Of(dict.value(QStringLiteral("command")));
        }
        entries.append(entry);
    }
    return entries;
}

} // namespace

QList<DockMenuEntry> fromPlist(plist_t description)
{
    if (!description)
        return {};
    const std::optional<QVariant> value = PropertyList::fromPlist(description);
    return value ? fromVariant(*value) : QList<DockMenuEntry>();
}

void populate(QMenu* menu, const QList<DockMenuEntry>& entries)
{
    for (const DockMenuEntry& entry : entries) {
        switch (entry.kind) {
        case DockMenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case DockMenuEntry::Kind::Submenu: {
            QMenu* sub = menu->addMenu(menuText(entry.name));
            sub->menuAction()->setEnabled(entry.enabled);
            // A submenu may hold thousands of entries: it is filled when it first opens.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(sub, &QMenu::aboutToShow, sub, [connection, sub, entries = entry.sub] {
                QObject::disconnect(*connection);
                populate(sub, entries);
            });
            break;
        }
        case DockMenuEntry::Kind::Item: {
            QAction* action = menu->addAction(menuText(entry.name));
            // An item without a command stays visible but greyed out, whatever its enabled flag
            // says.
            action->setEnabled(entry.enabled && entry.command.has_value());
            if (entry.command)
                action->setProperty(kCommandProperty, *entry.command);
            action->setProperty(kMarkProperty, entry.mark);
            if (entry.mark == kMarkOn) {
                action->setCheckable(true);
                action->setChecked(true);
            } else if (entry.mark == kMarkMixed) {
                action->setIcon(mixedMarkIcon());
            }
            break;
        }
        }
    }
}

std::optional<int32_t> commandOf(const QAction* action)
{
    // The property is set only when there is a command, so an invalid value means none, while
    // command 0 comes back as 0.
    const QVariant value = action ? action->property(kCommandProperty) : QVariant();
    if (!value.isValid())
        return std::nullopt;
    return value.toInt();
}

int32_t markOf(const QAction* action)
{
    return action ? action->property(kMarkProperty).toInt() : 0;
}

} // namespace DockMenuDescription
