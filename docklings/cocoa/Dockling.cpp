/*
 * Holds what a dockling shares with its glue: the bundle, the tile window and the current menu,
 * along with item marks and the tile picture. initWithBundle has to come first, since
 * showTilePicture draws nothing without a window. setState and state are a pair: the mixed mark
 * lives in a property on the item, the check mark in the item itself.
 */
#include "Dockling.h"

#include "Bundle.h"
#include "PictureFile.h"

#include <QLabel>
#include <QMenu>
#include <QPixmap>

namespace {
const char* const kStateProperty = "docklingItemState";
}

Dockling::Dockling() = default;

// The menu goes before the window and the bundle it may refer to.
Dockling::~Dockling()
{
    m_menu.reset();
    m_window.reset();
    m_bundle.reset();
}

void Dockling::initWithBundle(std::shared_ptr<Bundle> bundle, std::unique_ptr<DocklingWindow> window)
{
    m_bundle = std::move(bundle);
    m_window = std::move(window);
    m_menuChanged = true;
}

std::shared_ptr<QMenu> Dockling::menu()
{
    return m_menu;
}

void Dockling::setMenu(std::shared_ptr<QMenu> menu)
{
    if (menu != m_menu)
        m_menu = std::move(menu);
}

void Dockling::setState(QAction* item, ItemState state)
{
    if (!item)
        return;
    item->setProperty(kStateProperty, int(state));
    // Checked as well, so that the same menu shown by Qt itself carries the mark.
    item->setCheckable(state == OnState || item->isCheckable());
    item->setChecked(state == OnState);
}

Dockling::ItemState Dockling::state(const QAction* item)
{
    if (!item)
        return OffState;
    // The check mark is tested before the stored value, so an item checked by Qt reads as on even
    // if mixed was stored.
    if (item->isCheckable() && item->isChecked())
        return OnState;
    const QVariant stored = item->property(kStateProperty);
    return stored.isValid() && stored.toInt() == MixedState ? MixedState : OffState;
}

bool Dockling::showTilePicture(const QString& name, const QString& type)
{
    DocklingWindow* tile = window();
    if (!tile)
        return false;
    auto* imageView = new QLabel;
    imageView->setAttribute(Qt::WA_TranslucentBackground);
    imageView->setAlignment(Qt::AlignCenter);
    const QString path = m_bundle ? m_bundle->pathForResource(name, type) : QString();
    const QPixmap picture = path.isEmpty() ? QPixmap() : QPixmap::fromImage(PictureFile::read(path));
    const bool found = !picture.isNull();
    // A 256 by 128 picture on a 128 by 128 tile becomes 128 by 64.
    if (found)
        imageView->setPixmap(picture.scaled(tile->frame().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The window takes ownership of the label, picture or not, so an earlier picture goes as well.
    tile->setContentView(imageView);
    tile->setBackgroundColor(Qt::transparent);
    tile->display();
    return found;
}
