#pragma once

#include "MPUInfo.h"
#include "MonitorVariant.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QTimer>

#include <memory>

class MPUInfoBayModule;
class QWidget;

// The monitor host's engine (the application delegate of either host): the sampler, the module
// table, the installed module, the image it draws on the timer, and the floating window's state
// that the window and the menus show. Main thread only.
class MonitorController : public QObject
{
    Q_OBJECT
public:
    // plugInsFolder: the host bundle's own module folder. systemRoot: where /proc and /sys are.
    MonitorController(const MonitorVariant& variant, const QString& plugInsFolder,
                      const QString& systemRoot = QStringLiteral("/"), QObject* parent = nullptr);
    ~MonitorController() override;

    const MonitorVariant& variant() const { return m_variant; }

    // Launch and quit, as the application runs them.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // The module table.
    void findModules();
    QStringList moduleList() const { return m_sortedModuleNames; }
    QString modulePath(const QString& name) const;
    // Why the module cannot be used; empty when nothing is known against it.
    QString unavailableReason(const QString& name) const;
    // Loads and installs the module; false (the installed module staying) when it cannot be had.
    bool loadModule(const QString& name);
    QString installedModuleName() const { return m_installedName; }
    MPUInfoBayModule* module() const { return m_module; }
    QObject* moduleObject() const { return m_moduleObject.get(); }
    // The module's settings window when it has one.
    QWidget* configureSheet() const;

    // The timer's work: samples when asked and lets the module draw.
    void oneStep();
    quint32 genTicks() const { return m_genTicks; }
    double timerInterval() const { return m_timerInterval; }
    bool isTimerActive() const { return m_timer.isActive(); }
    const QImage& animationImage() const { return m_animationImage; }
    const MPUInfo& mpuInfo() const { return *m_mpuInfo; }
    bool isLoginItem() const { return m_isLoginItem; }
    // The host's short status line: the temperature (or "no sensor") for the temperature host,
    // the mean load for the load host.
    QString statusText() const;

    // The floating window's state.
    bool isWindowShown() const { return m_isWindowShown; }
    bool isAlwaysOnTop() const { return m_isAlwaysOnTop; }
    bool isOnTopEnabled() const { return m_isWindowShown; }
    float opacity() const { return m_opacity; }
    QSize windowContentSize() const { return m_windowSize; }
    // The window menu item: its title, and whether it carries a checkmark.
    QString windowItemTitle() const;
    bool windowItemChecked() const;
    // The opacity submenu's choices in percent, and the one checked (-1: none).
    static QList<int> opacityChoices();
    int checkedOpacity() const;

    void showWindow();
    void hideWindow();
    void toggleWindow();
    void toggleOnTop();
    void setOpacityPercent(int percent);

    // The preferences window's module browser.
    // The selected name; rebuilds the module table and checks every module's bundle, so the
    // browser can mark those that cannot be used.
    QString preferencesShown();
    void selectModule(const QString& name);  // loads it and saves the choice
    QString selectedModuleName() const { return m_preferencesModuleName; }
    void preferencesWillClose();
    // Before the settings sheet begins the table is rebuilt; an accepted sheet loads a new module.
    QWidget* beginConfigureSheet();
    void configureSheetEnded(int returnCode);

    // The timer period a module asks for, kept within 0.1 s to 60 s.
    static double clampedInterval(double seconds);

signals:
    void imageChanged();
    void windowStateChanged();
    void moduleChanged();

private:
    struct ModuleEntry
    {
        QString path;
        std::shared_ptr<QObject> object;
    };

    void findModulesInDirectory(const QString& folder);
    void installModule(const std::shared_ptr<QObject>& object, MPUInfoBayModule* module, const QString& name);
    void uninstallModule();
    void setTimer(double interval);
    void stopTimer();
    void storeWindowState();
    const MPUInfoCluster& takeSample();
    void drawPicture();
    std::shared_ptr<QObject> instantiate(const QString& name, const QString& path);
    // Why the bundle's code cannot give a module; empty when it can (nothing is instantiated).
    QString probe(const QString& path);

    const MonitorVariant& m_variant;
    QString m_plugInsFolder;
    std::unique_ptr<MPUInfo> m_mpuInfo;
    QImage m_animationImage;
    QTimer m_timer;
    std::shared_ptr<QObject> m_moduleObject;
    MPUInfoBayModule* m_module = nullptr;
    QString m_installedName;
    QStringList m_sortedModuleNames;
    QMap<QString, ModuleEntry> m_modules;
    QHash<QString, QString> m_failures; // bundle path -> reason, kept across table rebuilds
    bool m_isWindowShown = false;
    bool m_isAlwaysOnTop = false;
    float m_opacity = 1.0f;
    QSize m_windowSize{128, 128};
    quint32 m_genTicks = 0;
    bool m_drawnSinceInstall = false;
    bool m_isLoginItem = false;
    double m_timerInterval = 0;
    QString m_preferencesModuleName;
};
