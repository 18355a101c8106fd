#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>

#include <functional>

class QFontDialog;
class QWidget;

// The shared font panel: a font dialog that stays open beside the window (or sheet) it was
// shown for, without blocking it, and tells its target of every change at once, as the old
// panel sent changeFont. The target converts its font with convertFont. Main thread only.
class FontPanel : public QObject
{
    Q_OBJECT
public:
    static constexpr double kMinPointSize = 4.0;
    static constexpr double kMaxPointSize = 288.0;

    static FontPanel& shared();

    // The font the panel shows (the old font manager's selected font).
    void setPanelFont(const QFont& font);
    QFont panelFont() const { return m_font; }
    // The font as the panel changes it: the panel's family, style and size (bounded to
    // kMinPointSize...kMaxPointSize).
    QFont convertFont(const QFont& font) const;

    // Who hears of changes: one target at a time; a target that goes away is forgotten.
    void setTarget(QObject* target, std::function<void()> changeFont);
    QObject* target() const { return m_target; }

    // Shows the panel over the window (a sheet or a window) and brings it to the front.
    void orderFront(QWidget* window);
    void orderOut();
    bool isVisible() const;

    // The dialog underneath (made when first needed); tests choose fonts through it.
    QFontDialog* dialog();

    static QFont bounded(const QFont& font);

signals:
    void fontChanged(const QFont& font);

private:
    FontPanel() = default;
    void panelChanged(const QFont& font);

    QPointer<QFontDialog> m_dialog;
    QFont m_font;
    QPointer<QObject> m_target;
    std::function<void()> m_changeFont;
    bool m_setting = false;
};
