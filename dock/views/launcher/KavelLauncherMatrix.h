#pragma once

#include "ButtonMatrix.h"

#include <QPointer>

class KavelLauncherController;

// The launcher's button matrix: clicks go to its view controller, and files dropped on it from
// other programs are added to the tab.
class KavelLauncherMatrix final : public ButtonMatrix
{
    Q_OBJECT
public:
    explicit KavelLauncherMatrix(QWidget* parent = nullptr);

    void setController(KavelLauncherController* controller);
    // The view controller whose tab the matrix shows (the skins ask a drag source for it).
    KavelLauncherController* getController() const { return m_controller; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsDrag(QDropEvent* event) const;

    QPointer<KavelLauncherController> m_controller;
};
