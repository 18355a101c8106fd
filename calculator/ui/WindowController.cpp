/*
 * Turns stored settings into the look of the calculator window and back. At start the settings are
 * read into m_prefs and handed to prefsFloat, and each later edit in the preferences panel comes
 * through setPrefs to that same method, which keeps, stores and applies the whole set at once. The
 * panel may be made late, so slots that read its controls call panel() first, and prefsFloat
 * updates them only if m_panel is set. Layout changes run apart from this through growShrink, and
 * closing the window is noticed by an event filter.
 */
#include "WindowController.h"

#include "ColorWell.h"
#include "CommandGatherer.h"
#include "ControlState.h"
#include "Drawer.h"
#include "FloatSlider.h"
#include "KeypadWindow.h"
#include "LibraryPaths.h"
#include "PreferencesPanel.h"
#include "UserDefaults.h"
#include "WindowPlacement.h"
#include "WindowService.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <cmath>
#include <limits>

// Both layouts are 264 high, so only widths and the button's x differ. The wide one moves the
// button 81 to the right (188 to 269) and widens the three text views by the same 81 (176 to 257),
// while the content grows by 254.
const WindowController::Layout WindowController::compactLayout{{223, 264}, {188, 221}, {176, 35}, {176, 16}, {176, 13}};
const WindowController::Layout WindowController::wideLayout{{477, 264}, {269, 221}, {257, 35}, {257, 16}, {257, 13}};

namespace {

// The layouts place views from the lower left of their superview, Qt from the top left.
QPoint topLeftFromBottomLeft(const QPoint& origin, int viewHeight, int superviewHeight)
{
    // With a superview 264 high, an origin y of 221 and a view 20 high, the top edge lies at 264 -
    // 221 - 20 = 23.
    return {origin.x(), superviewHeight - origin.y() - viewHeight};
}

qint64 truncatedTowardZero(float value)
{
    // NaN fails both range tests below and would reach the cast, where converting it to an integer
    // is undefined.
    if (std::isnan(value))
        return 0;
    constexpr float limit = 9.2e18f; // below the largest qint64, as a float
    // Converting a float outside the qint64 range is undefined too, so such values stop at the
    // ends of the range. Within it the cast drops the fraction: 49.9 gives 49 and -49.9 gives -49.
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

QColor standardWindowBackground()
{
    // Taken from the application's palette, not from the window's view, because setWindowColor
    // overwrites the Window role there.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
}

// What a colour well shows for a preference colour.
QColor wellColor(const DeviceRgb& color, bool standardWhenClear)
{
    return standardWhenClear && color.alpha == 0.0f ? standardWindowBackground() : color.toColor();
}

// A well the user left alone keeps the preference exactly (the well's colour is less precise than
// the stored floats, and the standard window background would lose its meaning).
DeviceRgb chosenColor(const ColorWell* well, const DeviceRgb& current, bool standardWhenClear = false)
{
    // With the default window colour the well shows the standard background, so an untouched well
    // compares equal and current comes back with its alpha of 0. QColor keeps 16 bits a component,
    // so a stored 0.76 would otherwise return as 49807/65535, about 0.760006.
    return well->color() == wellColor(current, standardWhenClear) ? current : DeviceRgb::fromColor(well->color());
}

void setWindowColor(QWidget* view, const QColor& color)
{
    // Changes a copy of the palette, so the other roles stay as they were. Without
    // autoFillBackground a child widget would not paint its Window colour by itself.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
}

} // namespace

QColor DeviceRgb::toColor() const
{
    return QColor::fromRgbF(red, green, blue, alpha);
}

DeviceRgb DeviceRgb::fromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

WindowController::WindowController(KeypadWindow* window, PreferencesPanel* panel, UserDefaults* defaults,
                                   QObject* parent)
    : WindowController(window, [panel] { return panel; }, defaults, parent)
{
    // Connects and fills the panel at once, since it already exists. The parameter hides the
    // method of the same name, hence this->. The panel shows the initial values of WindowPrefs
    // until applicationWillFinishLaunching reads the settings.
    this->panel();
}

WindowController::WindowController(KeypadWindow* window, PanelMaker makePanel, UserDefaults* defaults,
                                   QObject* parent)
    : QObject(parent)
    , m_makePanel(std::move(makePanel))
    , m_button(window->button())
    , m_textBox(window->controls().textBox)
    , m_textBack(window->textBack())
    , m_leftDrawer(window->leftDrawer())
    , m_rightDrawer(window->rightDrawer())
    , m_lightList(window->controls().lightList)
    , m_lightMode(window->controls().lightMode)
    , m_lightSci(window->controls().lightSci)
    , m_lightTrig(window->controls().lightTrig)
    , m_lightInv(window->controls().lightInv)
    , m_lightHyp(window->controls().lightHyp)
    , m_commandGatherer(window->engine())
    , m_messageBox(window->messageBox())
    , m_coloredThingie(window->contentView())
    , m_defaults(defaults)
    , m_window(window)
{
    connect(window->growShrinkButton(), &QPushButton::clicked, this, &WindowController::growShrink);
    connect(window->growShrinkAction(), &QAction::triggered, this, &WindowController::growShrink);
    connect(window->preferencesAction(), &QAction::triggered, this, &WindowController::showPreferences);
    window->installEventFilter(this);
}

PreferencesPanel* WindowController::panel()
{
    // The wiring below must happen once only: a second round of connects would run each slot twice
    // for one click.
    if (m_panel)
        return m_panel;
    m_panel = m_makePanel();
    m_floating = m_panel->floatingBox();
    m_numColor = m_panel->numColor();
    m_backColor = m_panel->backColor();
    m_winColor = m_panel->winColor();
    m_offColor = m_panel->offColor();
    m_onColor = m_panel->onColor();
    m_transparency = m_panel->transparencySlider();
    // Unlike toggled, clicked is not emitted by setChecked, so a box set that way does not start a
    // save.
    connect(m_floating, &QCheckBox::clicked, this, &WindowController::enableDisable);
    connect(m_transparency, &FloatSlider::floatValueEdited, this, &WindowController::setPrefs);
    for (ColorWell* well : {m_backColor, m_numColor, m_winColor, m_onColor, m_offColor})
        connect(well, &ColorWell::changed, this, &WindowController::setPrefs);
    connect(m_panel->applyButton(), &QPushButton::clicked, this, &WindowController::setPrefs);
    connect(m_panel->okButton(), &QPushButton::clicked, this, &WindowController::setPrefsAndClose);
    // Comes last because it writes to the controls fetched above.
    showPrefsInPanel();
    return m_panel;
}

QVariantMap WindowController::registeredDefaults()
{
    // Makes 18 keys: two plain ones, three components for each of the five prefixes, and WinA. The
    // names must match those that prefsFloat writes and applicationWillFinishLaunching reads.
    QVariantMap defaults{{QStringLiteral("Floating"), QStringLiteral("NO")},
                         {QStringLiteral("Transparency"), qint64(50)}};
    const struct {
        const char* prefix;
        double value;
    } colours[] = {{"Back", 1.0}, {"Front", 0.0}, {"Win", 0.0}, {"On", 0.5}, {"Off", double(0.76f)}};
    for (const auto& colour : colours)
        for (const char* component : {"R", "G", "B"})
            defaults.insert(QLatin1String(colour.prefix) + QLatin1String(component), colour.value);
    // Only the window colour has a stored alpha; 0 makes wellColor choose the standard background
    // until the user picks a colour.
    defaults.insert(QStringLiteral("WinA"), 0.0);
    return defaults;
}

QString WindowController::supportFolder()
{
    return LibraryPaths::expandTilde(QStringLiteral("~/Library/Application Support/Tallyo"));
}

UserDefaults& WindowController::defaults() const
{
    // Looked up on first use, not in the constructor; the pointer is mutable because this method
    // is const.
    if (!m_defaults)
        m_defaults = &UserDefaults::standard();
    return *m_defaults;
}

void WindowController::applicationWillFinishLaunching()
{
    // Registered before the first read, so that a key with no stored value gives its default, such
    // as 50 for Transparency.
    defaults().registerDefaults(registeredDefaults());
    m_expanded = false;
    m_prefs.floating = defaults().boolForKey(QStringLiteral("Floating"));
    m_prefs.transparency = float(defaults().integerForKey(QStringLiteral("Transparency")));

    auto colour = [this](const char* prefix, bool withAlpha) {
        auto component = [&](const char* name) {
            return defaults().floatForKey(QLatin1String(prefix) + QLatin1String(name));
        };
        // Colours without a stored alpha are read as opaque.
        return DeviceRgb{component("R"), component("G"), component("B"), withAlpha ? component("A") : 1.0f};
    };
    m_prefs.color1 = colour("Back", false);
    m_prefs.color2 = colour("Front", false);
    m_prefs.color3 = colour("Win", true);
    m_prefs.color4 = colour("On", false);
    m_prefs.color5 = colour("Off", false);
    prefsFloat(m_prefs.floating, m_prefs.transparency, m_prefs.color1, m_prefs.color2, m_prefs.color3,
               m_prefs.color4, m_prefs.color5);

    // The desktop this was made for always has the user's Application Support folder; here a new
    // user may not, so it is made first. Without the support folder the calculator still runs;
    // sub-scripts are then not found.
    const QString folder = supportFolder();
    const QFileInfo existing(folder);
    // exists() follows links, so a link to a missing target counts as not existing; the isSymLink
    // test leaves such a link alone. The results of mkpath and mkdir are ignored, so a failure
    // does not stop the start.
    if (!existing.exists() && !existing.isSymLink()) {
        QDir().mkpath(QFileInfo(folder).path());
        QDir().mkdir(folder);
    }
}

void WindowController::prefsFloat(bool floatingState, float transparencyValue, const DeviceRgb& back,
                                  const DeviceRgb& front, const DeviceRgb& win, const DeviceRgb& on,
                                  const DeviceRgb& off)
{
    // The references may point into m_prefs itself, as they do at start. The braces build a
    // complete temporary before the assignment, so no colour is overwritten before it is copied.
    m_prefs = {floatingState, transparencyValue, back, front, win, on, off};

    UserDefaults::Batch oneWrite(defaults());
    defaults().setBool(QStringLiteral("Floating"), floatingState);
    // A fraction lasts for this session only: 49.9 gives an opacity of 0.499 now, but 49 is stored
    // and gives 0.49 at the next start.
    defaults().setInteger(QStringLiteral("Transparency"), truncatedTowardZero(transparencyValue));
    auto store = [this](const char* prefix, const DeviceRgb& colour, bool withAlpha) {
        const QString key = QLatin1String(prefix);
        defaults().setFloat(key + QLatin1Char('R'), colour.red);
        defaults().setFloat(key + QLatin1Char('G'), colour.green);
        defaults().setFloat(key + QLatin1Char('B'), colour.blue);
        if (withAlpha)
            defaults().setFloat(key + QLatin1Char('A'), colour.alpha);
    };
    store("Back", back, false);
    store("Front", front, false);
    store("Win", win, true);
    store("On", on, false);
    store("Off", off, false);

    QWidget* window = m_button->window();
    WindowService::setLevel(window, floatingState ? WindowLevel::Floating : WindowLevel::Normal);
    // The percentage counts only while floating, where 50 gives 0.5; a normal window is fully
    // opaque, though its percentage stays stored.
    WindowService::setOpacity(window, floatingState ? qreal(transparencyValue / 100.0f) : 1.0);

    ControlState::setBackgroundColor(m_textBack, back.toColor());
    ControlState::setTextColor(m_textBox, front.toColor());

    m_window->setLightColors(on.toColor(), off.toColor());
    m_window->updateLights();

    setWindowColor(m_coloredThingie, wellColor(win, true));
    // A panel not made yet needs no update, because panel() fills it from m_prefs when it makes
    // it.
    if (m_panel)
        showPrefsInPanel();

    window->update();
}

void WindowController::showPrefsInPanel()
{
    ControlState::setState(m_floating, m_prefs.floating ? 1 : 0);
    // Reads the box that was just set, so the slider is enabled only while floating is on.
    m_transparency->setEnabled(ControlState::state(m_floating) == 1);
    m_transparency->setFloatValue(m_prefs.transparency);
    m_backColor->setColor(wellColor(m_prefs.color1, false));
    m_numColor->setColor(wellColor(m_prefs.color2, false));
    m_onColor->setColor(wellColor(m_prefs.color4, false));
    m_offColor->setColor(wellColor(m_prefs.color5, false));
    m_winColor->setColor(wellColor(m_prefs.color3, true));
}

void WindowController::setPrefs()
{
    // If this slot runs before the panel exists, the controls are made here and filled from
    // m_prefs, so there are values to read.
    panel();
    prefsFloat(ControlState::state(m_floating) == 1, m_transparency->floatValue(),
               chosenColor(m_backColor, m_prefs.color1), chosenColor(m_numColor, m_prefs.color2),
               chosenColor(m_winColor, m_prefs.color3, true), chosenColor(m_onColor, m_prefs.color4),
               chosenColor(m_offColor, m_prefs.color5));
}

void WindowController::setPrefsAndClose()
{
    // Must come first, because it makes sure that m_panel exists. Hiding keeps the panel and its
    // connections for the next showing.
    setPrefs();
    m_panel->hide();
}

void WindowController::enableDisable()
{
    panel();
    // A click on the box takes effect at once: the slider follows it, and setPrefs saves and
    // applies without waiting for the apply button.
    m_transparency->setEnabled(ControlState::state(m_floating) == 1);
    setPrefs();
}

void WindowController::growShrink()
{
    m_expanded = !m_expanded;
    setLayout(m_expanded ? wideLayout : compactLayout);
    // The button and the action share this slot, so the check mark is set from m_expanded
    // whichever was used. setChecked does not emit triggered, so the slot is not called again.
    m_window->growShrinkAction()->setChecked(m_expanded);
}

void WindowController::setLayout(const Layout& layout)
{
    // Read before setContentSize runs below. That order works because both layouts are 264 high; a
    // layout of another height would need the resize first.
    const int superviewHeight = m_button->parentWidget()->height();
    m_button->move(topLeftFromBottomLeft(layout.buttonOrigin, m_button->height(), superviewHeight));
    m_button->update();

    m_textBack->resize(layout.textBack);
    m_textBack->update();
    m_textBox->resize(layout.textBox);
    m_textBox->update();
    m_messageBox->resize(layout.messageBox);
    m_messageBox->update();

    m_lightList->setText(QStringLiteral("Batch"));
    m_lightMode->setText(QStringLiteral("Mode"));
    m_lightSci->setText(QStringLiteral("Sci"));
    m_lightTrig->setText(QStringLiteral("Trig"));
    m_lightInv->setText(QStringLiteral("Inv"));
    m_lightHyp->setText(QStringLiteral("Hyp"));
    m_window->updateLights();

    m_window->setContentSize(layout.content);
    m_button->window()->update();
}

void WindowController::showPreferences()
{
    // showBeside leaves a visible panel where it is, so raise and activateWindow are what bring it
    // forward on a repeated call.
    PreferencesPanel* shown = panel();
    WindowPlacement::showBeside(shown, m_window);
    shown->raise();
    shown->activateWindow();
}

void WindowController::windowWillClose()
{
    QCoreApplication::quit();
}

bool WindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the event before the window does. QObject::eventFilter returns false, so the
    // window still handles its own close.
    if (watched == m_window && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}
