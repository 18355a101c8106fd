/*
 * Draws the main window from DiskwrightController's state and passes the user's actions back to
 * that controller. The constructor builds the form, the sheets and the menus, connects the
 * controller's signals, and then draws everything once. Later, each signal leads to a redraw of
 * its part through showForm(), showState(), showWait() or showPresets(), or puts up a sheet or an
 * alert. The preset, licence and agreement windows are created by accessors on first use and then
 * kept. Closing the window asks the controller whether the program may end, and a yes ends the
 * whole application.
 */
#include "DiskwrightWindow.h"

#include "AgreementEditorWindow.h"
#include "FormatterValidators.h"
#include "LicencePromptWindow.h"
#include "PresetEditorWindow.h"
#include "Sheet.h"
#include "SoundService.h"
#include "UserDefaults.h"
#include "WindowPlaces.h"
#include "Workspace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString t(const QString& english)
{
    return DiskwrightController::text(english);
}

// setText() moves the cursor to the end, so it is called only for a different value. If the user
// types X in the middle of "abcd" and the controller then reports "abXcd", the field already holds
// that and the cursor stays behind the X.
void setTextKeepingCursor(QLineEdit* field, const QString& value)
{
    if (field->text() != value)
        field->setText(value);
}

// Runs a modal folder dialog and blocks until it is closed. Cancelling, or accepting with nothing
// selected, gives nullopt, so callers can tell "no choice" from a path. The constructor stores
// this function in m_chooseFolder, and the menu and button handlers call it through that member.
std::optional<QString> dialogFolder(QWidget* parent, const QString& title, const QString& prompt, const QString& start)
{
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

// The counterpart of dialogFolder() for a single file that already exists, with the same nullopt
// on cancel. The filter limits which names the dialog lists.
std::optional<QString> dialogFile(QWidget* parent, const QString& title, const QString& prompt, const QString& start,
                                  const QString& filter)
{
    QFileDialog dialog(parent, title, start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace

DiskwrightWindow::DiskwrightWindow(DiskwrightController& controller, QWidget* parent)
    : QMainWindow(parent)
    , m_controller(controller)
    , m_chooseFolder(dialogFolder)
    , m_chooseFile(dialogFile)
{
    // Qt puts its mark for unsaved changes where "[*]" stands, and shows nothing there otherwise.
    // setWindowModified() in showState() depends on this placeholder.
    setWindowTitle(QStringLiteral("Diskwright[*]"));
    build();
    buildSheets();
    // The other windows are made when they are first wanted, not before the main window shows:
    // the agreements editor's tables were most of the windows' making. (A preset name selected
    // before the preset editor is made would be cleared by its opening: nothing waits for it.)
    AgreementEditor& agreements = controller.agreementEditor();
    // Both connections are kept so that agreementEditor() can remove them. On the first request
    // the lambda has to call bringForward() itself: the new window connects to the same signal
    // while it is being emitted, and Qt does not call a connection added during an emission.
    m_agreementsWanted = connect(&agreements, &AgreementEditor::windowRequested, this, [this] { agreementEditor()->bringForward(); });
    m_agreementsAlert = connect(&agreements, &AgreementEditor::alertRequested, this,
                                [this](const QString& title, const QString& message) { agreementEditor()->showAlert(title, message); });
    buildMenus();
    // The main window steps aside while a licence waits for its answer.
    // It comes back where it was: a window shown again may otherwise be placed anew.
    connect(&controller, &DiskwrightController::licencePromptRequested, this, [this] {
        licencePrompt()->present();
        // The place is read before hide(), while the window still stands where the user left it.
        m_placeBeforePrompt = geometry();
        hide();
        showState();
    });
    connect(&controller, &DiskwrightController::licencePromptClosed, this, [this] {
        // The member is tested directly, because licencePrompt() would create a window just to
        // hide it.
        if (m_licencePrompt)
            m_licencePrompt->hide();
        // An invalid rectangle means no prompt has stored a place yet, and then the window is left
        // where it is. Otherwise the place is set before show(), and once more after it if the
        // window came up elsewhere: stored at (200, 150) but shown at (0, 0), it is moved back to
        // (200, 150).
        if (m_placeBeforePrompt.isValid())
            setGeometry(m_placeBeforePrompt);
        show();
        if (m_placeBeforePrompt.isValid() && geometry() != m_placeBeforePrompt)
            setGeometry(m_placeBeforePrompt);
        raise();
        activateWindow();
        showState();
    });

    connect(&controller, &DiskwrightController::formChanged, this, &DiskwrightWindow::showForm);
    connect(&controller, &DiskwrightController::stateChanged, this, &DiskwrightWindow::showState);
    connect(&controller, &DiskwrightController::waitChanged, this, &DiskwrightWindow::showWait);
    connect(&controller, &DiskwrightController::presetsChanged, this, &DiskwrightWindow::showPresets);
    connect(&controller, &DiskwrightController::alertRequested, this, &DiskwrightWindow::showAlert);
    connect(&controller, &DiskwrightController::beepRequested, this, [] { SoundService::shared().beep(); });
    connect(&controller, &DiskwrightController::afterCreateAlertRequested, this, [this] {
        // The text is set at each request, since the folder name that replaces %1 can differ from
        // one image to the next.
        m_alertText->setText(t(QStringLiteral("Your disk image is mounted as the folder\n%1\nCopy the files you want into it, then press Unmount & Compress."))
                                 .arg(m_controller.getDiskName()));
        Sheet::beginSheet(m_alertWindow, this);
    });
    connect(&controller, &DiskwrightController::forceSheetRequested, this, [this] {
        m_forceReason->setText(m_controller.forceReason());
        // With no reason given the label is hidden, so it takes up no room in the sheet.
        m_forceReason->setVisible(!m_controller.forceReason().isEmpty());
        Sheet::beginSheet(m_forceSheet, this);
    });
    connect(&controller, &DiskwrightController::pendingSheetRequested, this, [this] { Sheet::beginSheet(m_pendingWindow, this); });
    connect(&controller, &DiskwrightController::quitRequested, this, [this] {
        // Settings and window places are written before quit(), while the windows still exist and
        // their geometry can be read.
        m_controller.saveSettings();
        saveWindowPlaces();
        QApplication::quit();
    });
    connect(&controller, &DiskwrightController::selectImageFieldRequested, this, [this] { m_imageField->selectAll(); });

    // showPresets() has to come first. It puts at least "No Preset" into the box, and showForm()
    // clamps to a range that ends at count() - 1; with an empty box that end would be -1, below
    // the start, which std::clamp does not allow. showState() likewise needs the menu actions and
    // the check box made by the builders above.
    showPresets();
    showForm();
    showState();
    showWait();

    // The default size is set before restore(), so that a stored place can replace it. In the
    // opposite order the restored size would be lost. The key has to be the same one that
    // saveWindowPlaces() uses.
    resize(520, 330);
    WindowPlaces::restore(this, QStringLiteral("mainwinPOS"));
    WindowPlaces::attach(this, QStringLiteral("mainwinPOS"));
}

void DiskwrightWindow::saveWindowPlaces() const
{
    WindowPlaces::save(this, QStringLiteral("mainwinPOS"));
    // One never made was never shown: it has no place to keep.
    if (m_prefs)
        WindowPlaces::save(m_prefs, QStringLiteral("prefsPOS"));
    if (m_agreements)
        WindowPlaces::save(m_agreements, QStringLiteral("agreePOS"));
}

// Creates the preset editor at the first call and returns the same one afterwards. This window is
// its parent and so deletes it. Code that must not create it, such as saveWindowPlaces(), tests
// m_prefs instead.
PresetEditorWindow* DiskwrightWindow::presetEditor()
{
    if (!m_prefs)
        m_prefs = new PresetEditorWindow(m_controller, this);
    return m_prefs;
}

// Works like presetEditor(): one prompt window is made when first needed, reused for later
// prompts, and deleted with its parent.
LicencePromptWindow* DiskwrightWindow::licencePrompt()
{
    if (!m_licencePrompt)
        m_licencePrompt = new LicencePromptWindow(m_controller, this);
    return m_licencePrompt;
}

DiskwrightWindow::~DiskwrightWindow() = default;

AgreementEditorWindow* DiskwrightWindow::agreementEditor()
{
    // If the two connections stayed, a later alert would be handled both by the lambda here and by
    // the new window's own connection, and the user would see it twice.
    if (!m_agreements) {
        // From now on the window answers the editor itself.
        disconnect(m_agreementsWanted);
        disconnect(m_agreementsAlert);
        m_agreements = new AgreementEditorWindow(m_controller.agreementEditor(), this);
    }
    return m_agreements;
}

void DiskwrightWindow::build()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(t(QStringLiteral("Preset:")), central));
    m_mainSelect = new QComboBox(central);
    m_mainSelect->setObjectName(QStringLiteral("mainSelect"));
    presetRow->addWidget(m_mainSelect, 1);
    layout->addLayout(presetRow);

    auto* form = new QFormLayout;
    m_imageField = new QLineEdit(central);
    m_imageField->setObjectName(QStringLiteral("imageField"));
    m_imageField->setValidator(new NameValidator(0, m_imageField));
    m_volField = new QLineEdit(central);
    m_volField->setObjectName(QStringLiteral("volField"));
    m_volField->setValidator(new NameValidator(27, m_volField));
    m_sizeField = new QLineEdit(central);
    m_sizeField->setObjectName(QStringLiteral("sizeField"));
    m_sizeField->setValidator(new SizeValidator(m_sizeField));
    m_formatButton = new QComboBox(central);
    m_formatButton->setObjectName(QStringLiteral("formatButton"));
    m_formatButton->addItems(DiskwrightController::formatTitles());
    form->addRow(t(QStringLiteral("Image name:")), m_imageField);
    form->addRow(t(QStringLiteral("Volume name:")), m_volField);
    form->addRow(t(QStringLiteral("Size (MB):")), m_sizeField);
    form->addRow(t(QStringLiteral("Format:")), m_formatButton);
    layout->addLayout(form);

    auto* location = new QHBoxLayout;
    location->addWidget(new QLabel(t(QStringLiteral("Save in:")), central));
    m_locationField = new QLabel(central);
    // Lets the user select the path with the mouse and copy it, although a label cannot be edited.
    m_locationField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    location->addWidget(m_locationField, 1);
    m_chooseButton = new QPushButton(t(QStringLiteral("Choose…")), central);
    location->addWidget(m_chooseButton);
    layout->addLayout(location);

    m_report = new QLabel(central);
    m_report->setObjectName(QStringLiteral("report"));
    layout->addWidget(m_report);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // In a button's text a single "&" marks the next character as a shortcut and is not drawn.
    // Doubling it gives "Unmount && Compress", which appears as "Unmount & Compress". The
    // replacement comes after the text lookup, so it also covers an "&" in a translated text.
    m_ucButton = new QPushButton(t(QStringLiteral("Unmount & Compress")).replace(QLatin1Char('&'), QStringLiteral("&&")), central);
    m_cmButton = new QPushButton(t(QStringLiteral("Create & Mount")).replace(QLatin1Char('&'), QStringLiteral("&&")), central);
    m_cmButton->setDefault(true);
    buttons->addWidget(m_ucButton);
    buttons->addWidget(m_cmButton);
    layout->addLayout(buttons);
    setCentralWidget(central);

    // textEdited and activated fire for the user's actions only, not for setText() or
    // setCurrentIndex(). That is why showForm() and showPresets() can write to these widgets
    // without a guard against calling the controller back.
    connect(m_imageField, &QLineEdit::textEdited, &m_controller, &DiskwrightController::editImageField);
    connect(m_volField, &QLineEdit::textEdited, &m_controller, &DiskwrightController::editVolField);
    connect(m_sizeField, &QLineEdit::textEdited, &m_controller, &DiskwrightController::editSizeField);
    // The controller is given the format's title, not its position, and showForm() turns the title
    // back into a position. The preset box below passes its index instead, where 0 is "No Preset".
    connect(m_formatButton, &QComboBox::activated, this, [this](int index) { m_controller.formatAction(m_formatButton->itemText(index)); });
    connect(m_mainSelect, &QComboBox::activated, &m_controller, &DiskwrightController::mainSelectAction);
    connect(m_chooseButton, &QPushButton::clicked, this, &DiskwrightWindow::chooseLocation);
    // The lambda passes a fixed false. Connected directly, the button's own checked state would be
    // handed over as the argument.
    connect(m_cmButton, &QPushButton::clicked, this, [this] { m_controller.createAndMount(false); });
    connect(m_ucButton, &QPushButton::clicked, this, [this] { m_controller.unmountAndCompress(false); });
}

void DiskwrightWindow::buildSheets()
{
    m_waitSheet = new QDialog(this);
    m_waitSheet->setObjectName(QStringLiteral("waitSheet"));
    auto* wait = new QVBoxLayout(m_waitSheet);
    m_waitInfo = new QLabel(m_waitSheet);
    m_waitInfo->setMinimumWidth(320);
    m_waitBar = new QProgressBar(m_waitSheet);
    m_waitBar->setTextVisible(false);
    m_waitCancel = new QPushButton(t(QStringLiteral("Cancel")), m_waitSheet);
    m_waitCancel->setObjectName(QStringLiteral("waitCancel"));
    // Hidden until showWait() finds that the current wait can be cancelled.
    m_waitCancel->hide();
    wait->addWidget(m_waitInfo);
    wait->addWidget(m_waitBar);
    wait->addWidget(m_waitCancel, 0, Qt::AlignRight);
    connect(m_waitCancel, &QPushButton::clicked, &m_controller, &DiskwrightController::cancelWait);

    m_alertWindow = new QDialog(this);
    m_alertWindow->setObjectName(QStringLiteral("alertWindow"));
    auto* alert = new QVBoxLayout(m_alertWindow);
    m_alertText = new QLabel(m_alertWindow);
    m_alertText->setWordWrap(true);
    m_alertBox = new QCheckBox(t(QStringLiteral("Don't show this message again")), m_alertWindow);
    auto* alertOk = new QPushButton(t(QStringLiteral("OK")), m_alertWindow);
    alertOk->setDefault(true);
    alert->addWidget(m_alertText);
    alert->addWidget(m_alertBox);
    alert->addWidget(alertOk, 0, Qt::AlignRight);
    // The choice takes effect as soon as the box is toggled, not when OK is pressed. toggled also
    // fires when showState() changes the box, but setting the value it already has emits nothing,
    // so the two do not call each other endlessly.
    connect(m_alertBox, &QCheckBox::toggled, &m_controller, &DiskwrightController::noAlert);
    connect(alertOk, &QPushButton::clicked, this, [this] { Sheet::endSheet(m_alertWindow); });

    m_pendingWindow = new QDialog(this);
    m_pendingWindow->setObjectName(QStringLiteral("pendingWindow"));
    auto* pending = new QVBoxLayout(m_pendingWindow);
    auto* pendingText = new QLabel(t(QStringLiteral("A disk image is still mounted.\nQuit anyway? The image stays mounted and its temporary file is kept.")),
                                   m_pendingWindow);
    auto* pendingButtons = new QHBoxLayout;
    auto* pendingQuit = new QPushButton(t(QStringLiteral("Quit")), m_pendingWindow);
    auto* pendingOk = new QPushButton(t(QStringLiteral("Don't Quit")), m_pendingWindow);
    pendingOk->setDefault(true);
    pendingButtons->addStretch(1);
    pendingButtons->addWidget(pendingQuit);
    pendingButtons->addWidget(pendingOk);
    pending->addWidget(pendingText);
    pending->addLayout(pendingButtons);
    connect(pendingQuit, &QPushButton::clicked, this, [this] {
        // The sheet is ended before the controller goes on, so that this window is free if the
        // controller's next step puts up another sheet. The buttons of the force sheet keep the
        // same order.
        Sheet::endSheet(m_pendingWindow);
        m_controller.pendingQuit();
    });
    // Staying in the program needs no word to the controller; only the sheet goes away.
    connect(pendingOk, &QPushButton::clicked, this, [this] { Sheet::endSheet(m_pendingWindow); });

    m_forceSheet = new QDialog(this);
    m_forceSheet->setObjectName(QStringLiteral("forceSheet"));
    auto* force = new QVBoxLayout(m_forceSheet);
    force->addWidget(new QLabel(t(QStringLiteral("The volume could not be unmounted.\nClose the files you have open on it and try again, or force it.")),
                                m_forceSheet));
    m_forceReason = new QLabel(m_forceSheet);
    m_forceReason->setObjectName(QStringLiteral("forceReason"));
    m_forceReason->setWordWrap(true);
    // The reason is text handed over by the controller, so it is shown literally, with no markup
    // read from it.
    m_forceReason->setTextFormat(Qt::PlainText);
    m_forceReason->hide();
    force->addWidget(m_forceReason);
    auto* forceButtons = new QHBoxLayout;
    auto* giveUp = new QPushButton(t(QStringLiteral("Give Up")), m_forceSheet);
    auto* forceButton = new QPushButton(t(QStringLiteral("Force")), m_forceSheet);
    auto* retry = new QPushButton(t(QStringLiteral("Try Again")), m_forceSheet);
    retry->setDefault(true);
    forceButtons->addWidget(giveUp);
    forceButtons->addStretch(1);
    forceButtons->addWidget(forceButton);
    forceButtons->addWidget(retry);
    force->addLayout(forceButtons);
    // Each of the three answers ends the sheet and then calls a different controller method: Try
    // Again calls dismissForce(), Force calls forceEject() and Give Up calls forceAbort(). Try
    // Again is the default, so the Enter key does not force the volume.
    connect(retry, &QPushButton::clicked, this, [this] {
        Sheet::endSheet(m_forceSheet);
        m_controller.dismissForce();
    });
    connect(forceButton, &QPushButton::clicked, this, [this] {
        Sheet::endSheet(m_forceSheet);
        m_controller.forceEject();
    });
    connect(giveUp, &QPushButton::clicked, this, [this] {
        Sheet::endSheet(m_forceSheet);
        m_controller.forceAbort();
    });
}

void DiskwrightWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(t(QStringLiteral("&File")));
    m_createImageMenu = file->addAction(t(QStringLiteral("Create Image From Folder/Disk…")), this, &DiskwrightWindow::createImageFromFolder);
    file->addAction(t(QStringLiteral("Choose Save Folder…")), this, &DiskwrightWindow::chooseLocation);
    m_mountImageMenu = file->addAction(t(QStringLiteral("Mount Image…")), QKeySequence(Qt::CTRL | Qt::Key_M), this, &DiskwrightWindow::mountImage);
    file->addSeparator();
    // Close and Quit both go through close() and therefore closeEvent(), so neither gets past the
    // controller's shouldTerminate() check.
    file->addAction(t(QStringLiteral("Close")), QKeySequence::Close, this, &QWidget::close);
    file->addAction(t(QStringLiteral("Quit Diskwright")), QKeySequence::Quit, this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu(t(QStringLiteral("&Edit")));
    m_presetsMenu = edit->addAction(t(QStringLiteral("Presets…")), this, [this] {
        m_controller.openPrefs();
        PresetEditorWindow* prefs = presetEditor();
        prefs->show();
        prefs->raise();
        prefs->activateWindow();
    });
    // No window is shown from here. The agreements window comes forward when the editor emits
    // windowRequested, which also creates it the first time.
    m_agreementMenu = edit->addAction(t(QStringLiteral("Licence Agreements…")), this, [this] {
        if (m_agreementMenu->isEnabled())
            m_controller.agreementEditor().openAgreement();
    });
    QMenu* help = menuBar()->addMenu(t(QStringLiteral("&Help")));
    help->addAction(t(QStringLiteral("Send Feedback…")), this, &DiskwrightWindow::sendFeedback);
}

void DiskwrightWindow::showForm()
{
    setTextKeepingCursor(m_imageField, m_controller.imageField());
    setTextKeepingCursor(m_volField, m_controller.volField());
    setTextKeepingCursor(m_sizeField, m_controller.sizeField());
    // indexOf() gives -1 for a title that is not in the list, and std::max turns that into 0, the
    // first format. The box therefore never ends up without a selection.
    m_formatButton->setCurrentIndex(std::max(0, int(DiskwrightController::formatTitles().indexOf(m_controller.formatTitle()))));
    // Keeps the index within the entries there are: with two presets the box has three entries, so
    // 5 becomes 2 and -1 becomes 0.
    m_mainSelect->setCurrentIndex(std::clamp(m_controller.mainSelect(), 0, m_mainSelect->count() - 1));
    m_locationField->setText(m_controller.saveDir());
    m_report->setText(m_controller.report());
}

void DiskwrightWindow::showState()
{
    // One answer from the controller switches the whole form, so its inputs are locked and
    // released together. The compress button and the menu actions have conditions of their own
    // below, because they can be usable at other times than the form.
    const bool inputs = m_controller.inputsEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{m_cmButton, m_mainSelect, m_imageField, m_volField, m_sizeField, m_chooseButton, m_formatButton})
        w->setEnabled(inputs);
    m_ucButton->setEnabled(m_controller.ucEnabled());
    setWindowModified(m_controller.edited());
    m_createImageMenu->setEnabled(m_controller.folderMenuEnabled());
    m_agreementMenu->setEnabled(!m_controller.diskPending());
    m_mountImageMenu->setEnabled(m_controller.mountEnabled());
    // The box says "don't show", while the controller stores "show", hence the negation.
    m_alertBox->setChecked(!m_controller.showAlert());
}

void DiskwrightWindow::showWait()
{
    m_waitInfo->setText(m_controller.waitInfo());
    m_waitCancel->setVisible(m_controller.waitCancellable());
    // A percentage of 0 or more comes first, then a value with a maximum, and last the busy bar
    // that Qt draws for the range 0 to 0. The maximum is raised to at least 1 because 0 would give
    // that busy bar by accident. The value is capped because QProgressBar ignores one outside its
    // range: with a maximum of 40, a value of 55 is shown as 40.
    if (m_controller.waitPercent() >= 0) {
        m_waitBar->setRange(0, 100);
        m_waitBar->setValue(m_controller.waitPercent());
    } else if (m_controller.waitDeterminate()) {
        m_waitBar->setRange(0, std::max(1, int(m_controller.waitMaximum())));
        m_waitBar->setValue(std::min(int(m_controller.waitValue()), m_waitBar->maximum()));
    } else {
        m_waitBar->setRange(0, 0);
    }
    // This runs at each progress step, so the sheet is begun or ended only when its state has to
    // change. Its contents are set above, and it therefore opens with the current text and bar.
    const bool up = Sheet::attachedSheet(this) == m_waitSheet || m_waitSheet->isVisible();
    if (m_controller.waitVisible() && !up)
        Sheet::beginSheet(m_waitSheet, this);
    else if (!m_controller.waitVisible() && up)
        Sheet::endSheet(m_waitSheet);
}

void DiskwrightWindow::showPresets()
{
    // Clearing also loses the selection, so the index is set again at the end. "No Preset" takes
    // position 0, which moves each preset up by one: with the names A and B, A is at 1 and B at 2.
    // If the list has become shorter than the controller's index, the last entry is selected.
    m_mainSelect->clear();
    m_mainSelect->addItem(t(QStringLiteral("No Preset")));
    m_mainSelect->addItems(m_controller.presetNames());
    m_mainSelect->setCurrentIndex(std::clamp(m_controller.mainSelect(), 0, m_mainSelect->count() - 1));
}

void DiskwrightWindow::showAlert(DiskwrightController::AlertKind kind, const QString& title, const QString& message,
                                 DiskwrightController::AlertWindow window)
{
    // Only the chosen branch is evaluated, so an alert for one window does not create the other.
    // Asking for a window that was never opened does create it here, as the alert needs something
    // to attach to.
    QWidget* target = window == DiskwrightController::AlertWindow::Prefs ? static_cast<QWidget*>(presetEditor())
                      : window == DiskwrightController::AlertWindow::Agreements ? static_cast<QWidget*>(agreementEditor())
                                                                                 : this;
    SoundService::shared().beep();
    QMessageBox* box = Sheet::beginAlertSheet(title, t(QStringLiteral("OK")), QString(), QString(), target, {}, message);
    if (box) {
        // Kinds other than Informational and Caution get the critical icon. When no box is
        // returned there is nothing to style, though the beep has already sounded.
        box->setIcon(kind == DiskwrightController::AlertKind::Informational ? QMessageBox::Information
                     : kind == DiskwrightController::AlertKind::Caution   ? QMessageBox::Warning
                                                                          : QMessageBox::Critical);
        box->setTextFormat(Qt::PlainText);
    }
}

void DiskwrightWindow::chooseLocation()
{
    const std::optional<QString> folder = m_chooseFolder(this, t(QStringLiteral("Choose Location")), t(QStringLiteral("Choose")),
                                                         QDir::homePath() + QStringLiteral("/Documents"));
    // A cancelled dialog leaves the controller, and with it the current save folder, untouched.
    if (folder)
        m_controller.chooseLocation(*folder);
}

void DiskwrightWindow::createImageFromFolder()
{
    // Checked before the dialog opens, so the user is not asked for a folder that could not be
    // used. It also holds for a call that does not come from the menu action.
    if (!m_controller.folderMenuEnabled())
        return;
    const std::optional<QString> folder = m_chooseFolder(this, t(QStringLiteral("Create From Folder/Disk")), t(QStringLiteral("Create")),
                                                         QDir::homePath() + QStringLiteral("/Documents"));
    if (folder)
        m_controller.createImageFromFolder(*folder);
}

void DiskwrightWindow::mountImage()
{
    if (!m_controller.mountEnabled())
        return;
    QString start = QDir::homePath() + QStringLiteral("/Documents");
    // Not every home folder has a Documents folder; if it is missing, or is not a folder, the
    // dialog starts in the home folder itself.
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    const std::optional<QString> file = m_chooseFile(this, t(QStringLiteral("Mount Image")), t(QStringLiteral("Mount")), start,
                                                     t(QStringLiteral("Disk images (*.dmg *.img *.gz)")));
    if (file)
        m_controller.mountImage(*file);
}

void DiskwrightWindow::sendFeedback()
{
    Workspace::shared().openURL(m_controller.feedbackLink());
}

void DiskwrightWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open and the program running. Nothing has been saved or
    // changed here at that point.
    if (!m_controller.shouldTerminate()) {
        event->ignore();
        return;
    }
    saveWindowPlaces();
    event->accept();
    // Qt ends the program by itself only when the last window has closed. The preset or agreements
    // window may still be open, so quitting is asked for explicitly.
    QApplication::quit();
}
