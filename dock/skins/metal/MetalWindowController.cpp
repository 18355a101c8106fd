#include "MetalWindowController.h"

#include "Bundle.h"
#include "ButtonMatrix.h"
#include "KavelSkinPrefs.h"
#include "MetalPrefsControllers.h"
#include "MetalViews.h"
#include "OneShotTimer.h"
#include "PictureFile.h"
#include "ScreenGeometry.h"
#include "Sheet.h"
#include "TabView.h"
#include "UserDefaults.h"
#include "ViewController.h"
#include "WindowService.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <dlfcn.h>
#include <utility>

using MetalPlacement::Corner;
using MetalPlacement::Location;
using MetalPlacement::Tab;

namespace {

// The content box's inner layout (Qt's coordinates inside the box).
constexpr int kMargin = 8;
constexpr int kTopBar = 30;
constexpr int kColumnWidth = 104;
constexpr int kScrollButtonHeight = 16;
constexpr int kBottomBand = 22;
constexpr int kCellHeight = 24;
constexpr int kCellSpacing = 4;
constexpr int kRow = kCellHeight + kCellSpacing;
constexpr QSize kCornerSize(16, 16);
const QPoint kHidden(-200, -200);

// The skin bundle this code was linked into.
QString ownBundlePath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownBundlePath), &info) || !info.dli_fname)
        return {};
    QDir folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir();
    if (!folder.cdUp() || !folder.cdUp())
        return {};
    return folder.absolutePath();
}

// Lays the panel out whenever the window's size is set, shown or not: the box and the edge tab
// are placed by hand, by the location.
class MetalPanelLayout final : public QLayout
{
public:
    MetalPanelLayout(QWidget* window, std::function<void()> layout) : QLayout(window), m_layout(std::move(layout))
    {
        setContentsMargins(0, 0, 0, 0);
        setSizeConstraint(QLayout::SetNoConstraint);
    }
    void addItem(QLayoutItem*) override {}
    QLayoutItem* itemAt(int) const override { return nullptr; }
    QLayoutItem* takeAt(int) override { return nullptr; }
    int count() const override { return 0; }
    QSize sizeHint() const override { return QSize(420, 340); }
    QSize minimumSize() const override { return QSize(0, 0); }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (m_layout)
            m_layout();
    }

private:
    std::function<void()> m_layout;
};

// Calls back once when a sheet goes away (ended, answered or deleted), then goes itself.
class SheetEndWatcher final : public QObject
{
public:
    SheetEndWatcher(QDialog* sheet, std::function<void()> ended) : QObject(sheet), m_ended(std::move(ended))
    {
        setObjectName(QStringLiteral("MetalSheetEndWatcher"));
        sheet->installEventFilter(this);
    }
    ~SheetEndWatcher() override { end(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            end();
            deleteLater();
        }
        return false;
    }

private:
    void end()
    {
        if (auto ended = std::exchange(m_ended, nullptr))
            ended();
    }
    std::function<void()> m_ended;
};

// Qt's rectangle inside a widget of that height, for a rectangle in the bottom-left form.
QRect qtRectIn(const QRectF& bottomLeft, int height)
{
    const QRectF flipped = ScreenGeometry::flipped(bottomLeft, height);
    return QRect(int(std::lround(flipped.x())), int(std::lround(flipped.y())), int(std::lround(flipped.width())),
                 int(std::lround(flipped.height())));
}

} // namespace

MetalWindowController::MetalWindowController(const MetalVariant& variant)
    : KavelSkinController(variant.skinName), m_variant(variant)
{
    m_autocloseTimer = new OneShotTimer(this);
    m_autocloseTimer->setObjectName(QStringLiteral("AutocloseTimer"));
    connect(m_autocloseTimer, &OneShotTimer::timeout, this, &MetalWindowController::autoclose);
}

MetalWindowController::~MetalWindowController()
{
    if (m_slide)
        m_slide->stop();
}

QImage MetalWindowController::bundleImage(const QString& name, const QString& type) const
{
    const std::shared_ptr<Bundle> own = Bundle::bundleWithPath(ownBundlePath());
    if (!own)
        return {};
    const QString path = own->pathForResource(name, type);
    return path.isEmpty() ? QImage() : PictureFile::read(path);
}

QObject* MetalWindowController::initWithData(const KavelSkinDataPtr& windowData)
{
    // A missing pattern leaves the image unset: the box then draws plain metal.
    m_defaultImage = bundleImage(m_variant.backgroundResource, QStringLiteral("jpg"));
    KavelSkinController::initWithData(windowData);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            notActive();
    });
    return this;
}

void MetalWindowController::loadWindow()
{
    auto* panel = new MetalWindow;
    m_window = panel;
    panel->setObjectName(m_variant.skinName);
    panel->resize(420, 340);
    new MetalPanelLayout(panel, [this]() { layoutBox(); });

    m_metalWindowBox = new MetalBox(this, panel);
    m_metalWindowBox->setObjectName(QStringLiteral("MetalWindowBox"));
    m_metalWindowBox->setPattern(m_defaultImage);

    m_buttonsView = new MetalButtonsImageView(bundleImage(QStringLiteral("Button"), QStringLiteral("png")),
                                              bundleImage(QStringLiteral("ButtonHighlight"), QStringLiteral("png")),
                                              m_metalWindowBox);
    connect(m_buttonsView->closeButton(), &QToolButton::clicked, panel, &MetalWindow::closeWindow);
    connect(m_buttonsView->hideButton(), &QToolButton::clicked, panel, &MetalWindow::hideWindow);

    m_titleTF = new QLabel(localized(QStringLiteral("Untitled")), m_metalWindowBox);
    m_titleTF->setObjectName(QStringLiteral("TitleField"));
    m_titleTF->setAlignment(Qt::AlignCenter);
    m_titleTF->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont titleFont = m_titleTF->font();
    titleFont.setBold(true);
    m_titleTF->setFont(titleFont);
    QPalette titlePalette = m_titleTF->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    m_titleTF->setPalette(titlePalette);

    auto makeButton = [this](const QString& text, const QString& name, const QString& tip) {
        auto* button = new QToolButton(m_metalWindowBox);
        button->setText(text);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAutoRaise(false);
        return button;
    };
    // The application's menus: a panel without a title bar has no room for a bar of its own.
    m_menuButton = makeButton(QStringLiteral("≡"), QStringLiteral("MenuButton"), localized(QStringLiteral("Menus")));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(new QMenu(m_menuButton));
    m_addButton = makeButton(QStringLiteral("+"), QStringLiteral("AddTabButton"), localized(QStringLiteral("Add a tab")));
    connect(m_addButton, &QToolButton::clicked, this, &MetalWindowController::openAddTab);
    // The info target: a click opens the dock's settings, a tab or an item dropped on it its sheet.
    m_infoButtonView = new KavelInfoButtonView(m_metalWindowBox);
    m_infoButtonView->setObjectName(QStringLiteral("InfoButtonView"));
    m_infoButton = makeButton(localized(QStringLiteral("info")), QStringLiteral("InfoButton"),
                              localized(QStringLiteral("The dock's settings; drop a tab or an item here to edit it")));
    m_infoButtonView->setInfoButton(m_infoButton);

    m_scrollTopButton = makeButton(QString(), QStringLiteral("ScrollTopButton"), QString());
    m_scrollTopButton->setIcon(QPixmap::fromImage(bundleImage(QStringLiteral("ScrollTop"), QStringLiteral("png"))));
    m_scrollTopButton->setAutoRaise(true);
    connect(m_scrollTopButton, &QToolButton::clicked, this, &MetalWindowController::scrollTop);
    m_scrollBottomButton = makeButton(QString(), QStringLiteral("ScrollBottomButton"), QString());
    m_scrollBottomButton->setIcon(
        QPixmap::fromImage(bundleImage(QStringLiteral("ScrollBottom"), QStringLiteral("png"))));
    m_scrollBottomButton->setAutoRaise(true);
    connect(m_scrollBottomButton, &QToolButton::clicked, this, &MetalWindowController::scrollBottom);

    m_matrixBox = new MetalButtonMatrixBox(this, m_metalWindowBox);
    m_matrixBox->setObjectName(QStringLiteral("ButtonMatrixBox"));
    m_buttonMatrix = new KavelTabButtonMatrix(m_matrixBox);
    m_buttonMatrix->setObjectName(QStringLiteral("TabButtonMatrix"));
    m_buttonMatrix->setCellSize(QSizeF(kColumnWidth, kCellHeight));
    m_buttonMatrix->setIntercellSpacing(QSizeF(0, kCellSpacing));
    m_buttonMatrix->setDrawsBackground(false);
    m_buttonMatrix->renewRows(0, 1);
    m_buttonMatrix->setSkinWindow(panel);
    connect(m_buttonMatrix, &KavelTabButtonMatrix::switchViews, this, &MetalWindowController::switchViews);

    auto* tabs = new TabView(m_metalWindowBox);
    tabs->setObjectName(QStringLiteral("MetalTabView"));
    tabs->setDrawsTabs(false);

    const bool showsAtLoad = m_variant.tabShowsPictureAtLoad;
    auto makeTab = [&](const QString& name) {
        auto* tab = new MetalTabImageView(this, bundleImage(name, QStringLiteral("png")),
                                          bundleImage(name + QStringLiteral("Highlight"), QStringLiteral("png")),
                                          showsAtLoad, panel);
        tab->setObjectName(name);
        tab->move(kHidden);
        return tab;
    };
    m_rightTab = makeTab(QStringLiteral("RightTab"));
    m_leftTab = makeTab(QStringLiteral("LeftTab"));
    m_topTab = makeTab(QStringLiteral("TopTab"));
    m_bottomTab = makeTab(QStringLiteral("BottomTab"));

    auto makeCorner = [&](const QString& name) {
        auto* corner = new MetalResizeImageView(this, bundleImage(QStringLiteral("Resize") + name, QStringLiteral("png")),
                                                m_metalWindowBox);
        corner->setObjectName(QStringLiteral("Resize") + name);
        corner->resize(kCornerSize);
        corner->move(kHidden);
        return corner;
    };
    m_resizeLowerRight = makeCorner(QStringLiteral("LowerRight"));
    m_resizeUpperRight = makeCorner(QStringLiteral("UpperRight"));
    m_resizeLowerLeft = makeCorner(QStringLiteral("LowerLeft"));

    setWindow(panel);
    setTabView(tabs);

    // The add-tab sheet.
    auto* sheet = new QDialog(panel);
    sheet->setObjectName(QStringLiteral("AddTabSheet"));
    auto* field = new QLineEdit(localized(QStringLiteral("Untitled")), sheet);
    field->setObjectName(QStringLiteral("TabLabelField"));
    field->setMinimumWidth(180);
    auto* form = new QFormLayout;
    form->addRow(localized(QStringLiteral("Tab Label:")), field);
    auto* buttons = new QDialogButtonBox(sheet);
    QPushButton* add = buttons->addButton(localized(QStringLiteral("Add")), QDialogButtonBox::AcceptRole);
    buttons->addButton(localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    add->setDefault(true);
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->addLayout(form);
    sheetLayout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &MetalWindowController::addNewTabFromSheet);
    connect(buttons, &QDialogButtonBox::rejected, this, &KavelSkinController::cancelAddTabWindow);
    setAddTabWindow(sheet, field);

    connect(panel, &KavelSkinWindow::resized, this, &MetalWindowController::windowResize);
    connect(panel, &KavelSkinWindow::becameKey, this, &MetalWindowController::windowDidBecomeKey);

    // A panel: no frame of the window manager's, translucent, shadowed by its own box.
    WindowService::setOpacity(panel, 0.97);
    WindowService::setLevel(panel, WindowService::levelForKey(WindowService::NormalLevelKey));
}

// ---- preferences

QVariantMap MetalWindowController::skinPreferences() const
{
    return m_windowData->getSkinPrefsData(m_variant.skinName).value_or(QVariantMap());
}

void MetalWindowController::storePreference(const QString& key, const QVariant& value)
{
    KavelSkinPrefs::setValue(*m_windowData, m_variant.skinName, key, value);
}

void MetalWindowController::setLocationPreference(const QString& location)
{
    m_location = MetalPlacement::locationFromString(location);
}

// ---- the window build

void MetalWindowController::windowDidLoad()
{
    noteLoadDate();
    m_startup = true;
    applyTooltip();
    // The frame name is kept for the document; the panel's frame comes from its own dictionary.
    applyFrameName();
    if (tabView())
        tabView()->setAcceptDrops(false);
    // The buttons take tabs, items, files and text; the info target tabs and items.
    m_buttonMatrix->setController(this);
    m_infoButtonView->setController(this);

    // The stored place first, so that the tab views are built for the panel's real layout.
    const std::optional<QVariantMap> prefs = m_windowData->getSkinPrefsData(m_variant.skinName);
    if (prefs) {
        m_location = MetalPlacement::locationFromString(prefs->value(kLocation).toString());
        // The toggle below brings the panel into the stored state.
        m_open = prefs->value(kOpenStatus).toString() != QLatin1String("YES");
    }
    checkAndSetWindowLocation();
    const bool remembered = prefs && skinPreferences().contains(kLocationDictionary);
    if (!prefs) {
        m_location = Location::Float;
        KavelSkinPrefs::modify(*m_windowData, m_variant.skinName, [](QVariantMap& created) {
            created.insert(kLocation, QStringLiteral("Float"));
            created.insert(kOpenStatus, QStringLiteral("YES"));
        });
        m_open = false;
    }
    applyTabFont();
    layoutWindow();

    buildTabs();
    if (tabView() && tabView()->numberOfTabViewItems() > 0)
        selectTabAtStoredIndex(m_windowData->getCurrentView());
    if (!remembered)
        setPanelFrame(MetalPlacement::centred(panelFrame().size(), panelScreen()));

    loadButtonMatrix();
    setScrollButtons();
    loadResize();
    // A remembered frame already holds the strip of the stored location.
    loadTabs(remembered ? m_location : Location::Float);
    toggleWindow();
    while (MetalPlacement::canScrollTowardsStart(m_firstRow))
        scrollTop();
    saveIfEdited();
    m_built = true;
}

void MetalWindowController::didCreateTab(TabViewItem* item)
{
    // The tab wears the skin's metal unless the user gave it a background of their own.
    const KavelViewDataPtr data = dataOf(item);
    if (data && MetalPlacement::takesSkinBackground(data->getColorPath(), data->getTabColor(),
                                                    !data->getTabPattern().isNull(), !m_defaultImage.isNull())) {
        data->setTabPattern(m_defaultImage);
        // A tab selected as it was added already has its view.
        if (ViewController* controller = viewControllerOf(item); controller && item->view())
            controller->setBackgroundBrush(data->getTabBrush());
    }
    if (!isStartup())
        loadButtonMatrix();
}

void MetalWindowController::refreshTab(TabViewItem* item)
{
    setToRedraw(item, true);
    loadButtonMatrix();
}

void MetalWindowController::rebuildSelectedView()
{
    TabViewItem* selected = tabView() ? tabView()->selectedTabViewItem() : nullptr;
    if (ViewController* controller = viewControllerOf(selected)) {
        selected->setView(controller->getView(tabContentRect()));
        setToRedraw(selected, false);
    }
}

void MetalWindowController::tabViewDidSelectTabViewItem(TabViewItem* item)
{
    KavelSkinController::tabViewDidSelectTabViewItem(item);
    if (m_buttonMatrix) {
        ButtonCell* shownCell = nullptr;
        for (ButtonCell* cell : m_buttonMatrix->cells()) {
            const bool shown = item && m_buttonMatrix->tabItemOf(cell) == item;
            cell->setHighlighted(shown);
            if (shown)
                shownCell = cell;
        }
        if (shownCell) {
            m_buttonMatrix->selectCell(shownCell);
            m_buttonMatrix->setHighlightedButton(shownCell);
        }
        markShownButton();
    }
    // Fitted to its view, a docked panel keeps to its edge.
    if (m_built && MetalPlacement::isDocked(m_location)) {
        if (const std::optional<QRectF> pinned =
                MetalPlacement::slideFrame(m_location, m_open, panelFrame(), panelScreen()))
            setPanelFrame(*pinned);
    }
}

void MetalWindowController::updateSkinData(const KavelSkinDataPtr&)
{
    applyTabFont();
    setAllToRedraw();
    // Shown again, the tab fits the panel to its new layout; then it is built for the panel's size.
    if (TabViewItem* selected = tabView() ? tabView()->selectedTabViewItem() : nullptr) {
        tabViewDidSelectTabViewItem(selected);
        rebuildSelectedView();
    }
}

void MetalWindowController::applyTabFont()
{
    if (!m_buttonMatrix || !m_windowData)
        return;
    // The tabs' labels are the buttons' titles.
    const std::optional<QFont> font = m_windowData->getTabViewLabelFont();
    m_buttonMatrix->setFont(font.value_or(QFont()));
    markShownButton();
}

void MetalWindowController::addTabData(const KavelViewDataPtr& tabData)
{
    const bool duplicate = tabData && getTabViewItem(tabData->getLabel());
    KavelSkinController::addTabData(tabData);
    if (duplicate)
        holdOpenWhileSheetShows();
    loadButtonMatrix();
    scrollBottom();
}

void MetalWindowController::deleteTabData(const KavelViewDataPtr& tabData)
{
    KavelSkinController::deleteTabData(tabData);
    loadButtonMatrix();
}

void MetalWindowController::updateTabOrder(const KavelViewDataPtr& tabData, qint32 index)
{
    KavelSkinController::updateTabOrder(tabData, index);
    loadButtonMatrix();
}

// ---- sheets

void MetalWindowController::holdOpenWhileSheetShows()
{
    QDialog* sheet = window() ? Sheet::attachedSheet(window()) : nullptr;
    if (!sheet)
        return;
    if (!sheet->isVisible() || sheet->findChild<QObject*>(QStringLiteral("MetalSheetEndWatcher"), Qt::FindDirectChildrenOnly))
        return;
    setPanelOpen(true);
    QPointer<MetalWindowController> self(this);
    // However the sheet ends (OK, Cancel, its own end handler), the panel is free again.
    new SheetEndWatcher(sheet, [self]() {
        if (self)
            self->setPanelOpen(false);
    });
}

void MetalWindowController::openTabDataPref(const KavelViewDataPtr& tabData)
{
    stopAutocloseTimer();
    KavelSkinController::openTabDataPref(tabData);
    holdOpenWhileSheetShows();
}

void MetalWindowController::openItemDataPref(const KavelItemDataPtr& itemData)
{
    stopAutocloseTimer();
    KavelSkinController::openItemDataPref(itemData);
    holdOpenWhileSheetShows();
}

void MetalWindowController::openSkinDataPref(QObject* sender)
{
    stopAutocloseTimer();
    KavelSkinController::openSkinDataPref(sender);
    holdOpenWhileSheetShows();
}

void MetalWindowController::openAddTab()
{
    openAddTabWindow();
    holdOpenWhileSheetShows();
}

void MetalWindowController::addNewTabFromSheet()
{
    const int before = tabView() ? tabView()->numberOfTabViewItems() : 0;
    addNewTab();
    if (tabView() && tabView()->numberOfTabViewItems() != before) {
        loadButtonMatrix();
        scrollBottom();
    }
}

void MetalWindowController::setPanelOpen(bool open)
{
    m_panelOpen = open;
}

// ---- geometry

QRectF MetalWindowController::panelFrame() const
{
    return window() ? ScreenGeometry::frame(window()) : QRectF();
}

MetalPlacement::Screen MetalWindowController::panelScreen() const
{
    const QScreen* screen = window() && window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
    MetalPlacement::Screen result;
    result.frame = ScreenGeometry::screenFrame(screen);
    const QRectF visible = ScreenGeometry::screenVisibleFrame(screen);
    // The band the desktop's top bars keep is the menu bar's.
    result.menuBar = qMax<qreal>(0, (result.frame.y() + result.frame.height()) - (visible.y() + visible.height()));
    return result;
}

void MetalWindowController::finishSlide()
{
    if (m_slide && m_slide->state() == QAbstractAnimation::Running) {
        m_slide->setCurrentTime(m_slide->duration());
        m_slide->stop();
    }
}

void MetalWindowController::setPanelFrame(const QRectF& frame, bool animate)
{
    QWidget* panel = window();
    if (!panel)
        return;
    finishSlide();
    if (!animate || !panel->isVisible()) {
        ScreenGeometry::setFrame(panel, frame);
        return;
    }
    const QRect before = panel->geometry();
    ScreenGeometry::setFrame(panel, frame);
    const QRect after = panel->geometry();
    panel->setGeometry(before);
    if (!m_slide) {
        m_slide = new QPropertyAnimation(panel, "geometry", this);
        m_slide->setObjectName(QStringLiteral("SlideAnimation"));
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
    }
    m_slide->setDuration(kSlideMilliseconds);
    m_slide->setStartValue(before);
    m_slide->setEndValue(after);
    m_slide->start();
}

QSizeF MetalWindowController::resizeIncrement() const
{
    QSizeF increment(1, 1);
    TabViewItem* selected = tabView() ? tabView()->selectedTabViewItem() : nullptr;
    if (ViewController* controller = viewControllerOf(selected)) {
        const QSizeF preferred = controller->getPreferredResizeIncrement();
        if (std::isfinite(preferred.width()) && preferred.width() >= 1)
            increment.setWidth(preferred.width());
        if (std::isfinite(preferred.height()) && preferred.height() >= 1)
            increment.setHeight(preferred.height());
    }
    return increment;
}

MetalTabImageView* MetalWindowController::edgeTab(Tab tab) const
{
    switch (tab) {
    case Tab::RightTab:
        return m_rightTab;
    case Tab::LeftTab:
        return m_leftTab;
    case Tab::TopTab:
        return m_topTab;
    case Tab::BottomTab:
        return m_bottomTab;
    case Tab::None:
        break;
    }
    return nullptr;
}

MetalResizeImageView* MetalWindowController::resizeView(Corner corner) const
{
    switch (corner) {
    case Corner::LowerRight:
        return m_resizeLowerRight;
    case Corner::UpperRight:
        return m_resizeUpperRight;
    case Corner::LowerLeft:
        return m_resizeLowerLeft;
    }
    return nullptr;
}

// ---- layout

void MetalWindowController::layoutBox()
{
    if (!m_window || !m_metalWindowBox || m_layingOut)
        return;
    m_layingOut = true;
    layoutStrip();
    const int bw = m_metalWindowBox->width();
    const int bh = m_metalWindowBox->height();
    // The application's menu bar, where the window carries one, lies over the top of the box.
    int inset = 0;
    if (const QMenuBar* bar = m_window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly); bar && !bar->isHidden())
        inset = qMax(0, bar->geometry().bottom() + 1 - m_metalWindowBox->y());
    const int kTopBar = ::kTopBar + inset;
    if (m_buttonsView)
        m_buttonsView->setGeometry(kMargin, 6 + inset, 40, 18);
    const int rightButtons = 24 + 40 + 4 + 24;
    if (m_menuButton)
        m_menuButton->setGeometry(bw - rightButtons - 28, 5 + inset, 24, 20);
    if (m_addButton)
        m_addButton->setGeometry(bw - rightButtons, 5 + inset, 24, 20);
    if (m_infoButtonView)
        m_infoButtonView->setGeometry(bw - rightButtons + 28, 5 + inset, 40, 20);
    if (m_titleTF)
        m_titleTF->setGeometry(56, 5 + inset, qMax(0, bw - rightButtons - 28 - 56 - 4), 20);

    const int columnBottom = bh - kBottomBand;
    m_scrollTopButton->setGeometry(kMargin, kTopBar, kColumnWidth, kScrollButtonHeight);
    m_scrollBottomButton->setGeometry(kMargin, qMax(kTopBar + kScrollButtonHeight, columnBottom - kScrollButtonHeight),
                                      kColumnWidth, kScrollButtonHeight);
    // Whole rows between the scroll buttons, the box centred in the space.
    const int spaceTop = m_scrollTopButton->geometry().bottom() + 1;
    const int available = m_scrollBottomButton->y() - spaceTop;
    m_visibleRows = MetalPlacement::rowsThatFit(available, kRow);
    const int boxHeight = m_visibleRows * kRow;
    m_matrixBox->setGeometry(kMargin, spaceTop + (available - boxHeight) / 2, kColumnWidth, boxHeight);
    placeMatrix();
    setScrollButtons();

    if (tabView()) {
        const int x = kMargin + kColumnWidth + kMargin;
        tabView()->setGeometry(x, kTopBar, qMax(0, bw - x - kMargin), qMax(0, bh - kTopBar - kBottomBand));
    }
    loadResize();
    m_layingOut = false;
}

void MetalWindowController::layoutStrip()
{
    const QSize size = m_window->size();
    QSizeF tabSize(20, 72);
    const Location location = m_location == Location::Unset ? Location::Float : m_location;
    const std::optional<Tab> shown = [&]() -> std::optional<Tab> {
        const auto probe = MetalPlacement::tabLayout(location, location, QRectF(QPointF(0, 0), QSizeF(size)), tabSize);
        return probe ? std::optional<Tab>(probe->tab) : std::nullopt;
    }();
    if (shown && (*shown == Tab::TopTab || *shown == Tab::BottomTab))
        tabSize = QSizeF(72, 20);
    const auto layout = MetalPlacement::tabLayout(location, location, QRectF(QPointF(0, 0), QSizeF(size)), tabSize);
    if (!layout)
        return;
    m_metalWindowBox->setGeometry(qtRectIn(layout->content, size.height()));
    for (Tab tab : {Tab::RightTab, Tab::LeftTab, Tab::TopTab, Tab::BottomTab}) {
        MetalTabImageView* view = edgeTab(tab);
        if (!view)
            continue;
        if (tab == layout->tab) {
            view->setGeometry(qtRectIn(QRectF(layout->tabOrigin, tabSize), size.height()));
            view->raise();
        } else {
            view->setGeometry(QRect(kHidden, tabSize.toSize()));
        }
    }
}

void MetalWindowController::loadResize()
{
    if (!m_metalWindowBox)
        return;
    const std::optional<Corner> shown =
        MetalPlacement::resizeCorner(m_location == Location::Unset ? Location::Float : m_location);
    if (!shown)
        return;
    const int bw = m_metalWindowBox->width();
    const int bh = m_metalWindowBox->height();
    for (Corner corner : {Corner::LowerRight, Corner::UpperRight, Corner::LowerLeft}) {
        MetalResizeImageView* view = resizeView(corner);
        if (!view)
            continue;
        if (corner != *shown) {
            view->move(kHidden);
            continue;
        }
        const int x = corner == Corner::LowerLeft ? 3 : bw - kCornerSize.width() - 3;
        const int y = corner == Corner::UpperRight ? 3 : bh - kCornerSize.height() - 3;
        view->move(x, y);
        view->raise();
    }
}

void MetalWindowController::loadTabs(Location previous)
{
    if (!m_window)
        return;
    finishSlide();
    const QSizeF tabSize = (m_location == Location::Top || m_location == Location::Bottom) ? QSizeF(72, 20)
                                                                                           : QSizeF(20, 72);
    const auto layout = MetalPlacement::tabLayout(previous, m_location, panelFrame(), tabSize);
    if (!layout)
        return;
    setPanelFrame(layout->frame);
    storePreference(kLocation, MetalPlacement::toString(m_location));
    layoutBox();
}

// ---- sliding and autoclose

void MetalWindowController::toggleWindow()
{
    if (m_panelOpen) {
        stopAutocloseTimer();
        return;
    }
    finishSlide();
    if (m_location == Location::Float) {
        m_open = true;
        WindowService::setLevel(window(), WindowService::levelForKey(WindowService::NormalLevelKey));
        storePreference(kOpenStatus, QStringLiteral("YES"));
    } else if (MetalPlacement::isDocked(m_location)) {
        const bool opening = !m_open;
        const std::optional<QRectF> target = MetalPlacement::slideFrame(m_location, opening, panelFrame(), panelScreen());
        // Shut, the strip floats above other windows; open, the panel is an ordinary window.
        WindowService::setLevel(window(), WindowService::levelForKey(opening ? WindowService::NormalLevelKey
                                                                             : WindowService::FloatingLevelKey));
        if (target)
            setPanelFrame(*target, true);
        m_open = opening;
        storePreference(kOpenStatus, opening ? QStringLiteral("YES") : QStringLiteral("NO"));
    }
    stopAutocloseTimer();
}

void MetalWindowController::autoclose()
{
    if (m_open)
        toggleWindow();
    stopAutocloseTimer();
}

void MetalWindowController::setAutocloseTimer()
{
    stopAutocloseTimer();
    if (m_location != Location::Float)
        m_autocloseTimer->start(MetalPlacement::kAutocloseMilliseconds);
}

void MetalWindowController::stopAutocloseTimer()
{
    m_autocloseTimer->stop();
}

bool MetalWindowController::isAutocloseScheduled() const
{
    return m_autocloseTimer->isActive();
}

void MetalWindowController::notActive()
{
    setAutocloseTimer();
}

void MetalWindowController::windowDidBecomeKey()
{
    QWidget* panel = window();
    if (!panel)
        return;
    const QRectF frame = panelFrame();
    bool onAScreen = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
        MetalPlacement::Screen each{ScreenGeometry::screenFrame(screen), 0};
        if (!MetalPlacement::isOffScreen(frame, each))
            onAScreen = true;
    }
    if (!onAScreen)
        checkAndSetWindowLocation();
    setFileName();
    stopAutocloseTimer();
    if (m_startupActivation) {
        m_startupActivation = false;
        m_startup = false;
        panel->update();
    }
}

// ---- moving and frame memory

void MetalWindowController::updateWindowLocation()
{
    finishSlide();
    const QRectF frame = panelFrame();
    m_endMovePoint = frame.topLeft();
    if (!m_open)
        return;
    const MetalPlacement::Snap snapped = MetalPlacement::snap(frame, panelScreen(), m_location);
    if (MetalPlacement::isDocked(snapped.location))
        setPanelFrame(QRectF(snapped.origin, frame.size()));
    const Location old = m_location;
    m_location = snapped.location;
    storePreference(kLocation, MetalPlacement::toString(m_location));
    if (old != m_location) {
        loadTabs(old);
        loadResize();
        if (window())
            window()->update();
    }
    needToSave();
    rememberWindowLocation();
    stopAutocloseTimer();
}

void MetalWindowController::rememberWindowLocation()
{
    storePreference(kLocationDictionary, MetalPlacement::rememberedFrame(panelFrame()));
}

void MetalWindowController::checkAndSetWindowLocation()
{
    QWidget* panel = window();
    if (!panel)
        return;
    const QVariantMap prefs = skinPreferences();
    // None yet: the window build centres a new panel.
    if (!prefs.contains(kLocationDictionary))
        return;
    QList<MetalPlacement::Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        MetalPlacement::Screen each;
        each.frame = ScreenGeometry::screenFrame(screen);
        const QRectF visible = ScreenGeometry::screenVisibleFrame(screen);
        each.menuBar = qMax<qreal>(0, (each.frame.y() + each.frame.height()) - (visible.y() + visible.height()));
        screens << each;
    }
    const std::optional<QRectF> stored = MetalPlacement::storedFrame(prefs.value(kLocationDictionary).toMap());
    const int index = stored ? MetalPlacement::screenForFrame(*stored, screens) : -1;
    if (stored && index >= 0 && !MetalPlacement::isOffScreen(*stored, screens.at(index))) {
        setPanelFrame(*stored);
        return;
    }
    // Incomplete, or off every screen (a monitor unplugged): centred on the nearest screen.
    const MetalPlacement::Screen target = index >= 0 ? screens.at(index) : panelScreen();
    const QSizeF size = stored ? stored->size()
                               : QSizeF(qMax(panelFrame().width(), MetalPlacement::kMinimumSize),
                                        qMax(panelFrame().height(), MetalPlacement::kMinimumSize));
    setPanelFrame(MetalPlacement::centred(size, target));
    rememberWindowLocation();
    // The centred frame has no strip: it floats.
    m_location = Location::Float;
    storePreference(kLocation, MetalPlacement::toString(m_location));
    loadResize();
    loadTabs(Location::Float);
    needToSave();
}

void MetalWindowController::windowResize()
{
    layoutBox();
    setAllToRedraw();
    rebuildSelectedView();
    needToSave();
    rememberWindowLocation();
    stopAutocloseTimer();
}

// ---- tab buttons

void MetalWindowController::loadButtonMatrix()
{
    if (!m_buttonMatrix || !tabView())
        return;
    // The button selected before stays selected when its tab is still there (by its title).
    const ButtonCell* selected = m_buttonMatrix->selectedCell();
    const QString remembered = selected && !selected->isTransparent() ? selected->title() : QString();
    const QList<TabViewItem*> items = tabView()->tabViewItems();
    TabViewItem* toSelect = nullptr;
    for (TabViewItem* item : items) {
        if (!remembered.isEmpty() && item->label() == remembered) {
            toSelect = item;
            break;
        }
    }
    if (!toSelect)
        toSelect = tabView()->selectedTabViewItem();
    m_buttonMatrix->loadTabItems(items, 0, toSelect);
    // Convex buttons that darken when highlighted: the shown tab's button stands out.
    for (ButtonCell* cell : m_buttonMatrix->cells()) {
        cell->setBordered(true);
        cell->setBezelStyle(1);
        cell->setGradientType(4);
    }
    markShownButton();
    placeMatrix();
    setScrollButtons();
    m_buttonMatrix->update();
}

void MetalWindowController::markShownButton()
{
    // The shown tab's button is titled in bold: the highlight alone also follows a hovering drag.
    const ButtonCell* shown = m_buttonMatrix->selectedCell();
    QFont bold = m_buttonMatrix->font();
    bold.setBold(true);
    for (ButtonCell* cell : m_buttonMatrix->cells())
        cell->setFont(cell == shown ? std::optional<QFont>(bold) : std::nullopt);
    m_buttonMatrix->update();
}

void MetalWindowController::placeMatrix()
{
    if (!m_buttonMatrix || !m_matrixBox)
        return;
    const int rows = m_buttonMatrix->numberOfRows();
    m_firstRow = MetalPlacement::clampedFirstRow(m_firstRow, m_visibleRows, rows);
    const QSize cells = m_buttonMatrix->cellsSize();
    m_buttonMatrix->setGeometry(0, -m_firstRow * kRow, m_matrixBox->width(), qMax(cells.height(), 0));
}

void MetalWindowController::setScrollButtons()
{
    if (!m_buttonMatrix)
        return;
    const int rows = m_buttonMatrix->numberOfRows();
    if (m_scrollBottomButton)
        m_scrollBottomButton->setEnabled(MetalPlacement::canScrollTowardsEnd(m_firstRow, m_visibleRows, rows));
    if (m_scrollTopButton)
        m_scrollTopButton->setEnabled(MetalPlacement::canScrollTowardsStart(m_firstRow));
}

void MetalWindowController::scrollTop()
{
    if (!MetalPlacement::canScrollTowardsStart(m_firstRow))
        return;
    --m_firstRow;
    placeMatrix();
    setScrollButtons();
}

void MetalWindowController::scrollBottom()
{
    if (!m_buttonMatrix || !MetalPlacement::canScrollTowardsEnd(m_firstRow, m_visibleRows, m_buttonMatrix->numberOfRows()))
        return;
    ++m_firstRow;
    placeMatrix();
    setScrollButtons();
}

void MetalWindowController::switchViews(ButtonCell* cell)
{
    if (!cell || cell->isTransparent() || !tabView())
        return;
    TabViewItem* item = m_buttonMatrix->tabItemOf(cell);
    if (!item)
        return;
    if (needToRedraw(item)) {
        if (ViewController* controller = viewControllerOf(item)) {
            item->setView(controller->getView(tabContentRect()));
            setToRedraw(item, false);
        }
    }
    for (ButtonCell* each : m_buttonMatrix->cells())
        each->setHighlighted(each == cell);
    m_buttonMatrix->setHighlightedButton(cell);
    tabView()->selectTabViewItem(item);
}

void MetalWindowController::setDocument(DocumentBase* document)
{
    if (DocumentBase* previous = this->document())
        disconnect(previous, &DocumentBase::fileNameChanged, this, &MetalWindowController::setFileName);
    KavelSkinController::setDocument(document);
    // The panel's own title follows a Save As at once, not at the next activation.
    if (document)
        connect(document, &DocumentBase::fileNameChanged, this, &MetalWindowController::setFileName,
                Qt::UniqueConnection);
    setFileName();
}

void MetalWindowController::setFileName()
{
    if (!m_titleTF)
        return;
    const QString path = document() ? document()->fileName() : QString();
    const QString name = QFileInfo(path).fileName();
    const qsizetype end = name.indexOf(QLatin1String(".kldock"));
    if (end < 0) {
        m_titleTF->setText(localized(QStringLiteral("Untitled")));
        return;
    }
    const QString title = name.left(end);
    if (title != m_titleTF->text())
        m_titleTF->setText(title);
}

// ---- sheets of the metal skins

std::unique_ptr<KavelItemPrefsController> MetalWindowController::makeItemPrefsController(QObject* viewController,
                                                                                        const KavelViewDataPtr& viewData)
{
    return std::make_unique<NocturneItemPrefsController>(this, viewController, viewData,
                                                         m_variant.skinName + QStringLiteral("ItemPrefs"));
}

std::unique_ptr<KavelTabPrefsController> MetalWindowController::makeTabPrefsController(QObject* viewController)
{
    return std::make_unique<NocturneTabPrefsController>(this, viewController,
                                                        m_variant.skinName + QStringLiteral("ViewPrefs"));
}

std::unique_ptr<KavelSkinPrefsController> MetalWindowController::makeSkinPrefsController()
{
    return std::make_unique<NocturnePrefsController>(this, m_variant.skinPrefsInterface);
}
