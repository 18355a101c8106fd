#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QVariantMap>
#include <functional>

class ColorWell;
class CommandGatherer;
class Drawer;
class FloatSlider;
class KeypadWindow;
class PreferencesPanel;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class UserDefaults;

// A colour as the settings keep it: device-RGB components from 0 to 1.
struct DeviceRgb {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;

    QColor toColor() const;
    static DeviceRgb fromColor(const QColor& color);
    friend bool operator==(const DeviceRgb&, const DeviceRgb&) = default;
};

// The window preferences in effect.
struct WindowPrefs {
    bool floating = false;
    float transparency = 0; // opacity percentage while floating
    DeviceRgb color1;       // display background
    DeviceRgb color2;       // display text
    DeviceRgb color3;       // window; alpha 0 stands for the standard window background
    DeviceRgb color4;       // light on
    DeviceRgb color5;       // light off
};

// The application shell: registers, keeps, stores and applies the window preferences, switches the
// keypad window between its compact and wide layouts, and ends the application when that window
// closes.
class WindowController : public QObject {
    Q_OBJECT
public:
    // The sizes and positions a layout sets. Positions count from the lower left of the superview.
    struct Layout {
        QSize content;
        QPoint buttonOrigin;
        QSize textBack;
        QSize textBox;
        QSize messageBox;
    };
    static const Layout compactLayout;
    static const Layout wideLayout;

    // Takes its controls from the window and the panel and connects their actions. The settings
    // store is the application's own unless another is given.
    WindowController(KeypadWindow* window, PreferencesPanel* panel, UserDefaults* defaults = nullptr,
                     QObject* parent = nullptr);
    // The same with a panel made by makePanel when first needed (shown, or its controls read): it
    // then shows the preferences in effect.
    using PanelMaker = std::function<PreferencesPanel*()>;
    WindowController(KeypadWindow* window, PanelMaker makePanel, UserDefaults* defaults = nullptr,
                     QObject* parent = nullptr);

    // The preferences panel, made now if it was not yet.
    PreferencesPanel* panel();

    // The settings keys with their defaults, registered at every start.
    static QVariantMap registeredDefaults();
    // The folder in which scripts find sub-scripts.
    static QString supportFolder();

    const WindowPrefs& prefs() const { return m_prefs; }
    bool isExpanded() const { return m_expanded; }

    // The start: registers and reads the settings, applies them, creates the support folder.
    void applicationWillFinishLaunching();

    // Keeps, stores and applies a set of preferences.
    void prefsFloat(bool floatingState, float transparencyValue, const DeviceRgb& back, const DeviceRgb& front,
                    const DeviceRgb& win, const DeviceRgb& on, const DeviceRgb& off);

public slots:
    void windowWillClose();
    void growShrink();
    void setPrefs();
    void setPrefsAndClose();
    void enableDisable();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLayout(const Layout& layout);
    void showPreferences();
    void showPrefsInPanel();

    PanelMaker m_makePanel;
    PreferencesPanel* m_panel = nullptr;
    // Borrowed from the window and, once it is made, the panel.
    QWidget* m_button;
    QCheckBox* m_floating = nullptr;
    QLineEdit* m_textBox;
    QFrame* m_textBack;
    ColorWell* m_numColor = nullptr;
    ColorWell* m_backColor = nullptr;
    ColorWell* m_winColor = nullptr;
    ColorWell* m_offColor = nullptr;
    ColorWell* m_onColor = nullptr;
    FloatSlider* m_transparency = nullptr;
    Drawer* m_leftDrawer;
    Drawer* m_rightDrawer;
    QLabel* m_lightList;
    QLabel* m_lightMode;
    QLabel* m_lightSci;
    QLabel* m_lightTrig;
    QLabel* m_lightInv;
    QLabel* m_lightHyp;
    CommandGatherer* m_commandGatherer;
    QLineEdit* m_messageBox;
    QWidget* m_coloredThingie;

    WindowPrefs m_prefs;
    bool m_expanded = false;
    // The settings store; the program's own (read when first used) when none was given.
    UserDefaults& defaults() const;

    mutable UserDefaults* m_defaults;
    KeypadWindow* m_window;
};
