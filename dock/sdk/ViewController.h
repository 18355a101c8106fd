#pragma once

#include "KavelItemData.h"
#include "KavelViewData.h"

#include <QBrush>
#include <QColor>
#include <QObject>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <optional>

class QDropEvent;
class QWidget;

// The protocol of a tab-view plug-in's principal class: one object per tab, made by the skin
// that shows the tab. Plug-ins list "ViewController" among their class's protocols and declare
// Q_INTERFACES(ViewController); skins reach these methods only through
// qobject_cast<ViewController*>. The skin controller handed over is a QObject that adopts
// SkinController and is a DocumentWindowController.
class ViewController
{
public:
    static inline const QString kProtocolName = QStringLiteral("ViewController");

    virtual ~ViewController() = default;

    // Keeps the tab data (its item list is the view's list) and the skin controller; returns
    // the controller itself.
    virtual QObject* initWithData(const KavelViewDataPtr& tabData, QObject* skinController) = 0;
    virtual KavelViewDataPtr getData() = 0;
    // Every item with the same raw link leaves the tab.
    virtual void deleteItem(const KavelItemDataPtr& item) = 0;
    // Moves an item before or after the target item; to the end when the target is not in the tab.
    virtual void reorderDataObjects(const KavelItemDataPtr& moved, const KavelItemDataPtr& target) = 0;
    // Something other than a dock item or tab was dropped on the tab's button: the view takes it
    // as a drop on itself. The drag pasteboard holds what was dropped.
    virtual bool addDroppedItem(QDropEvent* event) = 0;
    // The item sheet's result: replaces the item with the same raw link.
    virtual void updateItemData(const KavelItemDataPtr& item) = 0;
    // The tab's view for a frame of the skin's tab view; the same widget every time (the tab item
    // the skin puts it in owns it), its content built anew.
    virtual QWidget* getView(const QRect& frame) = 0;
    virtual QSizeF getPreferredViewSize(const QSizeF& size) = 0;
    // What the window should shrink by (width, height) to fit the last view built.
    virtual QSizeF getResizeAmount() = 0;
    virtual QSizeF getPreferredResizeIncrement() = 0;
    virtual bool canSetBackground() = 0;
    virtual void setBackground(const QColor& color) = 0;
    // Add a link to the tab; false when the tab has it already. With indicators a success plays
    // a sound and a refusal shows an alert sheet.
    virtual bool addEmailLink(const QString& link, const QString& display, const std::optional<QString>& note,
                              bool isAGroup, bool useIndicators) = 0;
    virtual bool addWebLink(const QString& link, const QString& display, bool useIndicators) = 0;

    // Not part of the old protocol but sent by every skin once the tab item is in place.
    virtual void setWindowController(QObject* skinController) = 0;

    // A background that may be a tiled picture (a tab's pattern colour); a view that draws only
    // colours shows the brush's colour.
    virtual void setBackgroundBrush(const QBrush& brush) { setBackground(brush.color()); }
};

#define ViewController_iid "org.desksuite.KavelDock.ViewController"
Q_DECLARE_INTERFACE(ViewController, ViewController_iid)
