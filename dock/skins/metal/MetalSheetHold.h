#pragma once

#include <QObject>

#include <functional>

class QDialog;
class QWidget;

// Holds the panel while a sheet shows on its window: held as the sheet shows, let go however it
// ends (OK, Cancel, its own end handler, or deleted).
class MetalSheetHold final : public QObject
{
public:
    // Nothing when no sheet shows on the window or one already holds it.
    static void holdWhileShown(QWidget* window, const std::function<void(bool held)>& setHeld);
    ~MetalSheetHold() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MetalSheetHold(QDialog* sheet, std::function<void()> ended);
    void end();

    std::function<void()> m_ended;
};
