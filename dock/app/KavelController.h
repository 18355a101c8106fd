#pragma once

#include "KavelDocumentHost.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>

class KavelAddLinkPanel;
class KavelDocument;
class KavelPrefsController;
class KavelSkinChooser;
class KLSkinManager;
class QAction;

// The application controller of KavelDock: it keeps the open docks (documents), the skin
// registry and the current skin for new docks; prepares the library folders at launch; reopens
// the docks open at the last quit or shows the skin chooser; installs skin bundles the user
// opens; offers the add-link entry to other programs on the session bus; and asks every dock to
// find its place again when the screens change. Main thread only.
class KavelController : public QObject, public KavelDocumentHost
{
    Q_OBJECT
public:
    static inline const QString kServiceName = QStringLiteral("org.desksuite.KavelDock");
    static inline const QString kServicePath = QStringLiteral("/KavelDock");
    static inline const QString kServiceInterface = QStringLiteral("org.desksuite.KavelDock");
    static inline const QString kDocsToOpen = QStringLiteral("KLDocsToOpen");
    static inline const QString kShowTooltips = QStringLiteral("KLShowTooltips");

    // With the registry of the running application.
    explicit KavelController(QObject* parent = nullptr);
    explicit KavelController(std::shared_ptr<KLSkinManager> skins, QObject* parent = nullptr);
    ~KavelController() override;

    // The controller of the running application (the last one made), or nullptr.
    static KavelController* shared();

    std::shared_ptr<KLSkinManager> getSkinManager() override { return m_skinManager; }
    QString getSkinType() const override { return m_skinType; }
    void setSkinType(const QString& skinType) { m_skinType = skinType; }
    QWidget* getChangingSkinsPanel() override;

    // ~/Library/KavelDock and its folders "Skins", "SkinsInstalled", "Icons", "Backgrounds", "Sounds".
    static QString libraryFolder();
    static QStringList libraryFolders();

    // What a start does for the skin chooser while the bus connects, before it knows whether it is
    // the one KavelDock: whether applicationOpenUntitledFile will likely show the chooser (no dock
    // to reopen is there), without reading the settings through UserDefaults; the code of the skin
    // the chooser shows first, loaded; and that skin's picture, read on another thread for the
    // chooser to take when it first shows it.
    bool startShowsSkinChooser() const;
    void loadFirstSkin();
    void readFirstSkinPictureAhead();

    // Creates the library folders, titles the tooltip item and offers the add-link entry.
    void applicationDidFinishLaunching();
    void createLibraryDirectories();
    // Registers the add-link entry on the session bus; false (with one log line) when there is
    // no session bus or the name is taken.
    bool registerServicesProvider(const QString& serviceName = kServiceName);
    // One KavelDock per session: when another process holds the service name, the files (made
    // absolute) go to it and true is returned, and this process should end. False when this one
    // is (or, with no session bus, may run as) the running KavelDock.
    bool handOverToRunningInstance(const QStringList& files, const QString& serviceName = kServiceName);
    // Files another start handed over: each is opened as the desktop's files are.
    void openHandedOverFiles(const QStringList& paths);
    // Reopens the docks of "KLDocsToOpen" or shows the skin chooser; always true.
    bool applicationOpenUntitledFile();

    QList<KavelDocument*> documents() const;
    // A new untitled dock in the current skin type, shown.
    KavelDocument* makeUntitledDocument();
    // A dock file is opened (or the open one brought forward); a skin bundle is installed and
    // gives no document; any other file gives none.
    KavelDocument* openDocumentWithContentsOfFile(const QString& path, bool display);
    // Copies a skin bundle into "SkinsInstalled" under its own name and reloads the registry;
    // an alert tells why when it cannot, and nothing changes then.
    bool installSkin(const QString& bundlePath);

    // Records the open dock files in "KLDocsToOpen" (the key goes when none is open), then asks
    // about each dock with unsaved changes; false when the person cancels.
    bool reviewUnsavedDocuments();

    // Skin chooser.
    void getNewSkinWindow();
    KavelSkinChooser* skinChooser();
    // The name at the chooser's selected row; empty when none.
    QString selectedSkinName() const;

    // The longest text the add-link entry takes (a link, not a document).
    static constexpr int kMaxLinkLength = 64 * 1024;
    // Add-link entry: text that is null does nothing; a text longer than kMaxLinkLength is
    // refused with a message in the panel.
    void serviceAddLink(const QString& text);
    void refuseLongLink();
    KavelAddLinkPanel* addLinkPanel();

    KavelPrefsController* prefsController();
    QAction* tooltipMenuItem() const { return m_tooltipItem; }
    // The actions every window's menu bar shares, with their shortcuts.
    enum class Action { About, Preferences, AddLink, Quit, New, Open, Cut, Copy, Paste, SelectAll, Tooltips, Help };
    QAction* action(Action which) const { return m_named.value(int(which)); }
    // New Dock, Open, Add Link, Preferences, the tooltip item and Quit.
    QList<QAction*> applicationActions() const { return m_actions; }
    // Gives the window the menu bar (and with it the shortcuts) of every KavelDock window.
    void dressWindow(QWidget* window, DocumentBase* document) override;

    // The about and help windows (made on first use).
    QWidget* aboutPanel();
    QWidget* helpPanel();

public slots:
    // Reloads the skin list and shows the chooser; the dock is made when the person confirms.
    void newDocument();
    // The open panel for dock files.
    void openDocument();
    void selectSkin();
    void okCreateNewWindow();
    void getAddLinkPanel();
    void addLinkViaService();
    void applicationDidChangeScreenParameters();
    // Reviews the docks and quits unless the person cancels.
    void terminate();

private:
    void setUpActions();
    void showSkinOfSelectedRow();
    struct SkinPicture
    {
        QString path;
        QImage picture;
        QImage shown; // as the chooser shows it
    };
    static SkinPicture readSkinPicture(const QString& bundlePath);
    QImage readPicture(const QString& path, QImage* shown);
    void loadDockColumn();
    // The add-link entry's answer when there is no dock to add to; true when it was given.
    bool alertNoDocksOpen();
    void loadTabColumn(int dockRow);
    void adoptDocument(KavelDocument* document);
    void documentClosed(KavelDocument* document);
    void watchScreens();
    void recordDocsToOpen();

    std::shared_ptr<KLSkinManager> m_skinManager;
    QString m_skinType;
    QList<KavelDocument*> m_documents;
    QPointer<KavelSkinChooser> m_chooser;
    QPointer<KavelAddLinkPanel> m_addLinkPanel;
    QList<QPointer<KavelDocument>> m_browserDocuments; // the dock column's rows
    QPointer<QWidget> m_changingSkinsPanel;
    KavelPrefsController* m_prefs = nullptr;
    QObject* m_serviceAdaptor = nullptr;
    QString m_registeredService;
    QAction* m_tooltipItem = nullptr;
    QList<QAction*> m_actions;
    QHash<int, QAction*> m_named;
    QPointer<QWidget> m_about;
    QPointer<QWidget> m_help;
    bool m_recordedForQuit = false;
    bool m_terminating = false;
    std::future<SkinPicture> m_pictureReadAhead;
};
