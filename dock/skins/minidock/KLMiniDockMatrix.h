#pragma once

#include "KLDrawerSkinMatrix.h"

// The strip's tab buttons, one per tab along a row. A tab dragged within the row moves to the
// column under the pointer, and its button is selected and highlighted there without being
// clicked.
class KLMiniDockMatrix final : public KLDrawerSkinMatrix
{
    Q_OBJECT
public:
    using KLDrawerSkinMatrix::KLDrawerSkinMatrix;

protected:
    void ownTabDropped(const std::shared_ptr<KavelViewData>& tab, const QPointF& point) override;
};
