#pragma once

#include "KLDrawerSkinMatrix.h"
#include "KavelDockDrag.h"

#include <QWidget>

// The column's tab buttons, one per tab down a column. A tab dragged within the column moves to
// the row under the pointer. When the drawer was showing a tab: floating, it goes on showing the
// moved tab in place; at a screen edge it closes first and opens again on the moved tab.
class KLDrawerMatrix final : public KLDrawerSkinMatrix
{
    Q_OBJECT
public:
    using KLDrawerSkinMatrix::KLDrawerSkinMatrix;

protected:
    void ownTabDropped(const std::shared_ptr<KavelViewData>& tab, const QPointF& point) override;
};

// The column behind the buttons: a dock drag over it is told not to delete what it carries
// (a tab button let go on the column stays), and told to delete it again once it leaves for the
// desktop. Nothing is dropped on it.
class BackgroundBox final : public QWidget
{
    Q_OBJECT
public:
    explicit BackgroundBox(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    KavelDockDrag::PassingVerdict m_verdict;
};
