#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

#include <functional>

class QColorDialog;
class QWidget;

// The shared colour panel: a colour dialog that stays open beside the window (or sheet) it was
// shown for, without blocking it, and sends its action to its target when the colour changes.
// A continuous panel sends every change as it happens; otherwise a change made while a mouse
// button is held is sent when it is released. Main thread only.
class ColorPanel : public QObject
{
    Q_OBJECT
public:
    static ColorPanel& shared();

    QColor color() const { return m_color; }
    // Shows the colour; sends nothing.
    void setColor(const QColor& color);

    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    // The action and its target: one at a time; a target that goes away is forgotten.
    void setTarget(QObject* target, std::function<void()> action);
    QObject* target() const { return m_target; }

    void orderFront(QWidget* window);
    void orderOut();
    bool isVisible() const;

    // The dialog underneath (made when first needed); tests choose colours through it.
    QColorDialog* dialog();

signals:
    void colorChanged(const QColor& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ColorPanel() = default;
    void panelChanged(const QColor& color);
    void send();

    QPointer<QColorDialog> m_dialog;
    QColor m_color = Qt::white;
    bool m_continuous = false;
    bool m_mouseDown = false;
    bool m_pending = false;
    bool m_setting = false;
    QPointer<QObject> m_target;
    std::function<void()> m_action;
};
