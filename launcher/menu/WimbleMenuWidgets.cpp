#include "WimbleMenuWidgets.h"

#include <QAction>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<WimbleMenuEntry>)

namespace WimbleMenuWidgets {

void fillWhenOpened(QMenu* menu, std::function<void()> fill)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(menu, &QMenu::aboutToShow, menu, [connection, fill = std::move(fill)] {
        QObject::disconnect(*connection);
        fill();
    });
}

void populate(QMenu* menu, const QList<WimbleMenuEntry>& entries, const Perform& perform, Fill fill)
{
    for (const WimbleMenuEntry& entry : entries) {
        switch (entry.kind) {
        case WimbleMenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case WimbleMenuEntry::Kind::Submenu: {
            QMenu* sub = menu->addMenu(entry.title);
            sub->menuAction()->setEnabled(entry.enabled);
            if (fill == Fill::WhenOpened)
                fillWhenOpened(sub, [sub, entries = entry.sub, perform] {
                    populate(sub, entries, perform, Fill::WhenOpened);
                });
            else
                populate(sub, entry.sub, perform, fill);
            break;
        }
        case WimbleMenuEntry::Kind::Item: {
            QAction* action = menu->addAction(entry.title);
            action->setEnabled(entry.enabled);
            auto kept = std::make_shared<WimbleMenuEntry>(entry);
            action->setData(QVariant::fromValue(kept));
            if (entry.enabled && entry.action != WimbleMenuEntry::Action::None)
                QObject::connect(action, &QAction::triggered, action, [kept, perform] { perform(*kept); });
            break;
        }
        }
    }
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
