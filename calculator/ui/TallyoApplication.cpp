#include "TallyoApplication.h"

#include "CommandGatherer.h"
#include "Constants.h"
#include "DeferredIconStyle.h"
#include "ConstantsWindow.h"
#include "Conversions.h"
#include "Drawer.h"
#include "FirstPaint.h"
#include "FontConfigurationLoader.h"
#include "KeypadWindow.h"
#include "ListManager.h"
#include "ListPanel.h"
#include "ListScriptAdapter.h"
#include "PreferencesPanel.h"
#include "ScriptingThingie.h"
#include "SettingsAlert.h"
#include "SingleInstance.h"
#include "StartSettingsBatch.h"
#include "TapeManager.h"
#include "UserDefaults.h"
#include "WindowController.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QWindow>
#include <QVBoxLayout>
#include <clocale>

namespace {
// Lives as long as the list panel it adapts.
std::unique_ptr<ListScriptAdapter> listForScripts;
}

TallyoApplication::TallyoApplication()
    // The keypad does not show the tables: they are read once it is drawn, or at their first use.
    : m_constants(std::make_unique<Constants>(Constants::bundleResourcesFolder(), Constants::userTablesFolder(),
                                              nullptr, Constants::Reading::OnFirstUse))
    , m_conversions(std::make_unique<Conversions>(Constants::bundleResourcesFolder(), Constants::userTablesFolder(),
                                                  nullptr, Constants::Reading::OnFirstUse))
    , m_list(std::make_unique<ListManager>())
    , m_window(std::make_unique<KeypadWindow>())
{
    CommandGatherer* engine = m_window->engine();

    // The preferences panel is made when first shown.
    m_controller = std::make_unique<WindowController>(
        m_window.get(), [this] { return m_preferences = new PreferencesPanel(m_window.get()); });

    // The list shows in the keypad's left drawer.
    m_list->setCommandGatherer(engine);
    m_list->setTape(m_window->tapeManager());
    engine->setList(m_list.get());
    listForScripts = std::make_unique<ListScriptAdapter>(m_list.get());

    m_constants->setCommandGatherer(engine);
    m_conversions->setCommandGatherer(engine);

    engine->setConstants(m_constants.get());

    QAction* listAction = m_window->viewMenu()->addAction(QStringLiteral("List"));
    listAction->setCheckable(true);
    listAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    // The list panel, the table and script windows and their views are built when first shown:
    // the start shows only the keypad. (The keypad records statements only once the script
    // window's Record button is pressed.)
    connect(listAction, &QAction::triggered, m_window->leftDrawer(), [this] {
        listPanel();
        m_window->leftDrawer()->toggle();
    });
    connect(m_window->leftDrawer(), &Drawer::openChanged, listAction, &QAction::setChecked);
    m_window->viewMenu()->addSeparator();
    addWindowAction(QStringLiteral("Constants"), QStringLiteral("Ctrl+K"), [this] { return constantsWindow(); });
    addWindowAction(QStringLiteral("Conversions"), QStringLiteral("Ctrl+U"), [this] { return conversionsWindow(); });
    addWindowAction(QStringLiteral("Script"), QStringLiteral("Ctrl+R"), [this] { return scriptWindow(); });

    // Table edits since a window last closed would otherwise be lost at quit.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TallyoApplication::saveTables);
}

TallyoApplication::~TallyoApplication()
{
    m_script.reset();
    listForScripts.reset();
}

PreferencesPanel* TallyoApplication::preferencesPanel()
{
    return m_controller->panel();
}

ListPanel* TallyoApplication::listPanel()
{
    if (!m_listPanel) {
        m_listPanel = new ListPanel(m_list.get(), m_window->engine());
        auto* drawerLayout = new QVBoxLayout(m_window->leftDrawer()->contentView());
        drawerLayout->setContentsMargins(0, 0, 0, 0);
        drawerLayout->addWidget(m_listPanel);
    }
    return m_listPanel;
}

ScriptingThingie* TallyoApplication::scriptWindow()
{
    if (!m_script) {
        CommandGatherer* engine = m_window->engine();
        m_script = std::make_unique<ScriptingThingie>();
        m_script->setCommands(engine);
        m_script->setList(listForScripts.get());
        m_script->setConstants(m_constants.get());
        engine->setRecorder(m_script.get());
    }
    return m_script.get();
}

ConstantsWindow* TallyoApplication::constantsWindow()
{
    if (!m_constantsWindow) {
        m_constantsWindow = std::make_unique<ConstantsWindow>(m_constants.get());
        m_constantsWindow->setWindowTitle(QStringLiteral("Constants"));
    }
    return m_constantsWindow.get();
}

ConstantsWindow* TallyoApplication::conversionsWindow()
{
    if (!m_conversionsWindow) {
        m_conversionsWindow = std::make_unique<ConstantsWindow>(m_conversions.get());
        m_conversionsWindow->setWindowTitle(QStringLiteral("Conversions"));
    }
    return m_conversionsWindow.get();
}

QAction* TallyoApplication::addWindowAction(const QString& title, const QString& shortcut,
                                            const std::function<QWidget*()>& windowFor)
{
    QAction* action = m_window->viewMenu()->addAction(title);
    action->setShortcut(QKeySequence(shortcut));
    connect(action, &QAction::triggered, this, [this, windowFor] {
        QWidget* window = windowFor();
        WindowPlacement::showBeside(window, m_window.get());
        window->raise();
        window->activateWindow();
    });
    return action;
}

void TallyoApplication::saveTables()
{
    if (m_constantsWindow && m_constantsWindow->isVisible())
        m_constantsWindow->close();
    if (m_conversionsWindow && m_conversionsWindow->isVisible())
        m_conversionsWindow->close();
}

void TallyoApplication::start()
{
    m_controller->applicationWillFinishLaunching();
    runAfterFirstPaint(m_window.get(), this, [this] {
        m_constants->load();
        m_conversions->load();
    });
    m_window->show();
    // At the top left of the screen's free area, with or without a window manager, so the drawers
    // and the other windows find room beside it. Set once shown: the native window exists before
    // (its opacity is set on it), and a position given then counts for its content, not its frame.
    const QScreen* screen = m_window->screen();
    if (QWindow* handle = m_window->windowHandle(); handle && screen)
        handle->setFramePosition(screen->availableGeometry().topLeft());
}

int TallyoApplication::run(int argc, char** argv)
{
    FontConfigurationLoader fonts;
    QApplication app(argc, argv);
    QApplication::setStyle(new DeferredIconStyle);
    // Qt adopts the user's locale; numbers are always written and read the C way.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Tallyo"));
    UserDefaults::setApplicationDomain(QStringLiteral("org.desksuite.Tallyo"));
    SettingsAlert::install();

    // A second start brings the running Tallyo forward instead of opening another keypad. The bus
    // answers while the keypad is built; the keypad reads no file and shows only after the answer.
    SingleInstance instance(QStringLiteral("org.desksuite.Tallyo"));
    instance.startClaim();
    fonts.wait();
    TallyoApplication tallyo;
    if (!instance.claim() && instance.handOver({}))
        return 0;

    const StartSettingsBatch startSettings(UserDefaults::standard());
    QObject::connect(&instance, &SingleInstance::filesHandedOver, &tallyo, &TallyoApplication::bringForward);
    tallyo.start();
    return app.exec();
}

void TallyoApplication::bringForward()
{
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
