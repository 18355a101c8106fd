/*
 * Drives the Quillon skin through real docks, windows and mouse events: its default data, the
 * companion window tied to the dock, the balloon with its fading quote, the settings sheet and the
 * quotes file. A test builds a dock with newQuillonDock, reaches the skin's controller through
 * quillonOf, acts on its widgets, and then compares window frames, preferences or the file on
 * disk. The docks stay in the fixture's documents list, which owns them. Balloon time is shared by
 * the docks, so tick pins it to the fixture's clock and the destructor releases it. The second
 * fixture adds helpers for tests in which docks use the user's own quotes.
 */
#include "SkinTestSupport.h"

#include "KLButtonManager.h"
#include "KavelSkinData.h"
#include "QuillonPrefsController.h"
#include "QuillonWindowController.h"
#include "QuillonWindows.h"
#include "QuoteManager.h"
#include "ScreenGeometry.h"
#include "TestEnvironment.h"
#include "Sheet.h"
#include "WindowService.h"
#include "AtomicFile.h"
#include "PropertyList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QFile>
#include <QTest>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

#include <sys/stat.h>

namespace {


// Builds Quillon docks and reaches skin code by method name, so a renamed or no longer invokable
// method shows up as a failed assertion at run time and not as a compile error.
class SkinQuillonTest : public SkinFixture
{
public:
    // The skin's classes live in its bundle: the test reaches their code through the meta-object.
    static void call(QObject* object, const char* method)
    {
        // invokeMethod returns false when the object has no such method. The assertion leaves only
        // this helper, so the calling test goes on after a failure.
        ASSERT_TRUE(QMetaObject::invokeMethod(object, method)) << method;
    }
    static void setPreference(QObject* quillon, const QString& key, const QString& value)
    {
        // Goes through the controller's own setter, not through the window data, so the running
        // skin takes part in the change.
        ASSERT_TRUE(QMetaObject::invokeMethod(quillon, "setPreference", Q_ARG(QString, key), Q_ARG(QString, value)));
    }
    // Stops the balloons' clock at the fixture's time and brings the balloon up to it.
    void tick(QuoteWindow* balloon)
    {
        // The time has to be set before advance runs, because advance is what makes the balloon
        // act on it.
        ASSERT_TRUE(QMetaObject::invokeMethod(balloon, "setTestTime", Q_ARG(qint64, clock)));
        call(balloon, "advance");
    }
    // Runs before the base class is torn down, so the docks in documents and their controllers can
    // still be called here.
    ~SkinQuillonTest() override
    {
        // The balloons' clock is the skin's, shared by every dock: let it run again.
        for (const auto& document : documents) {
            // A test may leave a dock in another skin or without a controller. The class name is
            // compared before the static_cast, which checks nothing itself.
            QObject* controller = controllerOf(document.get());
            if (controller && QByteArray(controller->metaObject()->className()) == "QuillonWindowController")
                QMetaObject::invokeMethod(static_cast<QuillonWindowController*>(controller)->quoteWindow(true),
                                          "setTestTime", Q_ARG(qint64, -1));
        }
    }

    // Makes a dock from the given tabs and preferences and shows it. The fixture's documents list
    // owns the dock; the returned pointer is good until that list is cleared. With no preferences
    // given, no Quillon dictionary is added at all, which is how a test gets the skin's first
    // start.
    KavelDocument* newQuillonDock(const QList<KavelViewDataPtr>& tabs = {}, const QVariantMap& prefs = {})
    {
        auto document = std::make_unique<KavelDocument>(*host);
        KavelSkinDataPtr data = KavelSkinData::create();
        data->setTabData(tabs);
        // The type and the preferences have to be in the data before makeWindowControllers runs
        // below, since the controller is made from them.
        data->setType(QStringLiteral("Quillon"));
        if (!prefs.isEmpty())
            data->addSkinPrefsData(QStringLiteral("Quillon"), prefs);
        document->setWindowData(data);
        document->makeWindowControllers();
        document->showWindows();
        // The document moves into the list here and the local pointer is empty afterwards, so the
        // return below takes the dock from the list.
        documents.push_back(std::move(document));
        flush();
        return documents.back().get();
    }

    static QuillonWindowController* quillonOf(KavelDocument* dock)
    {
        // The skin's class lives in its bundle: reach it through its meta-object, not a cast.
        QObject* controller = controllerOf(dock);
        // The static_cast below does no check of its own; this comparison of class names is what
        // backs it.
        EXPECT_STREQ(controller->metaObject()->className(), "QuillonWindowController");
        return static_cast<QuillonWindowController*>(controller);
    }
    // Gives an empty map when the dock holds no Quillon dictionary, so a missing key and a missing
    // dictionary both read as an invalid QVariant.
    static QVariantMap prefsOf(KavelDocument* dock)
    {
        return dock->getWindowData()->getSkinPrefsData("Quillon").value_or(QVariantMap());
    }
    // These frames measure y upwards: y is the bottom edge and y plus height the top. Qt's own
    // pos() and move() measure downwards, so the two must not be mixed in one sum.
    static QRectF frameOf(QWidget* window) { return ScreenGeometry::frame(window); }

    // The balloons' time in milliseconds. It moves only when a test adds to it, and takes effect
    // only at the next tick; a test that never ticks leaves the balloons on the running clock.
    qint64 clock = 100000;
};

// Neither tabs nor preferences are passed, so what is checked here was filled in by the skin
// itself.
TEST_F(SkinQuillonTest, ANewDockGetsOneTabThePreferencesAndTheQuotesFile)
{
    KavelDocument* dock = newQuillonDock();
    QuillonWindowController* quillon = quillonOf(dock);
    // The data holds just the one real tab. The "+" and "info" labels in the next check are
    // controls shown beside it and must not turn up among the stored tabs.
    EXPECT_EQ(dataLabels(dock), QStringList({"Apps"}));
    EXPECT_EQ(tabLabels(dock), QStringList({"Apps", "+", "info"}));
    const KavelViewDataPtr apps = dock->getWindowData()->getTabData().first();
    EXPECT_EQ(apps->getButtonSizeName(), "QuillonDefault");
    EXPECT_EQ(apps->getDefaultSound().name(), "Synco.aiff");
    EXPECT_FALSE(apps->getDefaultSound().data().isEmpty());
    EXPECT_EQ(dock->getWindowData()->getButtonSizeName(), "QuillonDefault");
    EXPECT_EQ(prefsOf(dock), QVariantMap({{"location", "Right"}, {"floatX", "Float"}, {"defaultQuotes", "YES"}}));
    // The defaults were written into the dock's data, so the dock has to count as changed or they
    // would not be offered for saving.
    EXPECT_TRUE(dock->isDocumentEdited());
    // The built-in quotes are in use, yet the first start writes them to the quotes file.
    EXPECT_EQ(QuoteManager::readQuotesFile(QuoteManager::quotesFilePath()).value_or(QList<QuoteManager::Quote>()),
              QuoteManager::builtInQuotes());

    // The button size named in the tab and window data above has to exist as a template as well,
    // or the name would lead nowhere.
    const KLButtonTemplatePtr look = quillon->getButtonManager()->getButtonTemplate("QuillonDefault", "KLStandard");
    ASSERT_TRUE(look);
    EXPECT_EQ(look->getButtonSize(), QSizeF(120, 26));
    EXPECT_TRUE(look->getPublic());
    EXPECT_TRUE(quillon->companionWindow()->isVisible());
    EXPECT_EQ(WindowService::level(quillon->companionWindow()), WindowLevel::Floating);
}

TEST_F(SkinQuillonTest, TheCompanionCarriesTheDockOnEitherSide)
{
    KavelDocument* dock = newQuillonDock({tabData("A")}, {{"location", "Right"}, {"floatX", "Float"}});
    QuillonWindowController* quillon = quillonOf(dock);
    QWidget* companion = quillon->companionWindow();
    QRectF d = frameOf(windowOf(dock));
    QRectF c = frameOf(companion);
    // The companion stands 243 points left of the dock, and its bottom edge 250 points below the
    // dock's top. A dock at x 500, y 300 with height 400 has its top at 700, so the companion sits
    // at x 257, y 450.
    EXPECT_EQ(c.x(), d.x() - 243);
    EXPECT_EQ(c.y(), d.y() + d.height() - 250);

    // Dragging the parchment moves both windows.
    QWidget* parchment = companion->findChild<QWidget*>("QuillonImageView");
    const QPoint start(120, 200);
    QTest::mousePress(parchment, Qt::LeftButton, {}, start);
    QTest::mouseMove(parchment, start + QPoint(2, 2)); // too small to count
    EXPECT_EQ(frameOf(companion), c);
    // The offset counts from the press point, not from the small move before it.
    QTest::mouseMove(parchment, start + QPoint(30, 20));
    QTest::mouseRelease(parchment, Qt::LeftButton, {}, start + QPoint(30, 20));
    // The frames are copies taken earlier, so both are read again after each move.
    c = frameOf(companion);
    d = frameOf(windowOf(dock));
    EXPECT_EQ(d.x(), c.x() + 243);
    EXPECT_EQ(d.y() + d.height(), c.y() + 250);

    // The settings sheet puts the dock on the left.
    asSkin(quillon)->openSkinDataPref(nullptr);
    QuillonPrefsController* sheet = quillon->skinPrefsController();
    ASSERT_TRUE(sheet);
    // Index 1 is the entry for the left side, as the stored value below confirms.
    sheet->directionPopup()->setCurrentIndex(1);
    // Clearing the edited mark first means that only the sheet's ok can set it again for the check
    // below.
    dock->updateChangeCount(DocumentBase::ChangeCleared);
    call(sheet, "ok");
    EXPECT_EQ(prefsOf(dock).value("location"), "Left");
    EXPECT_TRUE(dock->isDocumentEdited());
    c = frameOf(companion);
    d = frameOf(windowOf(dock));
    // Beside the dock's frame, as on the right: 317 points on is over the dock's last tabs.
    EXPECT_EQ(c.x(), d.x() + std::max(317.0, d.width() + 7));
    EXPECT_FALSE(c.intersects(d));
    // Moves the window from code, with no mouse involved: the dock has to follow any move of the
    // companion, not just a drag of the parchment. The y offset here is Qt's, so 15 is downwards.
    companion->move(companion->pos() + QPoint(-10, 15));
    c = frameOf(companion);
    d = frameOf(windowOf(dock));
    // The two terms meet at a dock width of 310. A narrower dock keeps the distance of 317, while
    // one 410 points wide gets 417, which leaves 7 points between its right edge and the
    // companion.
    EXPECT_EQ(d.x(), c.x() - std::max(317.0, d.width() + 7));
    EXPECT_EQ(d.y() + d.height(), c.y() + 250);
}

// On either side and at any width of the dock, the companion leaves every tab and control of the
// dock uncovered; a dock made wider takes the companion along.
TEST_F(SkinQuillonTest, TheCompanionNeverCoversTheDock)
{
    for (const char* location : {"Right", "Left"}) {
        SCOPED_TRACE(location);
        KavelDocument* dock = newQuillonDock({tabData("A"), tabData("B")}, {{"location", location}, {"floatX", "Float"}});
        QuillonWindowController* quillon = quillonOf(dock);
        QWidget* companion = quillon->companionWindow();
        // 300 lies below the 310 points up to which the distance on the left side is fixed; the
        // other widths lie above it, where the distance has to grow with the dock.
        for (int width : {300, 410, 520, 760}) {
            SCOPED_TRACE(width);
            windowOf(dock)->resize(width, windowOf(dock)->height());
            flush();
            EXPECT_FALSE(companion->frameGeometry().intersects(windowOf(dock)->frameGeometry()))
                << "companion " << companion->x() << ".." << companion->x() + companion->width() << ", dock "
                << windowOf(dock)->x() << ".." << windowOf(dock)->x() + windowOf(dock)->width();
            // Tied to the dock as before: the dock's top 250 points above the companion's bottom.
            const QRectF c = frameOf(companion);
            const QRectF d = frameOf(windowOf(dock));
            EXPECT_EQ(d.y() + d.height(), c.y() + 250);
        }
        // Destroys this side's dock before the next one is made, so dock, quillon and companion
        // are dangling from here to the end of the pass.
        documents.clear();
        flush();
    }
}

TEST_F(SkinQuillonTest, ADragOnTheInkpotOrTheCloseControlMovesNothingAndALetGoAwayDoesNothing)
{
    KavelDocument* dock = newQuillonDock({tabData("A")});
    QuillonWindowController* quillon = quillonOf(dock);
    QWidget* companion = quillon->companionWindow();
    // A drag of the parchment first, whose start point must not be used again.
    QWidget* parchment = companion->findChild<QWidget*>("QuillonImageView");
    const QPoint start(120, 200);
    QTest::mousePress(parchment, Qt::LeftButton, {}, start);
    QTest::mouseMove(parchment, start + QPoint(30, 20));
    QTest::mouseRelease(parchment, Qt::LeftButton, {}, start + QPoint(30, 20));
    // The reference frames are taken after the parchment drag. A start point left over from it
    // would show below as a jump away from these.
    const QRectF c = frameOf(companion);
    const QRectF d = frameOf(windowOf(dock));

    for (const char* name : {"GuysView", "CloseView"}) {
        SCOPED_TRACE(name);
        QWidget* control = companion->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr);
        const QPoint centre = control->rect().center();
        QTest::mousePress(control, Qt::LeftButton, {}, centre);
        // First a short move, then one far outside the control, so that both a slip and a real
        // drag are tried before the button is released away from it.
        QTest::mouseMove(control, centre + QPoint(4, 3));
        QTest::mouseMove(control, centre + QPoint(120, 90));
        QTest::mouseRelease(control, Qt::LeftButton, {}, centre + QPoint(120, 90));
        flush();
        EXPECT_EQ(frameOf(companion), c);
        EXPECT_EQ(frameOf(windowOf(dock)), d);
    }
    // Let go away from them, the close control closed nothing and the inkpot asked for no quote.
    EXPECT_TRUE(windowOf(dock)->isVisible());
    // Asks for the balloon itself, not for whether one exists: it may be there, but it must not be
    // showing.
    EXPECT_FALSE(quillon->quoteWindow(true)->isVisible());

    // A click with a small slip still asks for a quote.
    QWidget* inkpot = companion->findChild<QWidget*>("GuysView");
    const QPoint centre = inkpot->rect().center();
    QTest::mousePress(inkpot, Qt::LeftButton, {}, centre);
    // A slip of 3 by 2 points ends within the inkpot, so it still counts as a click, unlike the
    // release 120 by 90 points away above.
    QTest::mouseMove(inkpot, centre + QPoint(3, 2));
    QTest::mouseRelease(inkpot, Qt::LeftButton, {}, centre + QPoint(3, 2));
    EXPECT_TRUE(quillon->quoteWindow(true)->isVisible());
    EXPECT_EQ(frameOf(companion), c);
}

// The dock's own sheets and alerts come above the floating companion while they have the focus.
TEST_F(SkinQuillonTest, WhileASheetOfTheDockIsUpTheCompanionIsAnOrdinaryWindow)
{
    KavelDocument* dock = newQuillonDock({tabData("A")});
    QuillonWindowController* quillon = quillonOf(dock);
    QWidget* companion = quillon->companionWindow();
    windowOf(dock)->activateWindow();
    // Activation is answered by the window system later, so the level is compared only once the
    // window is known to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(windowOf(dock)));
    EXPECT_EQ(WindowService::level(companion), WindowLevel::Floating);

    clickTab(dock, "info");
    QDialog* sheet = sheetOf(dock);
    ASSERT_NE(sheet, nullptr);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    // The focus moves when the window system has said so.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == sheet->windowHandle(); }));
    EXPECT_EQ(WindowService::level(companion), WindowLevel::Normal);
    // The level kept by WindowService and the Qt flag have to agree; with the flag still set, the
    // companion would stay above the sheet.
    EXPECT_FALSE(companion->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    press(sheet, "Cancel");
    windowOf(dock)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(windowOf(dock)));
    // An active window and the focus window are reported separately. The companion's level follows
    // the focus, so the test waits for both before it looks at the level.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == windowOf(dock)->windowHandle(); }));
    EXPECT_EQ(WindowService::level(companion), WindowLevel::Floating);
}

TEST_F(SkinQuillonTest, TheBalloonShowsAQuoteForTenSecondsThenFades)
{
    KavelDocument* dock = newQuillonDock({tabData("A")});
    QuillonWindowController* quillon = quillonOf(dock);
    GuysView* inkpot = quillon->companionWindow()->guysView();
    QuoteWindow* balloon = quillon->quoteWindow(true);
    EXPECT_FALSE(balloon->isVisible());
    // Pins the time before the first click, so the ten seconds are counted from the fixture's
    // 100000 and not from the running clock.
    tick(balloon);

    QTest::mouseClick(inkpot, Qt::LeftButton);
    ASSERT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->text(), QuoteManager::format(quillon->getQuoteController()->lastQuote()));
    // The balloon is translucent even at its fullest: 0.8 is the value from which the later fade
    // starts.
    EXPECT_NEAR(WindowService::opacity(balloon), 0.8, 1e-6);
    const QRectF c = frameOf(quillon->companionWindow());
    const QRectF placed = frameOf(balloon);
    // With y measured upwards, topLeft() of these frames is the lower left corner. The balloon is
    // therefore placed 245 points right of and 180 above the companion's lower left corner.
    EXPECT_EQ(placed.topLeft(), QPointF(c.x() + 245, c.y() + 180));

    // A second click while it shows: a new quote, the same place, ten seconds again.
    clock += 6000;
    // The first click came at 100000 and the second comes at 106000. At 115999, after the step
    // below, the first quote's time would be long over, so a balloon still at 0.8 proves that the
    // second click started the ten seconds afresh.
    tick(balloon);
    QTest::mouseClick(inkpot, Qt::LeftButton);
    EXPECT_EQ(frameOf(balloon).topLeft(), placed.topLeft());
    clock += 9999;
    tick(balloon);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_NEAR(WindowService::opacity(balloon), 0.8, 1e-6);
    // One millisecond ends the ten seconds at 116000, and 100 more reach into the fade, where 0.8
    // has dropped to 0.32. The next 100 bring it to 116200, by which time the balloon is gone.
    clock += 1 + 100;
    tick(balloon);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_NEAR(WindowService::opacity(balloon), 0.32, 1e-6);
    clock += 100;
    tick(balloon);
    ASSERT_TRUE(QMetaObject::invokeMethod(balloon, "setTestTime", Q_ARG(qint64, -1)));
    EXPECT_FALSE(balloon->isVisible());
}

TEST_F(SkinQuillonTest, InactiveTheCompanionDimsOrSinksAndTheBalloonGoes)
{
    KavelDocument* dock = newQuillonDock({tabData("A")}, {{"location", "Left"}, {"floatX", "Float"}});
    QuillonWindowController* quillon = quillonOf(dock);
    QWidget* companion = quillon->companionWindow();
    QTest::mouseClick(quillon->companionWindow()->guysView(), Qt::LeftButton);
    QuoteWindow* balloon = quillon->quoteWindow(false);
    ASSERT_TRUE(balloon->isVisible());
    // With the dock on the left the balloon opens to the left as well: 210 points left of the
    // companion's corner instead of 245 right of it, at the same height.
    EXPECT_EQ(frameOf(balloon).topLeft(), frameOf(companion).topLeft() + QPointF(-210, 180));

    // The fades are called directly, so the test depends on no real change of focus.
    call(quillon, "fadeOut");
    EXPECT_NEAR(WindowService::opacity(companion), 0.4, 1e-6);
    EXPECT_FALSE(balloon->isVisible());
    call(quillon, "fadeIn");
    EXPECT_NEAR(WindowService::opacity(companion), 1.0, 1e-6);

    // With this value the companion is not dimmed when inactive. It drops to the normal level at
    // full opacity instead, and fadeIn raises it again, to ModalPanel and not to Floating.
    setPreference(quillon, "floatX", "Don't Float");
    call(quillon, "fadeOut");
    EXPECT_EQ(WindowService::level(companion), WindowLevel::Normal);
    EXPECT_NEAR(WindowService::opacity(companion), 1.0, 1e-6);
    call(quillon, "fadeIn");
    EXPECT_EQ(WindowService::level(companion), WindowLevel::ModalPanel);
}

TEST_F(SkinQuillonTest, TheSheetEditsTheUsersOwnQuotes)
{
    KavelDocument* dock = newQuillonDock({tabData("A")});
    QuillonWindowController* quillon = quillonOf(dock);
    asSkin(quillon)->openSkinDataPref(nullptr);
    QuillonPrefsController* sheet = quillon->skinPrefsController();
    EXPECT_TRUE(sheet->quotesDefaultsCheckbox()->isChecked());
    EXPECT_FALSE(sheet->quotesAddButton()->isEnabled());
    // The table lists the ten built-in quotes even while they cannot be edited.
    EXPECT_EQ(sheet->quotesTable()->rowCount(), 10);

    dock->updateChangeCount(DocumentBase::ChangeCleared);
    // The checkbox takes effect at once: the preference and the edited mark change before the
    // sheet's ok is called.
    sheet->quotesDefaultsCheckbox()->click();
    EXPECT_EQ(prefsOf(dock).value("defaultQuotes"), "NO");
    EXPECT_TRUE(dock->isDocumentEdited());
    EXPECT_TRUE(sheet->quotesAddButton()->isEnabled());

    // An empty author is filled with a hint and nothing is added.
    sheet->quotesAddButton()->click();
    ASSERT_TRUE(sheet->quotesAddPanel()->isVisible());
    sheet->quoteTextField()->setPlainText("Fortune favours the bold.");
    call(sheet, "addQuote");
    EXPECT_EQ(sheet->quoteAuthorField()->text(), "Enter author here");
    EXPECT_EQ(sheet->quotesTable()->rowCount(), 10);
    sheet->quoteAuthorField()->setText("Terence");
    call(sheet, "addQuote");
    EXPECT_FALSE(sheet->quotesAddPanel()->isVisible());
    // Rows count from 0, so the eleventh quote is row 10. Column 0 holds the quote and column 1
    // its author.
    ASSERT_EQ(sheet->quotesTable()->rowCount(), 11);
    EXPECT_EQ(sheet->quotesTable()->item(10, 1)->text(), "Terence");
    EXPECT_EQ(QuoteManager::readQuotesFile(QuoteManager::quotesFilePath())->last(),
              (QuoteManager::Quote{"Fortune favours the bold.", "Terence"}));

    // The balloon now draws from the file.
    for (int row = 9; row >= 0; --row) {
        // Deleting from row 9 down to 0 keeps the remaining row numbers valid and takes the ten
        // built-in quotes, leaving the one added above.
        sheet->quotesTable()->selectRow(row);
        call(sheet, "deleteQuote");
    }
    ASSERT_EQ(sheet->quotesTable()->rowCount(), 1);
    sheet->quotesTable()->selectRow(0);
    call(sheet, "deleteQuote"); // the last quote stays
    EXPECT_EQ(sheet->quotesTable()->rowCount(), 1);
    call(sheet, "ok");
    QTest::mouseClick(quillon->companionWindow()->guysView(), Qt::LeftButton);
    // With a single quote left, there is no choice in what the balloon shows, so the whole text
    // can be compared.
    EXPECT_EQ(quillon->quoteWindow(true)->text(), "Fortune favours the bold.\n\n--Terence");
}

// A quote whose save fails stays in the Add panel as typed, with the reason shown; Add then tries
// again and, once the file may be written, the quote is in it.
TEST_F(SkinQuillonTest, AQuoteWhoseSaveFailsStaysInTheAddPanel)
{
    KavelDocument* dock = newQuillonDock({tabData("A")});
    QuillonWindowController* quillon = quillonOf(dock);
    asSkin(quillon)->openSkinDataPref(nullptr);
    QuillonPrefsController* sheet = quillon->skinPrefsController();
    // Switches to the user's own quotes, without which the Add button stays disabled.
    sheet->quotesDefaultsCheckbox()->click();
    const QString file = QuoteManager::quotesFilePath();
    const QByteArray before = TestEnvironment::readFile(file);
    // The first start has already written the file. Without content here, the comparison after the
    // failed save would prove nothing.
    ASSERT_FALSE(before.isEmpty());
    // Takes away write permission while leaving the file readable, so the save fails but the sheet
    // can still show its quotes.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);

    sheet->quotesAddButton()->click();
    QDialog* panel = sheet->quotesAddPanel();
    ASSERT_TRUE(panel->isVisible());
    QTest::keyClicks(sheet->quoteTextField(), "Nothing is lost.");
    QTest::keyClicks(sheet->quoteAuthorField(), "Someone");
    QPushButton* add = nullptr;
    // The button is found by its label, as the panel offers no accessor for it here.
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        if (button->text() == "Add")
            add = button;
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);

    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(sheet->quoteTextField()->toPlainText(), "Nothing is lost.");
    EXPECT_EQ(sheet->quoteAuthorField()->text(), "Someone");
    EXPECT_EQ(sheet->quotesTable()->rowCount(), 10);
    EXPECT_EQ(TestEnvironment::readFile(file), before);
    // The alert hangs on the settings sheet, not on the Add panel, so it is looked up there.
    auto* alert = qobject_cast<QMessageBox*>(Sheet::attachedSheet(sheet));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->informativeText().contains("could not be saved")) << alert->informativeText().toStdString();
    EXPECT_TRUE(alert->informativeText().contains("read-only")) << alert->informativeText().toStdString();
    // The alert has to be answered before Add can be pressed again.
    ASSERT_TRUE(Sheet::answerAlert(alert, "OK"));
    flush();

    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    // Nothing is typed again: the quote saved now is the text that the failed attempt left in the
    // fields.
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    ASSERT_EQ(sheet->quotesTable()->rowCount(), 11);
    EXPECT_EQ(QuoteManager::readQuotesFile(file)->last(), (QuoteManager::Quote{"Nothing is lost.", "Someone"}));
}

TEST_F(SkinQuillonTest, ADockMovesBetweenSkinsWithNothingLost)
{
    KavelDocument* dock = newDock({tabData("Apps"), tabData("Mail")});
    const QString letter = makeFile("letter.txt");
    QMetaObject::invokeMethod(tabItem(dock, "Apps")->identifier(), "addFileButtons",
                              Q_ARG(QStringList, QStringList({letter})));
    // Writes each tab as its label and item labels, such as "Apps:letter". It reads the data and
    // no widgets, so results from different skins can be compared.
    const auto snapshot = [](KavelDocument* d) {
        QStringList out;
        for (const KavelViewDataPtr& tab : d->getWindowData()->getTabData())
            out << tab->getLabel() + ":" + itemLabels(tab).join(",");
        return out;
    };
    const QStringList before = snapshot(dock);

    // The type goes into the data first; changeSkins then builds the windows for whatever type it
    // finds there.
    dock->getWindowData()->setType("Quillon");
    dock->changeSkins();
    flush();
    ASSERT_STREQ(controllerOf(dock)->metaObject()->className(), "QuillonWindowController");
    EXPECT_EQ(snapshot(dock), before);
    EXPECT_EQ(tabLabels(dock), QStringList({"Apps", "Mail", "+", "info"}));
    // "Left" differs from the "Right" a new dock gets. Finding it after the way through KLStandard
    // shows that the preference was kept and not filled in anew.
    setPreference(quillonOf(dock), "location", "Left");

    dock->getWindowData()->setType("KLStandard");
    dock->changeSkins();
    flush();
    EXPECT_EQ(snapshot(dock), before);
    EXPECT_EQ(tabLabels(dock), QStringList({"Apps", "Mail", "+", "info"}));

    // Each change of skin replaces the controller, so one fetched earlier must not be used after
    // it; the checks below look it up again.
    dock->getWindowData()->setType("Quillon");
    dock->changeSkins();
    flush();
    EXPECT_EQ(snapshot(dock), before);
    EXPECT_EQ(prefsOf(dock).value("location"), "Left");
    EXPECT_EQ(buttonTitles(matrixOf(dock, "Apps")), QStringList({"letter"}));
}

// A dock switched to Quillon near the screen's right edge, and a dock reopened after its companion
// was dragged against the left edge, lie wholly on the screen with their companion.
TEST_F(SkinQuillonTest, TheDockAndItsCompanionStayOnTheScreen)
{
    // Measures the whole frame against the screen's usable area, so a window reaching under a
    // panel or bar counts as off the screen.
    const auto onScreen = [](QWidget* window) {
        const QRect area = window->screen()->availableGeometry();
        return area.contains(window->frameGeometry());
    };
    KavelDocument* dock = newDock({tabData("Apps"), tabData("Mail")});
    QWidget* standard = windowOf(dock);
    const QRect area = standard->screen()->availableGeometry();
    // QRect's right() is the last column inside. With an area of 0 to 1919 and a frame 300 wide, x
    // becomes 1617 and the frame ends at 1916, just short of the edge.
    standard->move(area.right() - standard->frameGeometry().width() - 2, area.top() + 40);
    dock->getWindowData()->setType("Quillon");
    dock->changeSkins();
    flush();
    ASSERT_STREQ(controllerOf(dock)->metaObject()->className(), "QuillonWindowController");
    QuillonWindowController* quillon = quillonOf(dock);
    EXPECT_TRUE(onScreen(windowOf(dock))) << "dock at " << windowOf(dock)->frameGeometry().x();
    EXPECT_TRUE(onScreen(quillon->companionWindow()));

    for (const char* side : {"Left", "Right"}) {
        SCOPED_TRACE(side);
        setPreference(quillon, "location", side);
        QWidget* companion = quillon->companionWindow();
        // Against the far edge the companion carries the dock off the screen.
        companion->move(side == QByteArray("Left") ? area.left() : area.right() - companion->width(), area.top() + 300);
        flush();
        // Hiding and showing stands for reopening the dock, and is the moment at which both
        // windows have to be brought back onto the screen.
        windowOf(dock)->hide();
        windowOf(dock)->show();
        flush();
        EXPECT_TRUE(onScreen(windowOf(dock))) << "dock at " << windowOf(dock)->frameGeometry().x();
        EXPECT_TRUE(onScreen(companion)) << "companion at " << companion->frameGeometry().x();
    }
}

// Quotes kept by the user's own list: two docks showing it, and the reader's bounds.
class SkinQuillonQuotesTest : public SkinQuillonTest
{
public:
    using Quote = QuoteManager::Quote;

    // Starts with "NO" for the built-in quotes, so the sheet is editable and the balloon draws
    // from the file without a click on the checkbox.
    KavelDocument* newDockOfOwnQuotes(const QString& tab)
    {
        return newQuillonDock({tabData(tab)}, {{"location", "Right"}, {"floatX", "Float"}, {"defaultQuotes", "NO"}});
    }
    // A missing or hidden sheet is only recorded here and the pointer is returned all the same, so
    // callers assert on it before using it.
    static QuillonPrefsController* openSheet(KavelDocument* dock)
    {
        QuillonWindowController* quillon = quillonOf(dock);
        asSkin(quillon)->openSkinDataPref(nullptr);
        QuillonPrefsController* sheet = quillon->skinPrefsController();
        EXPECT_TRUE(sheet && sheet->isVisible());
        return sheet;
    }
    // Types a quote into the Add panel as the user does, and presses Add.
    static void addThroughPanel(QuillonPrefsController* sheet, const QString& text, const QString& author)
    {
        QTest::mouseClick(sheet->quotesAddButton(), Qt::LeftButton);
        QDialog* panel = sheet->quotesAddPanel();
        ASSERT_TRUE(panel->isVisible());
        // Sets the text in one step, as a paste would; the size test passes nearly 4 MB here, far
        // too much for single key events.
        sheet->quoteTextField()->setPlainText(text);
        QTest::keyClicks(sheet->quoteAuthorField(), author);
        for (QPushButton* button : panel->findChildren<QPushButton*>()) {
            if (button->text() == "Add") {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no Add button";
    }
    static QStringList shownQuotes(QuillonPrefsController* sheet)
    {
        QStringList texts;
        for (int row = 0; row < sheet->quotesTable()->rowCount(); ++row)
            texts << sheet->quotesTable()->item(row, 0)->text();
        return texts;
    }
    // Builds the same list of Quote and Author entries that the quotes file holds. Tests use it
    // both to write the file as another program would and to work out how many bytes a list takes.
    // Gives no bytes if the conversion fails.
    static QByteArray xmlOf(const QList<Quote>& quotes)
    {
        QVariantList list;
        for (const Quote& q : quotes)
            list.append(QVariantMap{{"Quote", q.quote}, {"Author", q.author}});
        return PropertyList::toXml(list).value_or(QByteArray());
    }
    static QString file() { return QuoteManager::quotesFilePath(); }
    // An unreadable file gives an empty list too, so a comparison with a list that has entries
    // also proves that the file could be read.
    static QList<Quote> onDisk() { return QuoteManager::readQuotesFile(file()).value_or(QList<Quote>()); }
    static QStringList setAside()
    {
        // Looks beside the quotes file for copies set aside as damaged. An empty result means the
        // reader accepted what it was given.
        return QDir(QFileInfo(file()).absolutePath()).entryList({"Quotes.quillon.damaged-*"});
    }
};

TEST_F(SkinQuillonQuotesTest, TwoDocksShowAndKeepEachOthersQuotes)
{
    KavelDocument* first = newDockOfOwnQuotes("A");
    KavelDocument* second = newDockOfOwnQuotes("B");
    QuillonPrefsController* firstSheet = openSheet(first);
    QuillonPrefsController* secondSheet = openSheet(second);
    ASSERT_TRUE(firstSheet && secondSheet);
    ASSERT_EQ(secondSheet->quotesTable()->rowCount(), 10);

    addThroughPanel(firstSheet, "From the first dock", "First");
    // The other sheet, still open, shows it at once.
    EXPECT_EQ(shownQuotes(secondSheet).value(10), "From the first dock");
    addThroughPanel(secondSheet, "From the second dock", "Second");
    // The first ten entries are the built-in quotes, so mid(10) leaves just what the two sheets
    // added, in the order of the clicks.
    EXPECT_EQ(onDisk().mid(10), QList<Quote>({{"From the first dock", "First"}, {"From the second dock", "Second"}}));
    EXPECT_EQ(shownQuotes(firstSheet), shownQuotes(secondSheet));
    EXPECT_EQ(shownQuotes(firstSheet).size(), 12);

    // Another program puts a quote in front; before the change is seen, the first sheet deletes
    // the row that showed its own quote. That quote goes, and nothing else.
    const QList<Quote> before = onDisk();
    // Written behind the sheets' backs: their tables still show the old rows when the next lines
    // select and delete.
    ASSERT_TRUE(AtomicFile::writeFile(file(), xmlOf(QList<Quote>{{"In front", "Editor"}} + before)));
    firstSheet->quotesTable()->selectRow(10);
    QTest::mouseClick(firstSheet->quotesDeleteButton(), Qt::LeftButton);
    QList<Quote> expected = QList<Quote>{{"In front", "Editor"}} + before;
    // The quote shown in row 10 now has index 11 in the file, as "In front" pushed the rest down
    // by one. Deleting by row number would have taken the tenth built-in quote instead.
    expected.removeAt(11);
    EXPECT_EQ(onDisk(), expected);
    EXPECT_EQ(shownQuotes(secondSheet).first(), "In front");
    EXPECT_FALSE(shownQuotes(secondSheet).contains("From the first dock"));

    // A quote the second sheet still showed, gone meanwhile: Delete takes nothing else.
    ASSERT_TRUE(AtomicFile::writeFile(file(), xmlOf(expected.mid(1))));
    // Row 0 still shows "In front", which the file has just lost. Its first entry is now a
    // built-in quote, and that one must survive.
    secondSheet->quotesTable()->selectRow(0);
    QTest::mouseClick(secondSheet->quotesDeleteButton(), Qt::LeftButton);
    EXPECT_EQ(onDisk(), expected.mid(1));

    // A save by another program reaches both sheets and both balloons by itself.
    ASSERT_TRUE(AtomicFile::writeFile(file(), xmlOf({{"Only this", "Editor"}})));
    // Nothing is clicked here: the sheets have to notice the change themselves, and the long limit
    // leaves time for that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownQuotes(firstSheet) == QStringList({"Only this"}); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownQuotes(secondSheet) == QStringList({"Only this"}); }, 30000));
    call(firstSheet, "ok");
    call(secondSheet, "ok");
    for (KavelDocument* dock : {first, second}) {
        QTest::mouseClick(quillonOf(dock)->companionWindow()->guysView(), Qt::LeftButton);
        EXPECT_EQ(quillonOf(dock)->quoteWindow(true)->text(), "Only this\n\n--Editor");
    }
    EXPECT_TRUE(setAside().isEmpty());
}

// The quotes file takes at most what its reader reads: a quote that fills it to the last byte
// goes in, one byte more is refused in the sheet with the limit named, and the file stays.
TEST_F(SkinQuillonQuotesTest, AQuoteBeyondWhatTheFileHoldsIsRefusedWithTheLimit)
{
    KavelDocument* dock = newDockOfOwnQuotes("A");
    QuillonPrefsController* sheet = openSheet(dock);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(onDisk(), QuoteManager::builtInQuotes());
    const QByteArray before = TestEnvironment::readFile(file());

    // Pasted lines of text, as long as the file has room for beside the built-in quotes.
    const qint64 bound = QuoteManager::kMaxFileBytes;
    QString line(99, 'x');
    line += '\n';
    // What is left of the limit once the ten quotes and an entry with an empty text are written.
    // Neither 'x' nor a line break is escaped in the XML, so each character added takes exactly
    // one byte.
    const qint64 room = bound - xmlOf(QuoteManager::builtInQuotes() + QList<Quote>{{"", "Author"}}).size();
    // One line more than the whole number is repeated and the rest cut off: for a room of 250,
    // three lines of 100 make 300 characters, of which 250 stay. The assertion below confirms the
    // sum.
    QString fits = line.repeated(int(room / line.size() + 1)).left(int(room));
    ASSERT_EQ(xmlOf(QuoteManager::builtInQuotes() + QList<Quote>{{fits, "Author"}}).size(), bound);

    // One character more makes the file one byte too long, the smallest excess there is.
    addThroughPanel(sheet, fits + 'x', "Author");
    auto* alert = qobject_cast<QMessageBox*>(Sheet::attachedSheet(sheet));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->informativeText().contains("at most 4 MB (4194304 bytes)")) << alert->informativeText().toStdString();
    EXPECT_EQ(TestEnvironment::readFile(file()), before);
    EXPECT_EQ(sheet->quotesTable()->rowCount(), 10);
    EXPECT_TRUE(sheet->quotesAddPanel()->isVisible());
    // The refused text stays complete in the panel, including the character that was too much.
    EXPECT_EQ(sheet->quoteTextField()->toPlainText().size(), fits.size() + 1);
    ASSERT_TRUE(Sheet::answerAlert(alert, "OK"));
    flush();

    addThroughPanel(sheet, fits, "Author");
    EXPECT_EQ(Sheet::attachedSheet(sheet), nullptr);
    EXPECT_FALSE(sheet->quotesAddPanel()->isVisible());
    // The size on disk equals the limit exactly, so the skin writes the same number of bytes that
    // xmlOf worked out.
    EXPECT_EQ(QFileInfo(file()).size(), bound);
    EXPECT_EQ(sheet->quotesTable()->rowCount(), 11);
    // Read back whole, now and after the sheet opens again: nothing set aside, nothing lost.
    call(sheet, "ok");
    // The sheet is fetched again after ok, since the earlier pointer need not belong to the one
    // now open.
    sheet = openSheet(dock);
    EXPECT_EQ(sheet->quotesTable()->rowCount(), 11);
    EXPECT_EQ(onDisk().last(), (Quote{fits, "Author"}));
    EXPECT_TRUE(setAside().isEmpty());
}

} // namespace
