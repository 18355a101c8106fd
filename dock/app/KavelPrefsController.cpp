/*
 * Builds the preferences window and keeps its panes in step with the stored user defaults. A
 * column of exclusive buttons drives a stacked widget: a click runs the matching load method,
 * which refreshes the pane where needed and has showPane bring it to the front. The autosave
 * checkbox, slider and text field write the same two defaults, mirror the result in each other and
 * then post a notification. The skin pane moves bundles between two library folders, has the skin
 * manager load again and refills its list. buildPanel must run first, since the other methods use
 * its widgets without a null check.
 */
#include "KavelPrefsController.h"

#include "CNumberFormat.h"
#include "ControlState.h"
#include "DocumentPanels.h"
#include "KLSkinManager.h"
#include "KavelController.h"
#include "KavelPanels.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kDefaultContactPage = QStringLiteral("https://www.desksuite.org/ContactUs.html");
const QString kDefaultProductPage = QStringLiteral("https://www.desksuite.org/KavelDock.html");

QString minutesText(double minutes)
{
    return CNumberFormat::g(minutes);
}

// The button is made without a parent; the column layout in buildPanel gives it one, so it is
// deleted with the panel.
QToolButton* paneButton(const QString& title, const QString& name)
{
    auto* button = new QToolButton;
    button->setText(title);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(30);
    return button;
}

// The text wraps to the width of the pane and can be selected with the mouse for copying. The
// layout that takes the label gives it its parent.
QLabel* wrappingLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

KavelPrefsController::KavelPrefsController(KavelController& controller, QObject* parent)
    : QObject(parent), m_controller(controller)
{
    // Registered before anything can ask for them: reportABug and downloadNewVersion read the two
    // keys back and do not use the constants directly.
    UserDefaults::standard().registerDefaults(
        {{kContactPage, kDefaultContactPage}, {kProductPage, kDefaultProductPage}});
    buildPanel();
}

KavelPrefsController::~KavelPrefsController()
{
    // The panel is a top-level window without a parent, so Qt would not delete it along with this
    // object. If it is already gone, the QPointer is null and the delete does nothing.
    delete m_panel.data();
}

QWidget* KavelPrefsController::panel() const
{
    return m_panel;
}

QWidget* KavelPrefsController::currentPane() const
{
    return m_prefsView->currentWidget();
}

QAbstractButton* KavelPrefsController::customLabelButton() const
{
    // Id 4 is the last entry of the panes array in buildPanel.
    return m_buttonMatrix->button(4);
}

// Runs once, from the constructor. Widgets are made without a parent and get one when a layout or
// the stack takes them, so they go with the panel. The button group is no widget and belongs to
// this object instead.
void KavelPrefsController::buildPanel()
{
    auto* panel = new QWidget(nullptr, Qt::Window);
    panel->setObjectName(QStringLiteral("PreferencesPanel"));
    panel->setWindowTitle(tr("KavelDock Preferences"));
    m_panel = panel;

    // The column of pane buttons.
    m_listView = new QWidget;
    auto* list = new QVBoxLayout(m_listView);
    list->setContentsMargins(4, 4, 4, 4);
    m_buttonMatrix = new QButtonGroup(this);
    m_buttonMatrix->setExclusive(true);
    // The position in this array is the button's id. The loop bound, the switch below, the
    // button(n) calls in the load methods and customLabelButton all rely on it, so a new or moved
    // entry means renumbering them together.
    const struct
    {
        QString title;
        const char* name;
    } panes[] = {{tr("About"), "InfoButton"},
                 {tr("Web"), "BugButton"},
                 {tr("Autosave"), "AutosaveButton"},
                 {tr("Skins"), "SkinButton"},
                 {tr("Custom"), "CustomButton"}};
    for (int id = 0; id < 5; ++id) {
        QToolButton* button = paneButton(panes[id].title, QString::fromLatin1(panes[id].name));
        m_buttonMatrix->addButton(button, id);
        list->addWidget(button);
    }
    list->addStretch(1);
    // The custom button stays hidden until setCustomView is given a view.
    m_buttonMatrix->button(4)->hide();
    // idClicked follows a click, not setChecked, so showPane can check a button without starting
    // its load method a second time.
    connect(m_buttonMatrix, &QButtonGroup::idClicked, this, [this](int id) {
        switch (id) {
        case 0: loadInfo(); break;
        case 1: loadBugs(); break;
        case 2: loadAutosave(); break;
        case 3: loadSkinManager(); break;
        default: loadCustom(); break;
        }
    });

    // Information.
    m_infoView = new QWidget;
    m_infoView->setObjectName(QStringLiteral("InfoView"));
    {
        auto* layout = new QVBoxLayout(m_infoView);
        auto* title = new QLabel(tr("KavelDock"));
        QFont big = title->font();
        big.setPointSizeF(big.pointSizeF() * 1.6);
        big.setBold(true);
        title->setFont(big);
        layout->addWidget(title);
        layout->addWidget(wrappingLabel(tr("A dock for your files, folders, applications, web links and e-mail "
                                           "addresses. Each dock is a document of tabs, drawn by a skin of your "
                                           "choice.")));
        layout->addWidget(wrappingLabel(tr("Add skins in the Skins pane, and links from other programs with the "
                                           "add-link entry.")));
        layout->addStretch(1);
    }

    // The maker's web pages.
    m_bugView = new QWidget;
    m_bugView->setObjectName(QStringLiteral("BugView"));
    {
        auto* layout = new QVBoxLayout(m_bugView);
        layout->addWidget(wrappingLabel(tr("Found a fault, or missing something? Tell us, or fetch the newest "
                                           "version of KavelDock.")));
        auto* report = new QPushButton(tr("Report a Bug…"));
        report->setObjectName(QStringLiteral("ReportBug"));
        auto* download = new QPushButton(tr("Download New Version…"));
        download->setObjectName(QStringLiteral("DownloadNewVersion"));
        connect(report, &QPushButton::clicked, this, &KavelPrefsController::reportABug);
        connect(download, &QPushButton::clicked, this, &KavelPrefsController::downloadNewVersion);
        auto* row = new QHBoxLayout;
        row->addWidget(report);
        row->addWidget(download);
        row->addStretch(1);
        layout->addLayout(row);
        layout->addStretch(1);
    }

    // Autosave.
    m_autosaveView = new QWidget;
    m_autosaveView->setObjectName(QStringLiteral("AutosaveView"));
    {
        m_autosaveCheckbox = new QCheckBox(tr("Save docks automatically"));
        m_autosaveCheckbox->setObjectName(QStringLiteral("AutosaveCheckbox"));
        m_timeCheckSlider = new QSlider(Qt::Horizontal);
        m_timeCheckSlider->setObjectName(QStringLiteral("TimeCheckSlider"));
        // Whole minutes from 1 to 120; the last tick, 121, is "off".
        m_timeCheckSlider->setRange(1, kOff);
        m_timeCheckSlider->setSingleStep(1);
        m_timeCheckSlider->setPageStep(10);
        m_timeCheckSlider->setTickPosition(QSlider::TicksBelow);
        m_timeCheckSlider->setTickInterval(10);
        m_timeCheckSlider->setMinimumWidth(240);
        m_timeCheckTextField = new QLineEdit;
        m_timeCheckTextField->setObjectName(QStringLiteral("TimeCheckField"));
        m_timeCheckTextField->setMaximumWidth(70);
        auto* every = new QLabel(tr("Save every"));
        auto* minutes = new QLabel(tr("minutes"));
        auto* ends = new QHBoxLayout;
        ends->addWidget(new QLabel(tr("1 min")));
        ends->addStretch(1);
        ends->addWidget(new QLabel(tr("off")));

        auto* grid = new QGridLayout;
        grid->addWidget(every, 0, 0);
        grid->addWidget(m_timeCheckTextField, 0, 1);
        grid->addWidget(minutes, 0, 2);
        grid->setColumnStretch(3, 1);

        auto* layout = new QVBoxLayout(m_autosaveView);
        layout->addWidget(m_autosaveCheckbox);
        layout->addSpacing(8);
        layout->addLayout(grid);
        layout->addWidget(m_timeCheckSlider);
        layout->addLayout(ends);
        layout->addWidget(wrappingLabel(tr("Docks with changes are saved at this interval. A dock that was never "
                                           "saved asks for a file name first.")));
        layout->addStretch(1);

        // clicked, unlike toggled, is not sent when code calls setChecked, so showing a stored
        // state does not write the defaults again.
        connect(m_autosaveCheckbox, &QCheckBox::clicked, this, &KavelPrefsController::setSaveCheckbox);
        // Moves by the person only (keys, wheel, dragging); setting the slider from code is silent.
        connect(m_timeCheckSlider, &QSlider::actionTriggered, this, &KavelPrefsController::setAutoTimer);
        // editingFinished comes on Return and also when the field loses the focus, so a value is
        // taken over when the person merely tabs away. closePreferences has to block this signal
        // for that reason.
        connect(m_timeCheckTextField, &QLineEdit::editingFinished, this, &KavelPrefsController::setSaveTextField);
    }

    // Skins.
    m_skinView = new QWidget;
    m_skinView->setObjectName(QStringLiteral("SkinView"));
    {
        m_skinTable = new QListWidget;
        m_skinTable->setObjectName(QStringLiteral("SkinManagementTable"));
        m_skinTable->setSelectionMode(QAbstractItemView::SingleSelection);
        auto* add = new QPushButton(tr("Add Skin…"));
        add->setObjectName(QStringLiteral("AddSkin"));
        m_skinDeleteButton = new QPushButton(tr("Remove Skin"));
        m_skinDeleteButton->setObjectName(QStringLiteral("DeleteSkin"));
        // No row is chosen yet; from here on selectSkinToDelete decides whether the button can be
        // used.
        m_skinDeleteButton->setEnabled(false);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(add);
        buttons->addWidget(m_skinDeleteButton);
        buttons->addStretch(1);
        auto* layout = new QVBoxLayout(m_skinView);
        layout->addWidget(wrappingLabel(tr("Skins you put in ~/Library/KavelDock/Skins can be added here. Removing "
                                           "a skin moves it back there; built-in skins stay.")));
        layout->addWidget(m_skinTable, 1);
        layout->addLayout(buttons);
        connect(m_skinTable, &QListWidget::itemSelectionChanged, this, &KavelPrefsController::selectSkinToDelete);
        connect(add, &QPushButton::clicked, this, &KavelPrefsController::addSkin);
        connect(m_skinDeleteButton, &QPushButton::clicked, this, &KavelPrefsController::deleteSkin);
    }

    m_prefsView = new QStackedWidget;
    m_prefsView->setObjectName(QStringLiteral("PrefsView"));
    // showPane picks panes by widget and not by index, so this order matters only for the first
    // one added, which the stack shows until another is chosen.
    for (QWidget* pane : {m_infoView, m_bugView, m_autosaveView, m_skinView})
        m_prefsView->addWidget(pane);
    auto* box = new QGroupBox;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_prefsView);

    auto* layout = new QHBoxLayout(panel);
    layout->addWidget(m_listView);
    layout->addWidget(box, 1);
    panel->setMinimumSize(560, 340);
    // A plain QWidget does not close on Escape as a QDialog does, so the key is bound here, with a
    // context that covers the whole window wherever the focus is.
    auto* escape = new QShortcut(QKeySequence::Cancel, panel);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &KavelPrefsController::closePreferences);
    // Comes last because it needs the table and the delete button made above. It also calls the
    // controller's skin manager, so the controller must be able to supply one by the time this
    // object is constructed.
    reloadSkinTable();
}

// Brings a pane to the front and checks its button, which unchecks the others through the
// exclusive group. A pane not yet in the stack, as the custom view is at its first showing, is
// added; the stack becomes its parent, and it is then deleted with the panel.
void KavelPrefsController::showPane(QWidget* pane, QAbstractButton* button)
{
    if (m_prefsView->indexOf(pane) < 0)
        m_prefsView->addWidget(pane);
    m_prefsView->setCurrentWidget(pane);
    if (button)
        button->setChecked(true);
}

void KavelPrefsController::loadPreferences()
{
    // Every pane button off, then the information pane.
    m_buttonMatrix->setExclusive(false);
    for (QAbstractButton* button : m_buttonMatrix->buttons())
        button->setChecked(false);
    m_buttonMatrix->setExclusive(true);
    loadInfo();
    openPreferences();
}

// Centres the panel only while it is hidden; an open one keeps its place and just comes to the
// front.
void KavelPrefsController::openPreferences()
{
    QWidget* panel = m_panel;
    // The size has to be settled first, because the position is worked out from it. With a free
    // area of 1920 by 1040 at the origin and a panel of 560 by 340, the centres are (959, 519) and
    // (279, 169), so the panel moves to (680, 350).
    panel->adjustSize();
    if (!panel->isVisible()) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            panel->move(screen->availableGeometry().center() - panel->rect().center());
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void KavelPrefsController::loadInfo()
{
    showPane(m_infoView, m_buttonMatrix->button(0));
}

void KavelPrefsController::loadBugs()
{
    showPane(m_bugView, m_buttonMatrix->button(1));
}

void KavelPrefsController::loadSkinManager()
{
    // Read again at each showing, so that skins the manager has gained or lost in the meantime are
    // reflected.
    reloadSkinTable();
    showPane(m_skinView, m_buttonMatrix->button(3));
}

void KavelPrefsController::loadCustom()
{
    // A view that was never set, was set to null or has since been deleted reads as null through
    // the QPointer, and the current pane then stays.
    if (m_currentCustomView)
        showPane(m_currentCustomView, m_buttonMatrix->button(4));
}

// Only remembers the view and updates the button; loadCustom puts the view into the stack when it
// is first shown, and until then its parent is unchanged. A null view hides the button again.
void KavelPrefsController::setCustomView(QWidget* view, const QString& label)
{
    m_currentCustomView = view;
    QAbstractButton* button = m_buttonMatrix->button(4);
    button->setText(label);
    button->setVisible(view != nullptr);
}

// Sets the three controls from the defaults at each showing, so a change made to the keys
// elsewhere is picked up. It writes no defaults and posts nothing.
void KavelPrefsController::loadAutosave()
{
    UserDefaults& defaults = UserDefaults::standard();
    const QSignalBlocker blockSlider(m_timeCheckSlider);
    if (defaults.boolForKey(kAutoSave)) {
        const double minutes = defaults.floatForKey(kSaveTimeCheck);
        ControlState::setState(m_autosaveCheckbox, 1);
        m_timeCheckTextField->setText(minutesText(minutes));
        m_timeCheckTextField->setEnabled(true);
        // The slider knows whole minutes only: a stored 2.5 puts it on 3, while the field gets its
        // text from the unrounded number.
        m_timeCheckSlider->setValue(int(std::lround(minutes)));
        m_timeCheckSlider->setEnabled(true);
        // setAutoTimer and setSaveTextField consult this flag, not the defaults, to tell whether a
        // change sets an interval or leaves autosave off. It must therefore change together with
        // the kAutoSave default.
        m_autosaveOn = true;
    } else {
        ControlState::setState(m_autosaveCheckbox, 0);
        m_timeCheckTextField->setText(tr("off"));
        m_timeCheckTextField->setEnabled(false);
        m_timeCheckSlider->setValue(kOff);
        m_timeCheckSlider->setEnabled(false);
        m_autosaveOn = false;
    }
    showPane(m_autosaveView, m_buttonMatrix->button(2));
}

// The notification is posted with a name and no value, so the new state must already be in the
// defaults when this is called.
void KavelPrefsController::post()
{
    NotificationCenter::defaultCenter().postNotification(kToggleAutosave);
}

// Puts the controls, the flag and both defaults into the off state together. It does not announce
// the change; the caller has to call post() afterwards.
void KavelPrefsController::switchOff(bool setSlider)
{
    const QSignalBlocker blockSlider(m_timeCheckSlider);
    m_timeCheckTextField->setText(tr("off"));
    m_timeCheckTextField->setEnabled(false);
    if (setSlider)
        m_timeCheckSlider->setValue(kOff);
    m_timeCheckSlider->setEnabled(false);
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setBool(kAutoSave, false);
    // The interval is overwritten with 0, so the previous one is forgotten and setSaveCheckbox
    // starts from 10 when autosave is switched on again.
    defaults.setFloat(kSaveTimeCheck, 0.0f);
    ControlState::setState(m_autosaveCheckbox, 0);
    m_autosaveOn = false;
}

// The box has already changed when clicked arrives, so its state is the one the person wants.
// Switching on starts at 10 minutes, whatever interval was in force before.
void KavelPrefsController::setSaveCheckbox()
{
    UserDefaults& defaults = UserDefaults::standard();
    if (ControlState::state(m_autosaveCheckbox) == 1) {
        const QSignalBlocker blockSlider(m_timeCheckSlider);
        m_timeCheckTextField->setEnabled(true);
        m_timeCheckSlider->setEnabled(true);
        m_timeCheckTextField->setText(QStringLiteral("10"));
        m_timeCheckSlider->setValue(10);
        defaults.setBool(kAutoSave, true);
        defaults.setFloat(kSaveTimeCheck, 10.0f);
        m_autosaveOn = true;
    } else {
        switchOff(true);
    }
    post();
}

// Turns a slider move into a stored interval. A page step from 30 gives 40, which goes into the
// field and the defaults; a page step from 115 stops at the end of the range, 121, which equals
// kOff and switches autosave off.
void KavelPrefsController::setAutoTimer()
{
    // During a move the slider's position is already the new value, its value not yet.
    const int value = m_timeCheckSlider->sliderPosition();
    if (!m_autosaveOn || value == kOff) {
        // This also disables the slider, so the way back on leads through the checkbox.
        switchOff(true);
    } else {
        m_timeCheckTextField->setText(QString::number(value));
        m_timeCheckTextField->setEnabled(true);
        m_timeCheckSlider->setEnabled(true);
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setBool(kAutoSave, true);
        defaults.setFloat(kSaveTimeCheck, float(value));
    }
    post();
}

void KavelPrefsController::setSaveTextField()
{
    const double value = CNumberFormat::leadingDouble(m_timeCheckTextField->text());
    // A typed 121 means the same as the slider's last tick.
    if (!m_autosaveOn || value == double(kOff)) {
        switchOff(true);
    } else {
        {
            const QSignalBlocker blockSlider(m_timeCheckSlider);
            // The upper limit is kOff - 1, so that a long typed interval does not land on the tick
            // that means "off": 300 puts the slider on 120, and 2.5 puts it on 3.
            m_timeCheckSlider->setValue(int(std::lround(std::clamp(value, 1.0, double(kOff - 1)))));
        }
        m_timeCheckTextField->setEnabled(true);
        m_timeCheckSlider->setEnabled(true);
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setBool(kAutoSave, true);
        defaults.setFloat(kSaveTimeCheck, float(value));
    }
    post();
}

// The item's own text serves as the state: "Hide Tooltips" means they are shown now. The
// comparison uses this class's translation, so the menu must be given the same translated string.
// Other text counts as hidden, so the item becomes "Hide Tooltips" and the default is set to true.
void KavelPrefsController::toggleToolTips(QAction* item)
{
    if (!item)
        return;
    UserDefaults& defaults = UserDefaults::standard();
    if (item->text() == tr("Hide Tooltips")) {
        item->setText(tr("Show Tooltips"));
        defaults.setBool(kShowTooltips, false);
    } else {
        item->setText(tr("Hide Tooltips"));
        defaults.setBool(kShowTooltips, true);
    }
    // Posted after the default is written, so a listener that reads it finds the new value.
    NotificationCenter::defaultCenter().postNotification(kToggleTooltips);
}

void KavelPrefsController::closePreferences()
{
    {
        // The field takes its value when it loses the focus: it loses it here, unheard, and shows
        // the interval in force again.
        const QSignalBlocker blockField(m_timeCheckTextField);
        if (m_timeCheckTextField->hasFocus())
            m_timeCheckTextField->clearFocus();
        const UserDefaults& defaults = UserDefaults::standard();
        m_timeCheckTextField->setText(defaults.boolForKey(kAutoSave) ? minutesText(defaults.floatForKey(kSaveTimeCheck))
                                                                     : tr("off"));
    }
    // close() only hides the window, as it is not set to delete itself on closing; openPreferences
    // shows the same panel again.
    m_panel->close();
}

void KavelPrefsController::getWeb()
{
    loadBugs();
    openPreferences();
}

int KavelPrefsController::launchURL(const QString& address)
{
    return Workspace::shared().openURL(address) ? 0 : -1;
}

void KavelPrefsController::reportABug()
{
    launchURL(UserDefaults::standard().stringForKey(kContactPage));
}

void KavelPrefsController::downloadNewVersion()
{
    launchURL(UserDefaults::standard().stringForKey(kProductPage));
}

// Refills the list and keeps the selection by name, because row numbers shift when skins come and
// go. If the selected name was on row 2 and a new one is listed before it, it is found again on
// row 3; if it is gone, nothing is selected.
void KavelPrefsController::reloadSkinTable()
{
    // The text is copied before clear(), which deletes the items.
    const QString selected = m_skinTable->currentItem() ? m_skinTable->currentItem()->text() : QString();
    const QSignalBlocker blocker(m_skinTable);
    m_skinTable->clear();
    m_skinTable->addItems(m_controller.getSkinManager()->availableSkins());
    const QList<QListWidgetItem*> again = m_skinTable->findItems(selected, Qt::MatchExactly);
    if (!selected.isEmpty() && !again.isEmpty())
        m_skinTable->setCurrentItem(again.first());
    else
        m_skinTable->setCurrentRow(-1);
    // The blocker above holds back itemSelectionChanged during the refill, so the delete button
    // has to be brought up to date by hand.
    selectSkinToDelete();
}

void KavelPrefsController::selectSkinToDelete()
{
    QListWidgetItem* item = m_skinTable->currentItem();
    // Qt keeps the current item and the selected item apart; a current row that is not selected
    // counts as no choice.
    if (!item || !item->isSelected()) {
        m_skinDeleteButton->setEnabled(false);
        return;
    }
    m_skinDeleteButton->setEnabled(true);
    // Names the manager lists as undeletable take the button back out of use.
    if (m_controller.getSkinManager()->getUndeletableItems().contains(item->text()))
        m_skinDeleteButton->setEnabled(false);
}

// Moves the chosen folder into "SkinsInstalled" under its own name; it is not copied, so it
// disappears from where it was.
void KavelPrefsController::addSkin()
{
    const QString library = KavelController::libraryFolder();
    const std::optional<QString> chosen =
        KavelPanels::shared().chooseSkinBundle(m_panel, library + QLatin1String("/Skins"));
    if (!chosen)
        return;
    const QString destination = library + QLatin1String("/SkinsInstalled/") + QFileInfo(*chosen).fileName();
    // exists() follows links and is false for one whose target is missing, so links are tested
    // separately; otherwise such a name would look free.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        DocumentPanels::shared().alert(m_panel, tr("Warning!"), tr("Selected skin already exists and could not be added."));
    } else if (!QDir().rename(*chosen, destination)) {
        qWarning().noquote() << "KavelDock: could not move" << *chosen << "to" << destination;
    }
    // Also runs after a refusal or a failed move, so the list is rebuilt from what the manager
    // then reports.
    m_controller.getSkinManager()->loadSkins();
    reloadSkinTable();
}

// Undoes addSkin by moving the bundle from "SkinsInstalled" back to "Skins"; nothing is erased
// from the disk.
void KavelPrefsController::deleteSkin()
{
    QListWidgetItem* item = m_skinTable->currentItem();
    if (!item)
        return;
    // Copied before the question is asked: a dialog runs its own event loop, in which the list may
    // be refilled and the item deleted.
    const QString name = item->text();
    if (!KavelPanels::shared().confirm(m_panel, tr("Warning"), tr("Are you sure you wish to delete this skin?"),
                                       tr("OK"), tr("Cancel")))
        return;
    // Only what lies in "SkinsInstalled" under that name is moved; a name never leaves it.
    const QString library = KavelController::libraryFolder();
    const QString installed = library + QLatin1String("/SkinsInstalled");
    const QString source = installed + QLatin1Char('/') + name + QLatin1String(".klskin");
    const QString destination = library + QLatin1String("/Skins/") + name + QLatin1String(".klskin");
    // cleanPath resolves ".." as text: the name "../x" would give "x.klskin" directly in the
    // library folder, which fails the prefix test below.
    const QString cleanSource = QDir::cleanPath(source);
    if (!cleanSource.startsWith(installed + QLatin1Char('/')) || !QFileInfo::exists(source))
        return;
    // rename() does not create missing folders, so the target's parent is made first.
    QDir().mkpath(QFileInfo(destination).path());
    // A bundle of the same name in "Skins" is not overwritten; the installed one then stays where
    // it is and a warning is logged.
    if (QFileInfo::exists(destination) || !QDir().rename(source, destination))
        qWarning().noquote() << "KavelDock: could not move" << source << "back to" << destination;
    m_controller.getSkinManager()->loadSkins();
    reloadSkinTable();
}
