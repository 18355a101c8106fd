#pragma once

#include <QObject>
#include <functional>
#include <memory>

class Constants;
class ConstantsWindow;
class Conversions;
class KeypadWindow;
class ListManager;
class ListPanel;
class PreferencesPanel;
class ScriptingThingie;
class WindowController;
class QAction;

// Creates Tallyo's windows and objects and connects them, as the program starts them.
class TallyoApplication : public QObject {
    Q_OBJECT
public:
    TallyoApplication();
    ~TallyoApplication() override;

    // The whole program: the application object, the C numeric locale, the settings domain,
    // the windows, and the event loop. Returns the exit status.
    static int run(int argc, char** argv);

    // Applies the settings and shows the keypad.
    void start();
    // Another start asked for Tallyo: the keypad comes to the front.
    void bringForward();

    KeypadWindow* window() const { return m_window.get(); }
    WindowController* controller() const { return m_controller.get(); }
    // Made when first asked for.
    PreferencesPanel* preferencesPanel();
    Constants* constants() const { return m_constants.get(); }
    Conversions* conversions() const { return m_conversions.get(); }
    // Built when first asked for.
    ConstantsWindow* constantsWindow();
    ConstantsWindow* conversionsWindow();
    ScriptingThingie* scriptWindow();
    // Built when first asked for, in the keypad's left drawer.
    ListPanel* listPanel();
    ListManager* listManager() const { return m_list.get(); }

private:
    QAction* addWindowAction(const QString& title, const QString& shortcut,
                             const std::function<QWidget*()>& windowFor);
    void saveTables();

    std::unique_ptr<Constants> m_constants;
    std::unique_ptr<Conversions> m_conversions;
    std::unique_ptr<ListManager> m_list; // outlives the windows that show it
    std::unique_ptr<KeypadWindow> m_window;
    PreferencesPanel* m_preferences = nullptr;
    std::unique_ptr<WindowController> m_controller;
    std::unique_ptr<ConstantsWindow> m_constantsWindow;
    std::unique_ptr<ConstantsWindow> m_conversionsWindow;
    std::unique_ptr<ScriptingThingie> m_script;
    ListPanel* m_listPanel = nullptr;
};
