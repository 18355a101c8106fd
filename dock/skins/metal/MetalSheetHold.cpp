/*
 * Calls back with true for a visible sheet and with false once that sheet is hidden or destroyed;
 * the watcher is the sheet's child and goes with it.
 */
#include "MetalSheetHold.h"

#include "Sheet.h"

#include <QDialog>
#include <QEvent>

#include <utility>

namespace {
const QString kName = QStringLiteral("MetalSheetEndWatcher");
}

void MetalSheetHold::holdWhileShown(QWidget* window, const std::function<void(bool)>& setHeld)
{
    QDialog* sheet = window ? Sheet::attachedSheet(window) : nullptr;
    // The watcher's name marks a sheet already held, so repeated calls stay paired.
    if (!sheet || !sheet->isVisible() || sheet->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
        return;
    setHeld(true);
    new MetalSheetHold(sheet, [setHeld]() { setHeld(false); });
}

MetalSheetHold::MetalSheetHold(QDialog* sheet, std::function<void()> ended) : QObject(sheet), m_ended(std::move(ended))
{
    setObjectName(kName);
    sheet->installEventFilter(this);
}

MetalSheetHold::~MetalSheetHold()
{
    end();
}

bool MetalSheetHold::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        end();
        deleteLater();
    }
    return false;
}

void MetalSheetHold::end()
{
    // Emptied before the call, so hiding and then destruction let go once.
    if (auto ended = std::exchange(m_ended, nullptr))
        ended();
}
