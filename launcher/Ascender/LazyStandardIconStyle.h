#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QProxyStyle>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The application's style, as it is, except that the standard icons the file dialog and the alert
// use are read only when first drawn or measured. Qt reads every size of such an icon from its
// files (or looks it up in the icon theme) as soon as the icon is made, and the file dialog makes
// dozens before its first paint, most of them never drawn and the others only at one size.
// Where the icon theme has none of the names Qt looks a folder, file, drive or computer icon up by,
// measuring that icon does not read it either: the file dialog measures several before it shows.
class LazyStandardIconStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    ~LazyStandardIconStyle() override;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap icon, const QStyleOption* option = nullptr,
                           const QWidget* widget = nullptr) const override;

    // The icons made lazily: those the style always has a picture for, so that whether the icon
    // is empty is known without reading it.
    static bool isDeferred(StandardPixmap icon);
    // The icons Qt's open dialog draws in its first frame, in the order it draws them.
    static QList<StandardPixmap> openDialogFirstIcons();

    // Once this is the application's style: looks those names up in the icon theme on a thread of
    // its own (building the theme takes a few milliseconds) while the first window is built. Only
    // with Qt's own desktop themes (or the offscreen platform's) and in the Qt this was built with;
    // elsewhere the first measurement looks them up itself. Every use of the theme by this style, and the first paint,
    // wait for the thread.
    // The same thread then makes `makeAhead`'s icons, in that order, as Qt's own Fusion style makes
    // them (reading every picture of every size): each is handed, as its own copy, to the icons of
    // that kind read later in the same setting (theme, direction, scale), which then read nothing.
    // Only where the platform can make pixmaps off the main thread and the base style is Fusion.
    void lookUpThemeAhead(const QList<StandardPixmap>& makeAhead = {});
    // Whether the thread makes icons ahead (and so loads the image plug-ins).
    bool makesIconsAhead() const { return m_makesIcons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What an icon made ahead depends on besides its kind.
    struct Setting
    {
        const QStyle* base = nullptr;
        QString theme, fallbackTheme;
        QStringList searchPaths, fallbackPaths;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool desktopAware = true;
        bool operator==(const Setting&) const = default;
    };
    static Setting currentSetting(const QStyle* base);

    // Whether the theme has one of the names of that entry of the table; looked up at first use.
    bool themeHasNames(int entry) const;
    void waitForTheLookUp() const;
    std::optional<QIcon> madeAhead(StandardPixmap icon, const QWidget* widget) const;
    static void endAtExit();

    mutable std::thread m_lookUp;
    mutable std::mutex m_namesMutex;
    mutable std::condition_variable m_namesReady;
    bool m_namesLookedUp = false;
    std::atomic<bool> m_stop{false};
    std::vector<std::pair<StandardPixmap, QIcon>> m_made; // by the thread; read once it is joined
    Setting m_madeIn;
    bool m_makesIcons = false;
    mutable std::vector<char> m_themed; // per name of the table; empty until looked up
    mutable QString m_themedIn;         // the icon theme they were looked up in
};
