#include "LazyStandardIconStyle.h"
#include "LauncherTestFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtWidgets/private/qfusionstyle_p.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace LauncherTestFiles;

namespace {

// The style Qt gives this application, made anew.
QStyle* platformStyle()
{
    return QStyleFactory::create(QApplication::style()->name());
}

// The standard icons the style makes lazily, by name for the messages.
struct Standard
{
    QStyle::StandardPixmap which;
    const char* name;
};
const Standard kDeferred[] = {
    {QStyle::SP_ArrowBack, "ArrowBack"},
    {QStyle::SP_ArrowForward, "ArrowForward"},
    {QStyle::SP_ArrowUp, "ArrowUp"},
    {QStyle::SP_ArrowDown, "ArrowDown"},
    {QStyle::SP_ArrowLeft, "ArrowLeft"},
    {QStyle::SP_ArrowRight, "ArrowRight"},
    {QStyle::SP_FileDialogToParent, "FileDialogToParent"},
    {QStyle::SP_FileDialogNewFolder, "FileDialogNewFolder"},
    {QStyle::SP_FileDialogDetailedView, "FileDialogDetailedView"},
    {QStyle::SP_FileDialogListView, "FileDialogListView"},
    {QStyle::SP_FileDialogBack, "FileDialogBack"},
    {QStyle::SP_DialogOkButton, "DialogOkButton"},
    {QStyle::SP_DialogCancelButton, "DialogCancelButton"},
    {QStyle::SP_DialogOpenButton, "DialogOpenButton"},
    {QStyle::SP_DialogSaveButton, "DialogSaveButton"},
    {QStyle::SP_DialogCloseButton, "DialogCloseButton"},
    {QStyle::SP_DialogApplyButton, "DialogApplyButton"},
    {QStyle::SP_DialogResetButton, "DialogResetButton"},
    {QStyle::SP_DialogDiscardButton, "DialogDiscardButton"},
    {QStyle::SP_DialogYesButton, "DialogYesButton"},
    {QStyle::SP_DialogNoButton, "DialogNoButton"},
    {QStyle::SP_DialogHelpButton, "DialogHelpButton"},
    {QStyle::SP_DirIcon, "DirIcon"},
    {QStyle::SP_DirOpenIcon, "DirOpenIcon"},
    {QStyle::SP_DirClosedIcon, "DirClosedIcon"},
    {QStyle::SP_DirHomeIcon, "DirHomeIcon"},
    {QStyle::SP_DirLinkIcon, "DirLinkIcon"},
    {QStyle::SP_FileIcon, "FileIcon"},
    {QStyle::SP_FileLinkIcon, "FileLinkIcon"},
    {QStyle::SP_ComputerIcon, "ComputerIcon"},
    {QStyle::SP_DesktopIcon, "DesktopIcon"},
    {QStyle::SP_TrashIcon, "TrashIcon"},
    {QStyle::SP_DriveFDIcon, "DriveFDIcon"},
    {QStyle::SP_DriveHDIcon, "DriveHDIcon"},
    {QStyle::SP_DriveCDIcon, "DriveCDIcon"},
    {QStyle::SP_DriveDVDIcon, "DriveDVDIcon"},
    {QStyle::SP_DriveNetIcon, "DriveNetIcon"},
    {QStyle::SP_MessageBoxInformation, "MessageBoxInformation"},
    {QStyle::SP_MessageBoxWarning, "MessageBoxWarning"},
    {QStyle::SP_MessageBoxCritical, "MessageBoxCritical"},
    {QStyle::SP_MessageBoxQuestion, "MessageBoxQuestion"},
};

// An icon theme of its own, made current for as long as it lives: a few of the names the style
// looks up, each a picture of one colour with a dark diagonal, some at 16 and 32 pixels, some
// only at 16 (so that the file dialog scales them up itself).
class TemporaryIconTheme
{
public:
    static inline const QColor kBack{255, 0, 255};
    static inline const QColor kFolder{0, 160, 160};

    // keep: which of the theme's names it holds (all unless given).
    explicit TemporaryIconTheme(std::function<bool(const char* name)> keep = {})
        : m_paths(QIcon::themeSearchPaths()), m_name(QIcon::themeName())
    {
        const QString theme = m_folder.filePath(QStringLiteral("Quince"));
        writeBytes(theme + "/index.theme", "[Icon Theme]\nName=Quince\nComment=Test\n"
                                           "Directories=16x16/all,32x32/all\n\n"
                                           "[16x16/all]\nSize=16\nType=Fixed\n\n"
                                           "[32x32/all]\nSize=32\nType=Fixed\n");
        const struct
        {
            const char* name;
            QColor colour;
            bool large;
        } icons[] = {
            {"go-previous", kBack, true},         {"go-next", QColor(0, 200, 0), true},
            {"go-up", QColor(0, 0, 255), false},  {"folder-new", QColor(255, 128, 0), true},
            {"folder", kFolder, true}, {"user-home", QColor(160, 0, 0), false},
            {"text-x-generic", QColor(90, 90, 200), true}, {"computer", QColor(200, 200, 0), false},
            {"drive-harddisk", QColor(120, 60, 0), true}, {"view-list-details", QColor(0, 90, 0), true},
            {"view-list-icons", QColor(90, 0, 90), false}, {"dialog-cancel", QColor(250, 40, 40), true},
            {"folder-open", QColor(40, 250, 40), false}, {"dialog-warning", QColor(250, 200, 0), true},
        };
        for (const auto& icon : icons) {
            if (keep && !keep(icon.name))
                continue;
            for (const int size : {16, 32}) {
                if (size == 32 && !icon.large)
                    continue;
                QImage image(size, size, QImage::Format_ARGB32);
                image.fill(icon.colour);
                QPainter painter(&image);
                painter.setPen(Qt::black);
                painter.drawLine(0, 0, size - 1, size - 1);
                painter.end();
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                writeBytes(QStringLiteral("%1/%2x%2/all/%3.png").arg(theme).arg(size).arg(QLatin1String(icon.name)), png);
            }
        }
        QIcon::setThemeSearchPaths({m_folder.path()});
        QIcon::setThemeName(QStringLiteral("Quince"));
    }
    ~TemporaryIconTheme()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_name);
    }
    TemporaryIconTheme(const TemporaryIconTheme&) = delete;
    TemporaryIconTheme& operator=(const TemporaryIconTheme&) = delete;

private:
    QTemporaryDir m_folder;
    QStringList m_paths;
    QString m_name;
};

// What an icon shows and says of itself, asked one way, as bytes to compare.
using Probe = std::function<QByteArray(const QIcon&)>;

QByteArray imageBytes(const QImage& image)
{
    QByteArray out = QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()) + '@'
                     + QByteArray::number(image.devicePixelRatio()) + ':';
    const QImage normal = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < normal.height(); ++y)
        out.append(reinterpret_cast<const char*>(normal.constScanLine(y)), normal.width() * 4);
    return out;
}

QByteArray painted(const QIcon& icon, const QRect& rect, qreal scale, QIcon::Mode mode, QIcon::State state)
{
    QImage canvas(QSize(rect.right() + 4, rect.bottom() + 4) * scale, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    icon.paint(&painter, rect, Qt::AlignCenter, mode, state);
    painter.end();
    return imageBytes(canvas);
}

std::vector<std::pair<QByteArray, Probe>> probes()
{
    std::vector<std::pair<QByteArray, Probe>> out;
    out.push_back({"isNull", [](const QIcon& icon) { return QByteArray::number(icon.isNull()); }});
    out.push_back({"name", [](const QIcon& icon) { return icon.name().toUtf8(); }});
    out.push_back({"availableSizes", [](const QIcon& icon) {
                       QByteArray sizes;
                       for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
                           for (const QIcon::State state : {QIcon::Off, QIcon::On})
                               for (const QSize& size : icon.availableSizes(mode, state))
                                   sizes += QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) + ' ';
                       return sizes;
                   }});
    for (const QSize size : {QSize(8, 8), QSize(16, 16), QSize(20, 20), QSize(32, 32), QSize(48, 24), QSize(200, 200)}) {
        const QByteArray label = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        out.push_back({"actualSize " + label, [size](const QIcon& icon) {
                           const QSize actual = icon.actualSize(size);
                           return QByteArray::number(actual.width()) + 'x' + QByteArray::number(actual.height());
                       }});
        for (const qreal scale : {1.0, 1.5, 2.0})
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected})
                out.push_back({"pixmap " + label + " at " + QByteArray::number(scale) + " mode " + QByteArray::number(mode),
                               [size, scale, mode](const QIcon& icon) {
                                   return imageBytes(icon.pixmap(size, scale, mode).toImage());
                               }});
    }
    for (const QRect rect : {QRect(0, 0, 16, 16), QRect(3, 5, 20, 20), QRect(0, 0, 40, 18), QRect(1, 1, 64, 64)})
        for (const qreal scale : {1.0, 2.0})
            for (const QIcon::State state : {QIcon::Off, QIcon::On})
                out.push_back({"paint " + QByteArray::number(rect.width()) + 'x' + QByteArray::number(rect.height()) + " at "
                                   + QByteArray::number(scale) + " state " + QByteArray::number(state),
                               [rect, scale, state](const QIcon& icon) {
                                   return painted(icon, rect, scale, QIcon::Active, state);
                               }});
    out.push_back({"streamed", [](const QIcon& icon) {
                       QByteArray bytes;
                       QDataStream stream(&bytes, QIODevice::WriteOnly);
                       stream << icon;
                       return bytes;
                   }});
    return out;
}

// The icons asked of a style, apart by the thread that asked: the main one or another.
struct Asked
{
    std::mutex mutex;
    QHash<int, int> onMain, elsewhere;
    const std::thread::id main = std::this_thread::get_id();

    void note(int icon)
    {
        const std::lock_guard lock(mutex);
        ++(std::this_thread::get_id() == main ? onMain : elsewhere)[icon];
    }
    int mainAsked(int icon)
    {
        const std::lock_guard lock(mutex);
        return onMain.value(icon);
    }
    int elsewhereAsked(int icon)
    {
        const std::lock_guard lock(mutex);
        return elsewhere.value(icon);
    }
};

// Qt's Fusion itself (the lazy style makes icons ahead over Fusion only), noting who asks it.
class AskedFusion : public QFusionStyle
{
public:
    explicit AskedFusion(Asked* asked) : m_asked(asked) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        m_asked->note(icon);
        return QFusionStyle::standardIcon(icon, option, widget);
    }

private:
    Asked* m_asked;
};

QList<QStyle::StandardPixmap> allDeferred()
{
    QList<QStyle::StandardPixmap> all;
    for (const Standard& standard : kDeferred)
        all.append(standard.which);
    return all;
}

// Every deferred icon, asked each way first (so each way is the one that reads it), against the
// same icon made by the base style at once. With `asked`, over Fusion with every icon made ahead
// on the style's thread: none is then made on the main thread.
void expectSameIconsAsTheBaseStyle(Asked* asked = nullptr)
{
    const std::unique_ptr<QStyle> base(platformStyle());
    LazyStandardIconStyle lazy(asked ? new AskedFusion(asked) : platformStyle());
    if (asked) {
        lazy.lookUpThemeAhead(allDeferred());
        // Until its thread is done, the icon theme is used only through the lazy style, as in
        // the program up to its first paint: the first icon read waits for the thread.
        lazy.standardIcon(QStyle::SP_TrashIcon).pixmap(16, 16);
    }
    const auto all = probes();
    for (const Standard& standard : kDeferred) {
        EXPECT_FALSE(base->standardIcon(standard.which).isNull()) << standard.name << ": the style has no picture for it";
        // Each icon fresh: Qt's own icons keep what some questions leave behind (a picture asked
        // for at 48x24 changes the sizes the icon reports from then on).
        for (const auto& [what, probe] : all) {
            const QIcon eager = base->standardIcon(standard.which);
            const QIcon deferred = lazy.standardIcon(standard.which);
            EXPECT_EQ(probe(deferred), probe(eager)) << standard.name << ", " << what.constData();
        }
        // And all of them, one after the other, on one icon.
        const QIcon eager = base->standardIcon(standard.which);
        const QIcon deferred = lazy.standardIcon(standard.which);
        for (const auto& [what, probe] : all)
            EXPECT_EQ(probe(deferred), probe(eager)) << standard.name << ", " << what.constData() << " in a row";
        if (asked) {
            EXPECT_EQ(asked->elsewhereAsked(standard.which), 1) << standard.name << " is made once, ahead";
            EXPECT_EQ(asked->mainAsked(standard.which), 0) << standard.name << " is made on the main thread";
        }
    }
}

TEST(LazyStandardIconStyle, EveryDeferredIconIsTheBaseStylesAtEverySizeScaleModeAndState)
{
    expectSameIconsAsTheBaseStyle();
}

TEST(LazyStandardIconStyle, EveryDeferredIconIsTheBaseStylesWithAnIconThemeThatHasSomeOfThem)
{
    const TemporaryIconTheme theme;
    {
        // The theme really is what the style draws from.
        const std::unique_ptr<QStyle> base(platformStyle());
        const QImage back = base->standardIcon(QStyle::SP_ArrowBack).pixmap(16, 16).toImage();
        ASSERT_EQ(back.pixelColor(8, 3), TemporaryIconTheme::kBack);
    }
    expectSameIconsAsTheBaseStyle();
}

// Made ahead on the style's thread, each icon read is a copy of its own of the one made there: a
// question that changes Qt's icon (as a picture asked at 48x24 does) changes that copy only.
TEST(LazyStandardIconStyle, EveryIconMadeAheadIsTheBaseStylesAtEverySizeScaleModeAndState)
{
    enum class Theme { Platform, WithNone, WithSome };
    for (const Theme which : {Theme::Platform, Theme::WithNone, Theme::WithSome}) {
        SCOPED_TRACE(which == Theme::Platform ? "with the platform's icon theme"
                     : which == Theme::WithNone ? "with an icon theme that has none of them"
                                                : "with an icon theme that has some of them");
        std::optional<TemporaryIconTheme> theme;
        if (which == Theme::WithNone)
            theme.emplace([](const char*) { return false; });
        else if (which == Theme::WithSome)
            theme.emplace();
        Asked asked;
        expectSameIconsAsTheBaseStyle(&asked);
    }
}

// An icon made ahead is handed over only in the setting it was made in: where the theme, the
// direction or the style changed since, the icon is the style's as it is now.
TEST(LazyStandardIconStyle, AnIconMadeAheadIsNotUsedOnceWhatItDependsOnChanged)
{
    const TemporaryIconTheme plain([](const char*) { return false; });
    QWidget rightToLeft;
    rightToLeft.setLayoutDirection(Qt::RightToLeft);
    const struct
    {
        const char* what;
        std::function<std::function<void()>()> change; // returns what undoes it
        const QWidget* widget;
        bool madeAnew = true; // Qt draws the same arrows for a right-to-left widget: either will do
    } cases[] = {
        {"an icon theme set since", [] {
             auto theme = std::make_shared<TemporaryIconTheme>();
             return std::function<void()>([theme]() mutable { theme.reset(); });
         }, nullptr},
        {"the application turned right to left", [] {
             QGuiApplication::setLayoutDirection(Qt::RightToLeft);
             return std::function<void()>([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
         }, nullptr},
        {"a right-to-left widget", [] { return std::function<void()>([] {}); }, &rightToLeft, false},
    };
    const QList<QStyle::StandardPixmap> made = allDeferred();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Asked asked;
        LazyStandardIconStyle lazy(new AskedFusion(&asked));
        lazy.lookUpThemeAhead(made);
        // The first read waits for the thread, so that nothing changes while it makes icons.
        lazy.standardIcon(QStyle::SP_TrashIcon).pixmap(16, 16);
        const std::function<void()> undo = c.change();
        const std::unique_ptr<QStyle> base(platformStyle());
        for (const Standard& standard : kDeferred) {
            const QIcon deferred = lazy.standardIcon(standard.which, nullptr, c.widget);
            const QIcon eager = base->standardIcon(standard.which, nullptr, c.widget);
            for (const QSize size : {QSize(16, 16), QSize(32, 32)})
                EXPECT_EQ(imageBytes(deferred.pixmap(size).toImage()), imageBytes(eager.pixmap(size).toImage()))
                    << standard.name << " at " << size.width();
        }
        EXPECT_EQ(asked.elsewhereAsked(QStyle::SP_ArrowBack), 1) << "made ahead";
        if (c.madeAnew) {
            EXPECT_GT(asked.mainAsked(QStyle::SP_ArrowBack), 0) << "made anew on the main thread";
        }
        undo();
    }
}

TEST(LazyStandardIconStyle, AStyleEndedWhileItsThreadMakesIconsLeavesItsIconsAsTheApplicationStylesOwn)
{
    const QImage expected = QApplication::style()->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16).toImage();
    for (int turn = 0; turn < 20; ++turn) {
        auto lazy = std::make_unique<LazyStandardIconStyle>(platformStyle());
        const QIcon icon = lazy->standardIcon(QStyle::SP_DirIcon);
        lazy->lookUpThemeAhead(allDeferred());
        if (turn % 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(turn));
        lazy.reset();
        EXPECT_EQ(imageBytes(icon.pixmap(16, 16).toImage()), imageBytes(expected)) << "turn " << turn;
    }
}

// A program ended by exit() while the style's thread makes icons (as Qt ends it when the display
// goes away, from its event loop) ends cleanly: exit() stops the thread before it destroys what
// the thread is using.
TEST(LazyStandardIconStyleDeathTest, ExitWhileTheThreadMakesIconsEndsTheProgramCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TemporaryIconTheme theme([](const char*) { return false; });
    for (const int after : {0, 1, 2, 3, 4, 6, 8, 12}) {
        EXPECT_EXIT(
            {
                Asked asked;
                auto* lazy = new LazyStandardIconStyle(new AskedFusion(&asked));
                const QList<QStyle::StandardPixmap> icons = allDeferred();
                lazy->lookUpThemeAhead(icons);
                // Once the first icon is made, as by the time the first window shows.
                if (!QTest::qWaitFor([&] { return asked.elsewhereAsked(icons[1]) > 0; }, 10000))
                    std::exit(4);
                std::this_thread::sleep_for(std::chrono::milliseconds(after));
                std::exit(3);
            },
            testing::ExitedWithCode(3), "")
            << "exit " << after << " ms after the first icon";
    }
}

// Counts how often each icon is asked of it.
class CountingStyle : public QProxyStyle
{
public:
    explicit CountingStyle(QHash<int, int>* asked, QStyle* base = platformStyle()) : QProxyStyle(base), m_asked(asked) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        ++(*m_asked)[icon];
        return QProxyStyle::standardIcon(icon, option, widget);
    }

private:
    QHash<int, int>* m_asked;
};

// Qt's Fusion itself, counting the icons asked of it (not a proxy: the lazy style vouches for the
// sizes of Fusion's own icons only).
class CountingFusion : public QFusionStyle
{
public:
    explicit CountingFusion(QHash<int, int>* asked) : m_asked(asked) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        ++(*m_asked)[icon];
        return QFusionStyle::standardIcon(icon, option, widget);
    }

private:
    QHash<int, int>* m_asked;
};

TEST(LazyStandardIconStyle, AnIconIsReadOnceWhenFirstMeasuredOrDrawnAndNeverForBeingCopiedOrTested)
{
    QHash<int, int> asked;
    const LazyStandardIconStyle lazy(new CountingStyle(&asked));
    QIcon icon = lazy.standardIcon(QStyle::SP_DirIcon);
    const QIcon copy = icon;
    EXPECT_FALSE(icon.isNull());
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(asked.value(QStyle::SP_DirIcon), 0);
    EXPECT_EQ(icon.actualSize(QSize(16, 16)), QSize(16, 16));
    EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    EXPECT_FALSE(copy.pixmap(32, 32).isNull());
    EXPECT_EQ(asked.value(QStyle::SP_DirIcon), 1) << "a copy shares the icon it was copied from";

    // Icons made with an option, and those the style may have no picture for, are made at once.
    QStyleOption option;
    option.direction = Qt::RightToLeft;
    const QIcon arrow = lazy.standardIcon(QStyle::SP_ArrowBack, &option);
    const QIcon extension = lazy.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_EQ(asked.value(QStyle::SP_ArrowBack), 1);
    EXPECT_EQ(asked.value(QStyle::SP_ToolBarHorizontalExtensionButton), 1);
    const std::unique_ptr<QStyle> base(platformStyle());
    EXPECT_EQ(imageBytes(arrow.pixmap(16, 16).toImage()), imageBytes(base->standardIcon(QStyle::SP_ArrowBack, &option).pixmap(16, 16).toImage()));
}

// Pictures added to a copy of a standard icon, before or after it is read, go to that copy only,
// as with the icon the base style makes.
TEST(LazyStandardIconStyle, PicturesAddedToACopyChangeThatCopyAsTheyWouldTheBaseStylesIcon)
{
    const std::unique_ptr<QStyle> base(platformStyle());
    const LazyStandardIconStyle lazy(platformStyle());
    QPixmap red(64, 64);
    red.fill(Qt::red);
    QTemporaryDir folder;
    const QString blueFile = folder.filePath("blue.png");
    QImage blue(24, 24, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(blueFile));

    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "read before the change" : "changed before it was read");
        const QIcon eager = base->standardIcon(QStyle::SP_FileIcon);
        const QIcon deferred = lazy.standardIcon(QStyle::SP_FileIcon);
        if (readFirst)
            deferred.pixmap(16, 16);
        QIcon eagerCopy = eager;
        QIcon deferredCopy = deferred;
        eagerCopy.addPixmap(red);
        deferredCopy.addPixmap(red);
        eagerCopy.addFile(blueFile, QSize(24, 24));
        deferredCopy.addFile(blueFile, QSize(24, 24));
        for (const QSize size : {QSize(16, 16), QSize(24, 24), QSize(64, 64), QSize(100, 100)}) {
            EXPECT_EQ(imageBytes(deferredCopy.pixmap(size).toImage()), imageBytes(eagerCopy.pixmap(size).toImage())) << size.width();
            EXPECT_EQ(imageBytes(deferred.pixmap(size).toImage()), imageBytes(eager.pixmap(size).toImage())) << size.width();
        }
        EXPECT_EQ(deferredCopy.availableSizes(), eagerCopy.availableSizes());
        EXPECT_EQ(deferred.availableSizes(), eager.availableSizes());
        EXPECT_EQ(deferredCopy.pixmap(64, 64).toImage().pixelColor(32, 32), QColor(Qt::red));
    }
}

// The platform's style with icons on dialog buttons, as desktops that want them have: the open
// dialog's and the alert's buttons then show standard icons too.
class ButtonIconsStyle : public QProxyStyle
{
public:
    ButtonIconsStyle() : QProxyStyle(platformStyle()) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Ascender's open dialog over a folder of every kind of item, once it has listed the folder and
// stopped changing: as shown, and drawn at twice the pixels.
struct DrawnDialog
{
    QImage shown;
    QImage doubled;
    int toolIconsAskedBeforeShown = -1; // of the base style, by the tool and Cancel buttons
    int listIconsAskedBeforeShown = -1;  // by the rows, the side bar and the folder list
};

// The icons the dialog measures before it shows: those of its rows, side bar and folder list.
const QStyle::StandardPixmap kMeasuredBeforeShown[] = {QStyle::SP_DirIcon, QStyle::SP_DirHomeIcon, QStyle::SP_FileIcon,
                                                       QStyle::SP_DriveHDIcon, QStyle::SP_ComputerIcon};

DrawnDialog settledOpenDialog(QStyle* style, const QString& folder, const QHash<int, int>* asked = nullptr)
{
    const QString previous = QApplication::style()->name();
    QApplication::setStyle(style);
    DrawnDialog drawn;
    {
        QFileDialog dialog(nullptr, QStringLiteral("Open As Administrator"), folder);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (asked)
            drawn.toolIconsAskedBeforeShown = asked->value(QStyle::SP_FileDialogNewFolder)
                                              + asked->value(QStyle::SP_FileDialogDetailedView)
                                              + asked->value(QStyle::SP_FileDialogListView)
                                              + asked->value(QStyle::SP_DialogCancelButton);
        if (asked) {
            drawn.listIconsAskedBeforeShown = 0;
            for (const QStyle::StandardPixmap which : kMeasuredBeforeShown)
                drawn.listIconsAskedBeforeShown += asked->value(which);
        }
        auto* model = dialog.findChild<QFileSystemModel*>();
        EXPECT_NE(model, nullptr);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_TRUE(loaded.count() > 0 || loaded.wait(10000));
        QImage last;
        for (int turn = 0; turn < 40; ++turn) {
            QTest::qWait(50);
            const QImage now = dialog.grab().toImage();
            if (now == last)
                break;
            last = now;
        }
        drawn.shown = last;
        QPixmap doubled(dialog.size() * 2);
        doubled.setDevicePixelRatio(2);
        doubled.fill(Qt::transparent);
        dialog.render(&doubled);
        drawn.doubled = doubled.toImage();
    }
    QApplication::setStyle(QStyleFactory::create(previous));
    return drawn;
}

class LazyStandardIconDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_flash = QApplication::cursorFlashTime();
        // A blinking text cursor would make two pictures of one dialog differ.
        QApplication::setCursorFlashTime(0);
        const QString root = m_folder.path();
        QDir().mkpath(root + "/Applications");
        QDir().mkpath(root + "/Documents");
        writeBytes(root + "/notes.txt", "notes\n");
        writeBytes(root + "/tool.desktop", "[Desktop Entry]\nName=Tool\n");
        writeBytes(root + "/picture.png", "not really a picture");
        QFile::link(root + "/notes.txt", root + "/link to notes");
        QFile::link(root + "/Documents", root + "/link to Documents");
    }
    void TearDown() override { QApplication::setCursorFlashTime(m_flash); }

    void expectTheSameDialog()
    {
        QHash<int, int> asked;
        const DrawnDialog eager = settledOpenDialog(new ButtonIconsStyle, m_folder.path());
        const DrawnDialog lazy =
            settledOpenDialog(new LazyStandardIconStyle(new CountingStyle(&asked, new ButtonIconsStyle)), m_folder.path(), &asked);
        ASSERT_FALSE(eager.shown.isNull());
        EXPECT_EQ(lazy.toolIconsAskedBeforeShown, 0) << "the tool and Cancel buttons' icons are read when drawn";
        EXPECT_GT(asked.value(QStyle::SP_FileDialogNewFolder), 0);
        EXPECT_EQ(lazy.shown.size(), eager.shown.size());
        EXPECT_TRUE(lazy.shown == eager.shown) << "the dialog as shown differs";
        EXPECT_TRUE(lazy.doubled == eager.doubled) << "the dialog at twice the pixels differs";
        if (lazy.shown != eager.shown || lazy.doubled != eager.doubled) {
            eager.shown.save(QDir::temp().filePath("lazy-icons-eager.png"));
            lazy.shown.save(QDir::temp().filePath("lazy-icons-lazy.png"));
        }
        m_lastDrawn = eager;
    }

    QTemporaryDir m_folder;
    DrawnDialog m_lastDrawn;
    int m_flash = 0;
};

bool hasColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// Ascender's alert, as shown.
QImage shownAlert(QStyle* style)
{
    const QString previous = QApplication::style()->name();
    QApplication::setStyle(style);
    QImage drawn;
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Could not open"), QStringLiteral("Could not open"), QMessageBox::Ok);
        box.setInformativeText(QStringLiteral("The item could not be opened (status 4)."));
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
        QTest::qWait(50);
        drawn = box.grab().toImage();
    }
    QApplication::setStyle(QStyleFactory::create(previous));
    return drawn;
}

TEST_F(LazyStandardIconDialog, TheAlertIsDrawnPixelForPixelAsWithTheBaseStyleWithAndWithoutAnIconTheme)
{
    for (const bool themed : {false, true}) {
        SCOPED_TRACE(themed ? "with an icon theme" : "without");
        std::optional<TemporaryIconTheme> theme;
        if (themed)
            theme.emplace();
        const QImage eager = shownAlert(new ButtonIconsStyle);
        const QImage lazy = shownAlert(new LazyStandardIconStyle(new ButtonIconsStyle));
        ASSERT_FALSE(eager.isNull());
        EXPECT_TRUE(lazy == eager);
        EXPECT_EQ(hasColour(eager, QColor(250, 200, 0)), themed) << "the theme's warning sign";
    }
}

TEST_F(LazyStandardIconDialog, TheOpenDialogIsDrawnPixelForPixelAsWithTheBaseStyle)
{
    expectTheSameDialog();
    EXPECT_FALSE(hasColour(m_lastDrawn.shown, TemporaryIconTheme::kFolder));
}

TEST_F(LazyStandardIconDialog, TheOpenDialogIsDrawnPixelForPixelAsWithTheBaseStyleUnderAnIconTheme)
{
    const TemporaryIconTheme theme;
    expectTheSameDialog();
    EXPECT_TRUE(hasColour(m_lastDrawn.shown, TemporaryIconTheme::kFolder)) << "the theme's folders are drawn";
    EXPECT_TRUE(hasColour(m_lastDrawn.doubled, TemporaryIconTheme::kFolder));
    EXPECT_TRUE(hasColour(m_lastDrawn.shown, QColor(250, 40, 40))) << "the theme's icon on the Cancel button";
}

// Over Qt's own Fusion, the icons the dialog draws first are made ahead on the style's thread,
// under any icon theme: the dialog is Qt's, pixel for pixel, as shown and at 2x, and none of those
// icons is made on the main thread.
TEST_F(LazyStandardIconDialog, TheOpenDialogWithItsFirstIconsMadeAheadIsDrawnPixelForPixelAsWithFusion)
{
    const struct
    {
        const char* what;
        std::function<bool(const char*)> keep; // the theme's names; no theme of its own when empty
    } cases[] = {
        {"the platform's icon theme", {}},
        {"an icon theme with none of its names", [](const char*) { return false; }},
        {"a theme with all of its names", [](const char*) { return true; }},
        {"a theme with a few of them", [](const char* name) {
             return QByteArray(name) == "folder" || QByteArray(name) == "go-previous" || QByteArray(name) == "computer";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<TemporaryIconTheme> theme;
        if (c.keep)
            theme.emplace(c.keep);
        const DrawnDialog eager = settledOpenDialog(platformStyle(), m_folder.path());
        Asked asked;
        auto* lazyStyle = new LazyStandardIconStyle(new AskedFusion(&asked));
        lazyStyle->lookUpThemeAhead(LazyStandardIconStyle::openDialogFirstIcons());
        const DrawnDialog lazy = settledOpenDialog(lazyStyle, m_folder.path());
        ASSERT_FALSE(eager.shown.isNull());
        EXPECT_TRUE(lazy.shown == eager.shown) << "the dialog as shown differs";
        EXPECT_TRUE(lazy.doubled == eager.doubled) << "the dialog at twice the pixels differs";
        if (lazy.shown != eager.shown) {
            eager.shown.save(QDir::temp().filePath("made-ahead-eager.png"));
            lazy.shown.save(QDir::temp().filePath("made-ahead-lazy.png"));
        }
        EXPECT_EQ(hasColour(eager.shown, TemporaryIconTheme::kFolder), c.keep && c.keep("folder")) << "the theme's folders";
        for (const QStyle::StandardPixmap icon : LazyStandardIconStyle::openDialogFirstIcons()) {
            EXPECT_EQ(asked.elsewhereAsked(icon), 1) << "icon " << icon << " is made ahead";
            EXPECT_EQ(asked.mainAsked(icon), 0) << "icon " << icon << " is made on the main thread";
        }
    }
}

// Over Qt's own Fusion, the icons the dialog measures before it shows are not read for that where
// the icon theme has none of their names; where it has them, they are read as before (their sizes
// are the theme's). Either way the settled dialog is Qt's, pixel for pixel, as shown and at 2x.
TEST_F(LazyStandardIconDialog, TheIconsMeasuredBeforeTheDialogShowsAreReadOnlyWhereTheThemeHasThem)
{
    const auto listName = [](const char* name) {
        const QByteArray n(name);
        return n == "folder" || n == "user-home" || n == "text-x-generic" || n == "drive-harddisk" || n == "computer";
    };
    const struct
    {
        const char* what;
        std::function<bool(const char*)> keep; // the theme's names; no theme when empty
        bool read;
    } cases[] = {
        {"no icon theme", {}, false},
        {"a theme without the list's names", [&](const char* name) { return !listName(name); }, false},
        {"a theme with all of them", [](const char*) { return true; }, true},
        {"a theme with the folder only", [](const char* name) { return QByteArray(name) == "folder"; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<TemporaryIconTheme> theme;
        if (c.keep)
            theme.emplace(c.keep);
        QHash<int, int> asked;
        const DrawnDialog eager = settledOpenDialog(platformStyle(), m_folder.path());
        auto* lazyStyle = new LazyStandardIconStyle(new CountingFusion(&asked));
        lazyStyle->lookUpThemeAhead();
        const DrawnDialog lazy = settledOpenDialog(lazyStyle, m_folder.path(), &asked);
        ASSERT_FALSE(eager.shown.isNull());
        if (c.read)
            EXPECT_GT(lazy.listIconsAskedBeforeShown, 0);
        else
            EXPECT_EQ(lazy.listIconsAskedBeforeShown, 0);
        EXPECT_GT(asked.value(QStyle::SP_DirHomeIcon), 0) << "the side bar's home folder is drawn";
        EXPECT_TRUE(lazy.shown == eager.shown) << "the dialog as shown differs";
        EXPECT_TRUE(lazy.doubled == eager.doubled) << "the dialog at twice the pixels differs";
        if (lazy.shown != eager.shown) {
            eager.shown.save(QDir::temp().filePath("measured-icons-eager.png"));
            lazy.shown.save(QDir::temp().filePath("measured-icons-lazy.png"));
        }
    }
}

} // namespace
