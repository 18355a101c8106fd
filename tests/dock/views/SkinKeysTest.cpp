#include "SkinTestSupport.h"

#include "ColorPanel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QColorDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

namespace {

const QStringList kAllSkins = {"KLStandard", "Quillon", "KLMiniDock", "KLDrawer", "Nocturne",
                               "Saffra",     "Carmine", "Azurel",     "Ferrule"};

// The keys a person uses in every skin: Tab into a tab's buttons, the arrows between them,
// Return or Space to open one; Escape on every sheet, as its Cancel.
class SkinKeysTest : public SkinFixture
{
public:
    KavelDocument* skinDock(const QString& skin)
    {
        QList<KavelViewDataPtr> tabs = {tabData("Apps"), tabData("Mail")};
        for (int i = 0; i < 6; ++i)
            tabs.first()->getItemData().append(fileItem(makeFile(QStringLiteral("Report %1.txt").arg(i))));
        return dockWith(skin, tabs);
    }
    KavelDocument* dockWith(const QString& skin, const QList<KavelViewDataPtr>& tabs)
    {
        auto document = std::make_unique<KavelDocument>(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData(tabs);
        data->setType(skin);
        document->setWindowData(data);
        document->makeWindowControllers();
        document->showWindows();
        documents.push_back(std::move(document));
        flush();
        QObject* controller = controllerOf(documents.back().get());
        if (controller->metaObject()->indexOfMethod("finishSlide()") >= 0)
            QMetaObject::invokeMethod(controller, "finishSlide");
        return documents.back().get();
    }
    // The "Apps" buttons on screen: the drawer skins open their drawer for it.
    ButtonMatrix* showApps(KavelDocument* dock)
    {
        QObject* controller = controllerOf(dock);
        if (controller->metaObject()->indexOfMethod("toggleTab(QString)") >= 0)
            QMetaObject::invokeMethod(controller, "toggleTab", Q_ARG(QString, QStringLiteral("Apps")));
        else if (tabViewOf(dock) && tabViewOf(dock)->selectedTabViewItem() != tabItem(dock, "Apps"))
            clickTab(dock, "Apps");
        flush();
        ButtonMatrix* matrix = matrixOf(dock, "Apps");
        EXPECT_TRUE(matrix && matrix->inherits("KavelLauncherMatrix"));
        return matrix;
    }
    void close()
    {
        documents.clear();
        flush();
    }
    static int focusedIndex(ButtonMatrix* matrix)
    {
        return int(matrix->cells().indexOf(matrix->focusedCell()));
    }
    // A drawer counts as active with its window before it is: the keys go to the active one.
    static void activate(QWidget* window)
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
    }
    // Escape where the focus is in that window.
    static void pressEscape(QWidget* window)
    {
        activate(window);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Escape);
    }
    static void openAddTabSheet(KavelDocument* dock)
    {
        if (auto* add = windowOf(dock)->findChild<QToolButton*>("AddTabButton")) {
            QTest::mouseClick(add, Qt::LeftButton);
            return;
        }
        clickTab(dock, "+");
    }
    QList<FakeWorkspace::Request> opened() const { return workspace->requests; }
};

TEST_F(SkinKeysTest, TabReachesTheButtonsWhoseFocusTheArrowsMoveAndReturnOrSpaceOpens)
{
    for (const QString& skin : kAllSkins) {
        SCOPED_TRACE(skin.toStdString());
        KavelDocument* dock = skinDock(skin);
        ButtonMatrix* matrix = showApps(dock);
        ASSERT_NE(matrix, nullptr);
        ASSERT_TRUE(matrix->isVisible());
        QWidget* window = matrix->window();
        activate(window);

        // Tab goes round the window's controls and comes to the buttons. A window made active
        // may give them the focus at once; it shows no frame until the keys are used.
        const QImage before = matrix->grab().toImage();
        matrix->clearFocus();
        for (int tabs = 0; tabs < 20 && !matrix->hasFocus(); ++tabs) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Tab);
        }
        ASSERT_TRUE(matrix->hasFocus()) << "Tab never reaches the buttons";
        ASSERT_EQ(focusedIndex(matrix), 0);
        const QImage onFirst = matrix->grab().toImage();
        EXPECT_NE(onFirst, before) << "the focus is drawn";

        QTest::keyClick(matrix, Qt::Key_Right);
        EXPECT_EQ(focusedIndex(matrix), 1);
        EXPECT_NE(matrix->grab().toImage(), onFirst) << "the frame follows the focus";

        // Down lands on the button below, or on the last one when the next row is shorter.
        const int columns = matrix->numberOfColumns();
        QTest::keyClick(matrix, Qt::Key_Down);
        const int below = 1 + columns < matrix->cells().size() ? std::min(1 + columns, 5) : 1;
        EXPECT_EQ(focusedIndex(matrix), below) << columns << " columns";
        QTest::keyClick(matrix, Qt::Key_Up);
        EXPECT_EQ(focusedIndex(matrix), below == 1 ? 1 : below - columns);
        QTest::keyClick(matrix, Qt::Key_End);
        EXPECT_EQ(focusedIndex(matrix), 5);
        QTest::keyClick(matrix, Qt::Key_Home);
        QTest::keyClick(matrix, Qt::Key_Right);
        ASSERT_EQ(focusedIndex(matrix), 1);

        // Return and Space open the item as a click on it does.
        workspace->requests.clear();
        QTest::keyClick(matrix, Qt::Key_Return);
        QTest::keyClick(matrix, Qt::Key_Space);
        const QList<FakeWorkspace::Request> byKeys = opened();
        workspace->requests.clear();
        QTest::mouseClick(matrix, Qt::LeftButton, {}, cellCenter(matrix, "Report 1"));
        ASSERT_EQ(opened().size(), 1);
        EXPECT_EQ(opened().first().path, home + "/Report 1.txt");
        EXPECT_EQ(byKeys, (QList<FakeWorkspace::Request>{opened().first(), opened().first()}));
        close();
    }
}

// A window that changes size builds its buttons anew; the keyboard stays on the same one.
TEST_F(SkinKeysTest, ButtonsBuiltAnewKeepTheFocusAndTheButtonItWasOn)
{
    KavelDocument* dock = skinDock("KLStandard");
    ButtonMatrix* matrix = showApps(dock);
    ASSERT_NE(matrix, nullptr);
    activate(matrix->window());
    matrix->setFocus(Qt::TabFocusReason);
    QTest::keyClick(matrix, Qt::Key_End);
    ASSERT_EQ(focusedIndex(matrix), 5);
    const QPointer<ButtonMatrix> old(matrix);
    QWidget* window = windowOf(dock);
    window->resize(window->width() + 170, window->height());
    flush();
    ButtonMatrix* rebuilt = matrixOf(dock, "Apps");
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(!old || rebuilt != old.data()) << "the buttons were not built anew";
    EXPECT_TRUE(rebuilt->hasFocus());
    ASSERT_NE(rebuilt->focusedCell(), nullptr);
    EXPECT_EQ(rebuilt->focusedCell()->title(), "Report 5");
    close();
}

TEST_F(SkinKeysTest, EscapeOnEverySheetIsItsCancel)
{
    for (const QString& skin : kAllSkins) {
        SCOPED_TRACE(skin.toStdString());
        KavelDocument* dock = skinDock(skin);
        SkinController* controller = skinOf(dock);
        const KavelViewDataPtr apps = dock->getWindowData()->getTabData().first();
        const QColor colour = apps->getTabColor();
        const QSizeF spacing = dock->getWindowData()->getSpacing();
        // Some skins count their placement as a change when they open.
        const bool editedBefore = dock->isDocumentEdited();

        // The tab sheet: a colour shown at once is put back, the label is not taken.
        controller->openTabDataPref(apps);
        flush();
        QDialog* sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        control<QLineEdit>(sheet, "LabelField")->setText("Letters");
        press(sheet, "ColorButton");
        ASSERT_TRUE(ColorPanel::shared().isVisible());
        ColorPanel::shared().dialog()->setCurrentColor(QColor(200, 10, 10));
        EXPECT_EQ(apps->getTabColor(), QColor(200, 10, 10));
        control<QLineEdit>(sheet, "LabelField")->setFocus();
        pressEscape(sheet);
        EXPECT_EQ(sheetOf(dock), nullptr);
        EXPECT_FALSE(ColorPanel::shared().isVisible());
        EXPECT_EQ(apps->getTabColor(), colour);
        EXPECT_EQ(apps->getLabel(), "Apps");

        // Its window closed (the window manager's close button) is Cancel as well.
        controller->openTabDataPref(apps);
        flush();
        sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        press(sheet, "ColorButton");
        ColorPanel::shared().dialog()->setCurrentColor(QColor(10, 200, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        sheet->windowHandle()->close();
        EXPECT_EQ(sheetOf(dock), nullptr);
        EXPECT_FALSE(ColorPanel::shared().isVisible());
        EXPECT_EQ(apps->getTabColor(), colour);

        // The item sheet.
        controller->openItemDataPref(apps->getItemData().first());
        flush();
        sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        control<QLineEdit>(sheet, "LabelField")->setText("Letters");
        control<QLineEdit>(sheet, "LabelField")->setFocus();
        pressEscape(sheet);
        EXPECT_EQ(sheetOf(dock), nullptr);
        EXPECT_EQ(apps->getItemData().first()->getLabel(), "Report 0");

        // The skin sheet.
        controller->openSkinDataPref(nullptr);
        flush();
        sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        pressEscape(sheet);
        EXPECT_EQ(sheetOf(dock), nullptr);

        // The add-tab sheet.
        openAddTabSheet(dock);
        flush();
        sheet = sheetOf(dock);
        ASSERT_NE(sheet, nullptr);
        control<QLineEdit>(sheet, "TabLabelField")->setText("Letters");
        pressEscape(sheet);
        EXPECT_EQ(sheetOf(dock), nullptr);
        EXPECT_EQ(dataLabels(dock), QStringList({"Apps", "Mail"}));

        EXPECT_EQ(dock->getWindowData()->getSpacing(), spacing);
        // Under a window manager the window's own moves count as changes.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            EXPECT_EQ(dock->isDocumentEdited(), editedBefore);
        close();
    }
}

} // namespace

// The skins whose tabs are a column or a row of buttons: Tab reaches the buttons, the arrows,
// Home and End move along them, scrolling the ones out of sight in, and Return or Space picks a
// tab as a click on its button does.
TEST_F(SkinKeysTest, TabButtonsAreATabStopAndTheKeysPickATabAsAClickDoes)
{
    for (const QString& skin : {"Nocturne", "Azurel", "KLMiniDock", "KLDrawer"}) {
        SCOPED_TRACE(skin.toStdString());
        QList<KavelViewDataPtr> tabs;
        for (int i = 0; i < 14; ++i)
            tabs << tabData(QStringLiteral("Tab %1").arg(i));
        KavelDocument* dock = dockWith(skin, tabs);
        QWidget* window = windowOf(dock);
        ButtonMatrix* buttons = nullptr;
        for (ButtonMatrix* each : window->findChildren<ButtonMatrix*>())
            if (each->inherits("KavelTabButtonMatrix"))
                buttons = each;
        ASSERT_NE(buttons, nullptr);
        activate(window);

        buttons->clearFocus();
        for (int presses = 0; presses < 30 && !buttons->hasFocus(); ++presses) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Tab);
        }
        ASSERT_TRUE(buttons->hasFocus()) << "Tab never reaches the tab buttons";
        // Every stop on the way round shows where the keys go; a scroll view would show nothing.
        for (int presses = 0; presses < 12; ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_FALSE(QApplication::focusWidget()->inherits("QAbstractScrollArea"))
                << QApplication::focusWidget()->objectName().toStdString();
        }
        buttons->setFocus(Qt::TabFocusReason);

        // The last button is out of sight at first: End brings it in.
        const auto shown = [buttons](const ButtonCell* cell) {
            int row = -1;
            int column = -1;
            if (!buttons->getRowColumn(cell, &row, &column))
                return false;
            const QRect inParent = buttons->cellFrame(row, column).translated(buttons->pos());
            return buttons->parentWidget()->rect().contains(inParent);
        };
        QTest::keyClick(buttons, Qt::Key_End);
        ASSERT_NE(buttons->focusedCell(), nullptr);
        EXPECT_EQ(buttons->focusedCell()->title(), "Tab 13");
        EXPECT_TRUE(shown(buttons->focusedCell())) << "the focused button is out of sight";
        QTest::keyClick(buttons, Qt::Key_Return);
        flush();
        ASSERT_NE(tabViewOf(dock)->selectedTabViewItem(), nullptr);
        EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "Tab 13");

        QTest::keyClick(buttons, Qt::Key_Home);
        EXPECT_TRUE(shown(buttons->focusedCell())) << "the first button is out of sight";
        QTest::keyClick(buttons, buttons->numberOfColumns() > 1 ? Qt::Key_Right : Qt::Key_Down);
        EXPECT_EQ(buttons->focusedCell()->title(), "Tab 1");
        QTest::keyClick(buttons, Qt::Key_Space);
        flush();
        EXPECT_EQ(tabViewOf(dock)->selectedTabViewItem()->label(), "Tab 1");
        close();
    }
}
