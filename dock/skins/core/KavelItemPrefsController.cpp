/*
 * Runs the sheet that edits one dock item: label, notes, icon, font, click sound and launching
 * application. The constructor builds the controls, loadData fills them, and the button handlers
 * change only working values and the flags beside them. The item is untouched until ok calls
 * areThereChanges, which writes the controls into it and tells whether anything differs; ok then
 * passes it to the tab's view and marks the dock for saving. cancel skips that step. Both ways out
 * put away the panels, end the sheet and tell the skin controller that no panel is open.
 */
#include "KavelItemPrefsController.h"

#include "FontPanel.h"
#include "IconPicker.h"
#include "Sheet.h"
#include "KLButtonManager.h"
#include "KavelSkinController.h"
#include "SheetOpenPanel.h"
#include "SoundService.h"
#include "ViewController.h"
#include "Workspace.h"
#include "WorkspaceIcons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kIconSide = 64;

} // namespace

KavelItemPrefsController::KavelItemPrefsController(KavelSkinController* skinController, QObject* viewController,
                                                   const KavelViewDataPtr& viewData, const QString& interfaceName)
    : KavelPrefsSheet(skinController, interfaceName), m_viewController(viewController), m_viewData(viewData)
{
    QDialog* sheet = m_window;
    sheet->setWindowTitle(KavelSkinController::localized(QStringLiteral("Item Preferences")));
    m_fileLabelTextField = new QLineEdit(sheet);
    m_fileLabelTextField->setObjectName(QStringLiteral("LabelField"));
    m_typeTextField = new QLabel(sheet);
    m_typeTextField->setObjectName(QStringLiteral("TypeField"));
    m_pathTextField = new QLabel(sheet);
    m_pathTextField->setObjectName(QStringLiteral("PathField"));
    m_pathTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pathTextField->setWordWrap(true);
    m_fileIconViewer = new QLabel(sheet);
    m_fileIconViewer->setObjectName(QStringLiteral("IconViewer"));
    m_fileIconViewer->setFixedSize(kIconSide + 8, kIconSide + 8);
    m_fileIconViewer->setAlignment(Qt::AlignCenter);
    m_fileIconViewer->setFrameShape(QFrame::StyledPanel);
    m_fileNotesTextArea = new QPlainTextEdit(sheet);
    m_fileNotesTextArea->setObjectName(QStringLiteral("NotesField"));
    m_fileNotesTextArea->setFixedHeight(64);
    m_fontDisplayTextField = new QLineEdit(sheet);
    m_fontDisplayTextField->setObjectName(QStringLiteral("FontField"));
    m_fontDisplayTextField->setReadOnly(true);
    m_launchAppTextField = new QLineEdit(sheet);
    m_launchAppTextField->setObjectName(QStringLiteral("AppField"));
    m_launchAppTextField->setReadOnly(true);
    m_soundPopup = new QComboBox(sheet);
    m_soundPopup->setObjectName(QStringLiteral("SoundPopup"));

    QPushButton* iconButton = sheetButton(QStringLiteral("Choose Icon…"), sheet);
    iconButton->setObjectName(QStringLiteral("SetIconButton"));
    QPushButton* defaultIconButton = sheetButton(QStringLiteral("Default Icon"), sheet);
    defaultIconButton->setObjectName(QStringLiteral("DefaultIconButton"));
    QPushButton* fontButton = sheetButton(QStringLiteral("Set Font…"), sheet);
    fontButton->setObjectName(QStringLiteral("FontButton"));
    QPushButton* playButton = sheetButton(QStringLiteral("Play"), sheet);
    playButton->setObjectName(QStringLiteral("PlayButton"));
    // Kept as a member, unlike the other buttons, because loadData enables it only for file items.
    m_setAppButton = sheetButton(QStringLiteral("Choose…"), sheet);
    m_setAppButton->setObjectName(QStringLiteral("SetAppButton"));
    QPushButton* resetButton = sheetButton(QStringLiteral("Reset to Defaults…"), sheet);
    resetButton->setObjectName(QStringLiteral("ResetButton"));

    auto* iconColumn = new QVBoxLayout;
    iconColumn->addWidget(m_fileIconViewer, 0, Qt::AlignHCenter);
    iconColumn->addWidget(iconButton);
    iconColumn->addWidget(defaultIconButton);
    iconColumn->addStretch();

    auto* form = new QFormLayout;
    form->addRow(KavelSkinController::localized(QStringLiteral("Label:")), m_fileLabelTextField);
    form->addRow(KavelSkinController::localized(QStringLiteral("Type:")), m_typeTextField);
    form->addRow(KavelSkinController::localized(QStringLiteral("Path:")), m_pathTextField);
    form->addRow(KavelSkinController::localized(QStringLiteral("Notes:")), m_fileNotesTextArea);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontDisplayTextField, 1);
    fontRow->addWidget(fontButton);
    form->addRow(KavelSkinController::localized(QStringLiteral("Font:")), fontRow);
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(m_soundPopup, 1);
    soundRow->addWidget(playButton);
    form->addRow(KavelSkinController::localized(QStringLiteral("Sound:")), soundRow);
    auto* appRow = new QHBoxLayout;
    appRow->addWidget(m_launchAppTextField, 1);
    appRow->addWidget(m_setAppButton);
    form->addRow(KavelSkinController::localized(QStringLiteral("Open With:")), appRow);

    auto* top = new QHBoxLayout;
    top->addLayout(iconColumn);
    top->addLayout(form, 1);

    auto* buttons = new QDialogButtonBox(sheet);
    // With ResetRole a click emits neither accepted nor rejected, so the sheet stays open after a
    // reset.
    buttons->addButton(resetButton, QDialogButtonBox::ResetRole);
    QPushButton* okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(KavelSkinController::localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    okButton->setDefault(true);
    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // As wide as its window allows (Sheet), never wider than its controls need.
    sheet->setMinimumWidth(0);

    connect(iconButton, &QPushButton::clicked, this, &KavelItemPrefsController::setIcon);
    connect(defaultIconButton, &QPushButton::clicked, this, &KavelItemPrefsController::setDefaultIcon);
    connect(fontButton, &QPushButton::clicked, this, &KavelItemPrefsController::getFontPanel);
    connect(playButton, &QPushButton::clicked, this, &KavelItemPrefsController::playClickSound);
    connect(m_setAppButton, &QPushButton::clicked, this, &KavelItemPrefsController::setAppLauncher);
    connect(resetButton, &QPushButton::clicked, this, &KavelItemPrefsController::resetToDefaults);
    // activated fires for the user's choice only, so the setCurrentIndex in loadData does not run
    // setClickSound and open a sound chooser.
    connect(m_soundPopup, &QComboBox::activated, this, &KavelItemPrefsController::setClickSound);
    // The sheet's buttons act through the controller; the dialog never closes itself.
    connect(buttons, &QDialogButtonBox::accepted, this, &KavelItemPrefsController::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &KavelItemPrefsController::cancel);
}

KavelItemPrefsController::~KavelItemPrefsController() = default;

// Takes the item itself, not a copy, as the object to edit. A null item changes nothing, and if no
// item was ever loaded ok only closes the sheet.
void KavelItemPrefsController::loadData(const KavelItemDataPtr& item)
{
    if (!item)
        return;
    // The popup needs its entries before findText below can look up the item's choice.
    fillSoundPopup(m_soundPopup);
    m_buttonData = item;
    // areThereChanges overwrites the item before comparing; without this copy the label and notes
    // would be compared with themselves.
    m_originalButtonData = item->copy();
    m_fileLabelTextField->setText(item->getLabel());
    m_typeTextField->setText(item->getType());
    if (!item->getNotes().isEmpty())
        m_fileNotesTextArea->setPlainText(item->getNotes());
    m_launchAppPath.clear();
    if (item->getType() == KavelLinkType::File) {
        m_launchAppPath = item->getLaunchApp();
        m_launchAppTextField->setText(m_launchAppPath.isEmpty() ? QString() : appText(m_launchAppPath));
        m_setAppButton->setEnabled(true);
    } else {
        m_setAppButton->setEnabled(false);
    }
    const std::optional<QFont> tabFont = m_viewData ? m_viewData->getDefaultFont() : std::nullopt;
    // The item's own font counts only when its flag is set and a font is stored; otherwise the
    // tab's font is used, or the dialog's when the tab has none. An item with the flag on but no
    // stored font thus shows the tab's font.
    const std::optional<QFont> font = item->getCustomFont() && item->getLabelFont() ? item->getLabelFont() : tabFont;
    showFont(m_fontDisplayTextField, font.value_or(m_window->font()));
    const QString choice = item->getSoundChoice();
    // m_newSound is what Play will play: the tab's sound for the default choice, the item's for
    // the custom one, an empty sound for any other. A click sound stored in an item set to default
    // is thus ignored.
    if (choice == soundDefault())
        m_newSound = m_viewData ? m_viewData->getDefaultSound() : ArchivedSound();
    else if (choice == soundCustom())
        m_newSound = item->getClickSound();
    else
        m_newSound = ArchivedSound();
    const int index = m_soundPopup->findText(choice);
    // For an unknown choice findText gives -1, and the second entry, index 1, is selected.
    m_soundPopup->setCurrentIndex(index >= 0 ? index : 1);
    m_pathTextField->setText(item->getRawLink());
    m_isANewIcon = false;
    m_isACustomIcon = item->getCustomIcon();
    showIcon(m_isACustomIcon && !item->getIconPicture().isNull() ? item->getIconPicture() : defaultIcon());
}

// The order of the tests decides the result: a web link gets its picture even when marked not
// found, while an e-mail item marked not found gets the unknown picture. Files that are found, and
// cases where the manager is absent or gives a null image, go on to the 64 by 64 icon for the raw
// link.
QImage KavelItemPrefsController::defaultIcon() const
{
    KLButtonManager* manager = m_skinController ? m_skinController->getButtonManager() : nullptr;
    const QString type = m_buttonData ? m_buttonData->getType() : QString();
    QImage image;
    if (manager) {
        if (type == KavelLinkType::WebLink)
            image = manager->getWebLinkImage();
        else if (m_buttonData && m_buttonData->getNotFound())
            image = manager->getUnknownImage();
        else if (type == KavelLinkType::GroupEmail)
            image = manager->getGroupEmailImage();
        else if (type == KavelLinkType::Email)
            image = manager->getEmailImage();
    }
    if (image.isNull() && m_buttonData)
        image = WorkspaceIcons::shared().iconImageForFile(m_buttonData->getRawLink(), QSize(kIconSide, kIconSide));
    return image;
}

// Scales the picture into 64 by 64 with its proportions kept, so 128 by 32 becomes 64 by 16; a
// null image clears the viewer. m_shownIcon keeps the unscaled image.
void KavelItemPrefsController::showIcon(const QImage& image)
{
    m_shownIcon = image;
    m_fileIconViewer->setPixmap(image.isNull() ? QPixmap()
                                               : QPixmap::fromImage(image.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio,
                                                                                 Qt::SmoothTransformation)));
}

void KavelItemPrefsController::setIcon()
{
    const std::optional<IconPicker::Choice> choice =
        IconPicker::choose(m_window, KavelSkinController::localized(QStringLiteral("Choose an Icon")),
                           libraryFolder(QStringLiteral("Icons")));
    if (!choice)
        return;
    m_newIcon = choice->image;
    showIcon(m_newIcon);
    // The two flags work as a pair: the first says the icon must be stored, the second whether
    // that means a picture or its removal.
    m_isANewIcon = true;
    m_isACustomIcon = true;
}

void KavelItemPrefsController::setDefaultIcon()
{
    // Going back to the default is a change only when a custom icon was showing. The pair then
    // reads new but not custom, and areThereChanges stores an empty picture.
    if (m_isACustomIcon)
        m_isANewIcon = true;
    m_isACustomIcon = false;
    showIcon(defaultIcon());
}

// Turns the popup's entry into the sound that Play uses. An entry that is neither default nor none
// opens a chooser, which is given the current sound's name; if nothing is chosen, m_newSound stays
// as it was.
void KavelItemPrefsController::setClickSound()
{
    const QString choice = m_soundPopup->currentText();
    if (choice == soundDefault()) {
        m_newSound = m_viewData ? m_viewData->getDefaultSound() : ArchivedSound();
    } else if (choice == soundNone()) {
        m_newSound = ArchivedSound();
    } else if (const std::optional<ArchivedSound> chosen = chooseSound(m_newSound.name())) {
        m_newSound = *chosen;
    }
    m_isANewSound = true;
}

void KavelItemPrefsController::playClickSound()
{
    if (!m_newSound.isNull())
        SoundService::shared().play(m_newSound);
}

void KavelItemPrefsController::getFontPanel()
{
    showFontPanel(m_fontDisplayTextField->font());
}

void KavelItemPrefsController::changeFont()
{
    // The conversion starts from the field's own font, which is also the font areThereChanges
    // stores once the flag below is set.
    showFont(m_fontDisplayTextField, FontPanel::bounded(FontPanel::shared().convertFont(m_fontDisplayTextField->font())));
    m_isANewFont = true;
}

void KavelItemPrefsController::setAppLauncher()
{
    const std::optional<QString> chosen = SheetOpenPanel::shared().chooseFileOrFolder(m_window, QDir::homePath());
    if (!chosen)
        return;
    // Only an application can open the item: anything else is refused like a cancel.
    if (!Workspace::shared().isApplication(*chosen)) {
        askOnSheet(KavelSkinController::localized(QStringLiteral("Please choose an application.")), QString(), {});
        return;
    }
    m_launchAppPath = *chosen;
    m_launchAppTextField->setText(appText(*chosen));
    m_isANewLauncherAppSet = true;
}

void KavelItemPrefsController::resetToDefaults()
{
    // The answer may come after the controller is gone, so the callback holds a guarded pointer
    // and tests it.
    QPointer<KavelItemPrefsController> self(this);
    askOnSheet(KavelSkinController::localized(
                   QStringLiteral("Are you sure you wish to reset buttons to the default.  This cannot be undone?")),
               KavelSkinController::localized(QStringLiteral("Cancel")), [self](int returnCode) {
                   // Confirming only sets a flag. The defaults are written when OK runs
                   // areThereChanges, so Cancel on the sheet still drops the reset.
                   if (self && returnCode == Sheet::DefaultReturn)
                       self->m_reset = true;
               });
}

// Writes the sheet's state into m_buttonData before it answers, so it is no mere query: call it
// only when the edit is being accepted.
bool KavelItemPrefsController::areThereChanges()
{
    if (!m_buttonData)
        return false;
    m_buttonData->setLabel(m_fileLabelTextField->text());
    m_buttonData->setNotes(m_fileNotesTextArea->toPlainText());
    if (m_isANewIcon) {
        m_buttonData->setIconPicture(m_isACustomIcon ? m_newIcon : QImage());
        m_buttonData->setCustomIcon(m_isACustomIcon);
    }
    const QString choice = m_soundPopup->currentText();
    // The stored choice follows the popup's text. Default and none empty the item's own sound; any
    // other entry is stored as custom with m_newSound.
    if (choice == soundDefault()) {
        m_buttonData->setSoundChoice(soundDefault());
        m_buttonData->setClickSound(ArchivedSound());
    } else if (choice == soundNone()) {
        m_buttonData->setSoundChoice(soundNone());
        m_buttonData->setClickSound(ArchivedSound());
    } else {
        m_buttonData->setSoundChoice(soundCustom());
        m_buttonData->setClickSound(m_newSound);
    }
    if (m_isANewFont) {
        m_buttonData->setCustomFont(true);
        m_buttonData->setLabelFont(m_fontDisplayTextField->font());
    }
    if (m_isANewLauncherAppSet)
        m_buttonData->setLaunchApp(m_launchAppPath);
    // Comes after the other writes so that a reset wins over an icon, font, sound or application
    // picked in the same session. Label and notes are kept; the stored label font also stays, but
    // loadData ignores it once the custom flag is off.
    if (m_reset) {
        m_buttonData->setClickSound(ArchivedSound());
        m_buttonData->setSoundChoice(soundDefault());
        m_buttonData->setCustomFont(false);
        m_buttonData->setCustomIcon(false);
        m_buttonData->setIconPicture(QImage());
        showIcon(defaultIcon());
        m_buttonData->setLaunchApp(QString());
    }
    // Label and notes compare by value, so typing "Mail2" and then going back to "Mail" is no
    // change. The rest count by flag, even when the same value was picked again.
    return m_buttonData->getLabel() != m_originalButtonData->getLabel()
           || m_buttonData->getNotes() != m_originalButtonData->getNotes() || m_isANewSound || m_isANewIcon
           || m_isANewFont || m_isANewLauncherAppSet || m_reset;
}

void KavelItemPrefsController::ok()
{
    orderOutPanels();
    if (areThereChanges()) {
        // The cast gives null when the view is gone or is no ViewController; then nothing is sent
        // or marked for saving, but the sheet still closes.
        if (auto* view = qobject_cast<ViewController*>(m_viewController.data())) {
            view->updateItemData(m_buttonData);
            // The tab changed: the dock must count it, whatever the view does.
            if (m_skinController)
                m_skinController->needToSave();
        }
    }
    endSheet(QDialog::Accepted);
    if (m_skinController)
        m_skinController->setPanelOpen(false);
}

void KavelItemPrefsController::cancel()
{
    orderOutPanels();
    endSheet(QDialog::Rejected);
    // Needed here as well as in ok, or the skin controller would go on holding that a panel is
    // open after a cancel.
    if (m_skinController)
        m_skinController->setPanelOpen(false);
}
