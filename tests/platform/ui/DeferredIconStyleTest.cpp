#include "DeferredIconStyle.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The platform's own style, counting how often the menu bar's extension icon is asked of it.
class CountingStyle : public QProxyStyle
{
public:
    explicit CountingStyle(int* asked) : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), m_asked(asked) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            ++*m_asked;
        return QProxyStyle::standardIcon(icon, option, widget);
    }

private:
    int* m_asked;
};

// A window whose menu bar is too narrow for its menus, as the user sees it once drawn.
QImage drawnMenuBar(QStyle* style, int* askedBeforeShown = nullptr, const int* asked = nullptr)
{
    const QString previous = QApplication::style()->name();
    QApplication::setStyle(style);
    QImage drawn;
    {
        QMainWindow window;
        for (int i = 1; i <= 12; ++i)
            window.menuBar()->addMenu(QStringLiteral("Menu %1").arg(i))->addAction(QStringLiteral("Item"));
        window.resize(200, 80);
        if (askedBeforeShown && asked)
            *askedBeforeShown = *asked;
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* extension = window.menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
        EXPECT_NE(extension, nullptr);
        EXPECT_TRUE(extension && extension->isVisible());
        drawn = window.menuBar()->grab().toImage();
    }
    QApplication::setStyle(QStyleFactory::create(previous));
    return drawn;
}

TEST(DeferredIconStyle, AMenuBarTooNarrowForItsMenusIsDrawnAsUnderTheBaseStyleAndAsksForItsIconOnlyThen)
{
    const QImage direct = drawnMenuBar(QStyleFactory::create(QApplication::style()->name()));
    int asked = 0;
    int askedBeforeShown = -1;
    const QImage deferred = drawnMenuBar(new DeferredIconStyle(new CountingStyle(&asked)), &askedBeforeShown, &asked);
    EXPECT_EQ(askedBeforeShown, 0);
    EXPECT_GE(asked, 1);
    ASSERT_FALSE(direct.isNull());
    EXPECT_EQ(deferred, direct);
}

// On a screen that draws at more than one device pixel per point, Qt hands the icon a size it has
// already scaled; scaling it again would give a picture of the wrong size.
TEST(DeferredIconStyle, TheExtensionIconsArePixelForPixelTheBaseStylesAtEveryScale)
{
    std::unique_ptr<QStyle> base(QStyleFactory::create(QApplication::style()->name()));
    DeferredIconStyle deferredStyle(QStyleFactory::create(QApplication::style()->name()));
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (const qreal scale : {1.0, 1.5, 2.0, 3.0}) {
            for (const QSize size : {QSize(8, 8), QSize(16, 16), QSize(24, 24)}) {
                // A fresh icon each time: the first question is the one that reads it.
                const QPixmap eager = base->standardIcon(which).pixmap(size, scale);
                const QPixmap deferred = deferredStyle.standardIcon(which).pixmap(size, scale);
                SCOPED_TRACE(testing::Message() << which << " at " << scale << "x, " << size.width() << " points");
                EXPECT_EQ(deferred.size(), eager.size());
                EXPECT_EQ(deferred.devicePixelRatio(), eager.devicePixelRatio());
                EXPECT_EQ(deferred.toImage(), eager.toImage());
                EXPECT_EQ(deferredStyle.standardIcon(which).actualSize(size), base->standardIcon(which).actualSize(size));
            }
        }
    }
}

} // namespace
