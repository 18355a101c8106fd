#include "LazyStandardIconStyle.h"

#include "LazyStandardIcon.h"

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QtGui/private/qgenericunixthemes_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <typeinfo>

namespace {

// Qt's own pictures for the icons the file dialog measures before its first paint (its rows and
// its side bar ask each icon's size), as Qt's Fusion style makes them where the icon theme has none
// of the names it looks them up by first. Taken from the Qt this was built with.
struct Unthemed
{
    QStyle::StandardPixmap which;
    std::initializer_list<const char*> themeNames;
    std::initializer_list<int> sizes;
    bool openState; // a picture for the open (On) state beside each closed one
};
const Unthemed kUnthemed[] = {
    {QStyle::SP_DirIcon, {"folder"}, {16, 32, 128}, true},
    {QStyle::SP_DirHomeIcon, {"user-home"}, {16, 32, 128}, true},
    {QStyle::SP_FileIcon, {"text-x-generic"}, {16, 32, 128}, false},
    {QStyle::SP_DriveHDIcon, {"drive-harddisk", "hdd_unmount"}, {16}, false},
    {QStyle::SP_ComputerIcon, {"system", "computer"}, {16}, false},
};

QList<const char*> tableNames()
{
    QList<const char*> names;
    for (const Unthemed& icon : kUnthemed)
        for (const char* name : icon.themeNames)
            names.append(name);
    return names;
}

std::vector<char> lookUp(const QList<const char*>& names)
{
    std::vector<char> themed;
    for (const char* name : names)
        themed.push_back(!QIcon::fromTheme(QString::fromLatin1(name)).isNull());
    return themed;
}

// Set on the thread that looks the theme up and makes icons ahead: the style's own calls from
// there must not wait for it.
thread_local bool onLookUpThread = false;

// The style whose thread may be running, and the thread that started it. A program ended by
// exit() (as Qt ends it when the display goes away) destroys Qt's globals, which that thread may
// be using: exit() first stops it and waits for it.
std::mutex runningMutex;
LazyStandardIconStyle* running = nullptr;
std::thread::id runningOwner;

bool builtForThisQt()
{
    static const bool same = std::strcmp(qVersion(), QT_VERSION_STR) == 0;
    return same;
}

// An icon of the very sizes, modes and states the style's icon has where the theme gives none.
QIcon unthemedSizes(const Unthemed& icon)
{
    QIcon sizes;
    for (const int size : icon.sizes) {
        sizes.addPixmap(QPixmap(size, size), QIcon::Normal, QIcon::Off);
        if (icon.openState)
            sizes.addPixmap(QPixmap(size, size), QIcon::Normal, QIcon::On);
    }
    return sizes;
}

} // namespace

LazyStandardIconStyle::~LazyStandardIconStyle()
{
    {
        const std::lock_guard lock(runningMutex);
        if (running == this)
            running = nullptr;
    }
    m_stop = true;
    if (m_lookUp.joinable())
        m_lookUp.join();
}

LazyStandardIconStyle::Setting LazyStandardIconStyle::currentSetting(const QStyle* base)
{
    return {base,
            QIcon::themeName(),
            QIcon::fallbackThemeName(),
            QIcon::themeSearchPaths(),
            QIcon::fallbackSearchPaths(),
            QGuiApplication::layoutDirection(),
            QGuiApplication::desktopSettingsAware()};
}

void LazyStandardIconStyle::endAtExit()
{
    const std::lock_guard lock(runningMutex);
    if (!running || std::this_thread::get_id() != runningOwner)
        return;
    running->m_stop = true;
    running->waitForTheLookUp();
    running = nullptr;
}

void LazyStandardIconStyle::lookUpThemeAhead(const QList<StandardPixmap>& makeAhead)
{
    if (m_lookUp.joinable() || !m_themed.empty() || !builtForThisQt())
        return;
    // Only Qt's own desktop themes, and the offscreen platform's own, are known to make their
    // theme icons safely off the main thread: each leaves them to Qt's icon loader.
    QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme();
    if (!dynamic_cast<QGenericUnixTheme*>(theme) && !dynamic_cast<QGnomeTheme*>(theme)
        && !(theme && std::strcmp(typeid(*theme).name(), "14OffscreenTheme") == 0))
        return;
    // Asked here so that Qt settles the theme's name and folders before the thread reads them.
    const bool themed = !QIcon::themeName().isEmpty() && !QIcon::themeSearchPaths().isEmpty();
    QIcon::fallbackSearchPaths();
    m_themedIn = QIcon::themeName();
    // Fusion's icons are pictures read from files or the theme, the same on any thread; pixmaps
    // may only be made off the main thread where the platform says so.
    const QStyle* base = baseStyle();
    QList<StandardPixmap> icons;
    if (std::strcmp(base->metaObject()->className(), "QFusionStyle") == 0 && qGuiApp->devicePixelRatio() == 1.0
        && QGuiApplicationPrivate::platformIntegration()->hasCapability(QPlatformIntegration::ThreadedPixmaps)) {
        icons = makeAhead;
        m_madeIn = currentSetting(base);
        m_makesIcons = !icons.isEmpty();
    }
    if (!themed && icons.isEmpty())
        return;
    m_namesLookedUp = false;
    {
        const std::lock_guard lock(runningMutex);
        running = this;
        runningOwner = std::this_thread::get_id();
    }
    m_lookUp = std::thread([this, base, icons] {
        onLookUpThread = true;
        std::vector<char> found = lookUp(tableNames());
        {
            const std::lock_guard lock(m_namesMutex);
            m_themed = std::move(found);
            m_namesLookedUp = true;
        }
        m_namesReady.notify_all();
        // Registered again after each step, so that exit() runs it before it destroys the globals
        // that step made first.
        std::atexit(endAtExit);
        for (const StandardPixmap icon : icons) {
            if (m_stop)
                break;
            m_made.emplace_back(icon, base->standardIcon(icon, nullptr, nullptr));
            std::atexit(endAtExit);
        }
    });
    qApp->installEventFilter(this);
}

void LazyStandardIconStyle::waitForTheLookUp() const
{
    if (!onLookUpThread && m_lookUp.joinable())
        m_lookUp.join();
}

std::optional<QIcon> LazyStandardIconStyle::madeAhead(StandardPixmap icon, const QWidget* widget) const
{
    waitForTheLookUp();
    const auto made = std::find_if(m_made.begin(), m_made.end(), [icon](const auto& m) { return m.first == icon; });
    if (made == m_made.end() || (widget && widget->layoutDirection() != m_madeIn.direction)
        || qGuiApp->devicePixelRatio() != 1.0 || currentSetting(m_madeIn.base) != m_madeIn)
        return std::nullopt;
    // A copy of its own, as the style would have made: Qt's icons change as they are asked.
    QIcon copy = made->second;
    copy.detach();
    return copy;
}

bool LazyStandardIconStyle::eventFilter(QObject* watched, QEvent* event)
{
    // Up to the first paint the main thread uses the icon theme only through this style, which
    // waits for the thread; from then on anything may.
    if (event->type() == QEvent::Paint) {
        waitForTheLookUp();
        qApp->removeEventFilter(this);
    }
    return QProxyStyle::eventFilter(watched, event);
}

bool LazyStandardIconStyle::themeHasNames(int entry) const
{
    if (m_lookUp.joinable()) {
        // The thread may still be making icons: only its look-up is waited for, and the theme is
        // not asked meanwhile.
        std::unique_lock lock(m_namesMutex);
        m_namesReady.wait(lock, [this] { return m_namesLookedUp; });
    } else if (m_themed.empty() || m_themedIn != QIcon::themeName()) {
        // Looked up again if the desktop's icon theme changed since.
        m_themedIn = QIcon::themeName();
        m_themed = lookUp(tableNames());
    }
    int first = 0;
    for (int i = 0; i < entry; ++i)
        first += int(kUnthemed[i].themeNames.size());
    for (int i = 0; i < int(kUnthemed[entry].themeNames.size()); ++i)
        if (m_themed[first + i])
            return true;
    return false;
}

bool LazyStandardIconStyle::isDeferred(StandardPixmap icon)
{
    switch (icon) {
    case SP_ArrowBack:
    case SP_ArrowForward:
    case SP_ArrowUp:
    case SP_ArrowDown:
    case SP_ArrowLeft:
    case SP_ArrowRight:
    case SP_FileDialogToParent:
    case SP_FileDialogNewFolder:
    case SP_FileDialogDetailedView:
    case SP_FileDialogListView:
    case SP_FileDialogBack:
    case SP_DialogOkButton:
    case SP_DialogCancelButton:
    case SP_DialogOpenButton:
    case SP_DialogSaveButton:
    case SP_DialogCloseButton:
    case SP_DialogApplyButton:
    case SP_DialogResetButton:
    case SP_DialogDiscardButton:
    case SP_DialogYesButton:
    case SP_DialogNoButton:
    case SP_DialogHelpButton:
    case SP_DirIcon:
    case SP_DirOpenIcon:
    case SP_DirClosedIcon:
    case SP_DirHomeIcon:
    case SP_DirLinkIcon:
    case SP_FileIcon:
    case SP_FileLinkIcon:
    case SP_ComputerIcon:
    case SP_DesktopIcon:
    case SP_TrashIcon:
    case SP_DriveFDIcon:
    case SP_DriveHDIcon:
    case SP_DriveCDIcon:
    case SP_DriveDVDIcon:
    case SP_DriveNetIcon:
    case SP_MessageBoxInformation:
    case SP_MessageBoxWarning:
    case SP_MessageBoxCritical:
    case SP_MessageBoxQuestion: return true;
    default: return false;
    }
}

QList<QStyle::StandardPixmap> LazyStandardIconStyle::openDialogFirstIcons()
{
    return {SP_DirIcon,           SP_ArrowBack,          SP_ArrowForward,
            SP_FileDialogToParent, SP_FileDialogNewFolder, SP_FileDialogListView,
            SP_FileDialogDetailedView, SP_FileIcon,       SP_ComputerIcon,
            SP_DirHomeIcon,       SP_DialogOpenButton,   SP_DialogCancelButton};
}

QIcon LazyStandardIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // An icon asked for with an option depends on it; the option is not kept.
    if (option || !isDeferred(icon)) {
        waitForTheLookUp();
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    const QStyle* base = baseStyle();
    const QPointer<const LazyStandardIconStyle> self(this);
    int entry = 0;
    while (entry < int(std::size(kUnthemed)) && kUnthemed[entry].which != icon)
        ++entry;
    const bool fusion = std::strcmp(base->metaObject()->className(), "QFusionStyle") == 0;
    const auto sizes = [self, entry, fusion] {
        if (!self)
            return QIcon();
        if (entry == int(std::size(kUnthemed)) || !fusion || !builtForThisQt() || qGuiApp->devicePixelRatio() != 1.0
            || self->themeHasNames(entry))
            return QIcon();
        return unthemedSizes(kUnthemed[entry]);
    };
    const auto ahead = [self, icon](const QWidget* widget) {
        return self ? self->madeAhead(icon, widget) : std::nullopt;
    };
    return LazyStandardIcon::make(base, icon, widget, LazyStandardIcon::Emptiness::NeverEmpty, sizes, ahead);
}

QPixmap LazyStandardIconStyle::standardPixmap(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    waitForTheLookUp();
    return QProxyStyle::standardPixmap(icon, option, widget);
}
