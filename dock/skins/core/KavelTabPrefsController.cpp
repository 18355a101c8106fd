/*
 * Runs a dialog that edits one tab's settings on the tab's own data object. loadData comes first:
 * it fills the controls and keeps a copy and the old background values for later comparison or
 * undo. Background picks go into the live data and are painted at once, while label, notes, font
 * and sound wait in the controls until ok calls areThereChanges. A set of flags records which
 * actions took place, and ok and cancel use them to decide whether the dock is updated and saved.
 * Both endings put away the shared panels, end the sheet and tell the skin controller that no
 * panel is open.
 */
#include "KavelTabPrefsController.h"

#include "ColorPanel.h"
#include "ColorWell.h"
#include "FontPanel.h"
#include "IconPicker.h"
#include "KavelSkinController.h"
#include "Sheet.h"
#include "SoundService.h"
#include "TabView.h"
#include "ViewController.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

KavelTabPrefsController::KavelTabPrefsController(KavelSkinController* skinController, QObject* tabController,
                                                 const QString& interfaceName)
    : KavelPrefsSheet(skinController, interfaceName), m_tabController(tabController)
{
    // The controls below are children of the sheet, so Qt deletes them with it; the member
    // pointers own nothing.
    QDialog* sheet = m_window;
    sheet->setWindowTitle(KavelSkinController::localized(QStringLiteral("Tab Preferences")));
    m_tabLabelTextField = new QLineEdit(sheet);
    m_tabLabelTextField->setObjectName(QStringLiteral("LabelField"));
    m_tabColorWell = new ColorWell(sheet);
    m_tabColorWell->setObjectName(QStringLiteral("ColorWell"));
    // The well shows the tab's background.
    m_notesTextArea = new QPlainTextEdit(sheet);
    m_notesTextArea->setObjectName(QStringLiteral("NotesField"));
    m_notesTextArea->setFixedHeight(64);
    m_defaultFontTextField = new QLineEdit(sheet);
    m_defaultFontTextField->setObjectName(QStringLiteral("FontField"));
    // Nothing can be typed here because areThereChanges reads the font of the field, not its text.
    m_defaultFontTextField->setReadOnly(true);
    m_soundPopup = new QComboBox(sheet);
    m_soundPopup->setObjectName(QStringLiteral("SoundPopup"));

    QHBoxLayout* colorRow = backgroundRow(m_tabColorWell, [this] { getColorPanel(); },
                                          [this] { getPatternSelectionPanel(); });
    QPushButton* fontButton = sheetButton(QStringLiteral("Set Font…"), sheet, QStringLiteral("FontButton"));
    QPushButton* playButton = sheetButton(QStringLiteral("Play"), sheet, QStringLiteral("PlayButton"));
    QPushButton* resetButton = sheetButton(QStringLiteral("Reset Buttons…"), sheet, QStringLiteral("ResetButton"));

    auto* form = new QFormLayout;
    form->addRow(KavelSkinController::localized(QStringLiteral("Label:")), m_tabLabelTextField);
    form->addRow(KavelSkinController::localized(QStringLiteral("Background:")), colorRow);
    form->addRow(KavelSkinController::localized(QStringLiteral("Notes:")), m_notesTextArea);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_defaultFontTextField, 1);
    fontRow->addWidget(fontButton);
    form->addRow(KavelSkinController::localized(QStringLiteral("Button Font:")), fontRow);
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(m_soundPopup, 1);
    soundRow->addWidget(playButton);
    form->addRow(KavelSkinController::localized(QStringLiteral("Button Sound:")), soundRow);

    auto* buttons = new QDialogButtonBox(sheet);
    // A button with ResetRole makes the box emit neither accepted nor rejected, so it gets its own
    // connection below and leaves the sheet open.
    buttons->addButton(resetButton, QDialogButtonBox::ResetRole);
    QPushButton* okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(KavelSkinController::localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    okButton->setDefault(true);
    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // As wide as its window allows (Sheet), never wider than its controls need.
    sheet->setMinimumWidth(0);

    connect(fontButton, &QPushButton::clicked, this, &KavelTabPrefsController::getFontPanel);
    connect(playButton, &QPushButton::clicked, this, &KavelTabPrefsController::playClickSound);
    connect(resetButton, &QPushButton::clicked, this, &KavelTabPrefsController::setButtonsToDefault);
    // QComboBox emits activated only when the user picks an entry, so setCurrentIndex in loadData
    // does not mark the sound as new. It also fires when the current entry is picked again, which
    // lets the user choose another sound file.
    connect(m_soundPopup, &QComboBox::activated, this, &KavelTabPrefsController::setClickSound);
    connect(buttons, &QDialogButtonBox::accepted, this, &KavelTabPrefsController::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &KavelTabPrefsController::cancel);
}

KavelTabPrefsController::~KavelTabPrefsController() = default;

QStringList KavelTabPrefsController::patternFileTypes() const
{
    return {QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
            QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("gif")};
}

void KavelTabPrefsController::loadData(const KavelViewDataPtr& tabData)
{
    // Without data the sheet stays unbound: the editing actions return early and ok ends as cancel
    // does.
    if (!tabData)
        return;
    // The entries must exist before findText below looks for the stored choice.
    fillSoundPopup(m_soundPopup);
    m_tabData = tabData;
    // areThereChanges overwrites the live data before it compares, so the old label and notes
    // survive only in this copy.
    m_originalTabData = tabData->copy();
    if (!tabData->getLabel().isEmpty())
        m_tabLabelTextField->setText(tabData->getLabel());
    // These three are kept apart because a picked colour or pattern replaces the live values long
    // before the sheet ends; cancel writes them back.
    m_originalColor = tabData->getTabColor();
    m_originalPattern = tabData->getTabPattern();
    m_originalColorPath = tabData->getColorPath();
    m_tabColorWell->setColor(m_originalColor.isValid() ? m_originalColor : QColor(Qt::transparent));
    if (!m_originalPattern.isNull())
        m_tabColorWell->setPattern(m_originalPattern);
    if (!tabData->getNotes().isEmpty())
        m_notesTextArea->setPlainText(tabData->getNotes());
    showFont(m_defaultFontTextField, tabData->getDefaultFont().value_or(m_window->font()));
    m_newSound = tabData->getDefaultSound();
    const int index = m_soundPopup->findText(tabData->getSoundChoice());
    // findText gives -1 for a choice the popup does not list; the second entry is then selected.
    m_soundPopup->setCurrentIndex(index >= 0 ? index : 1);
    if (setsUpColorPanelAtLoad())
        setUpColorPanel();
}

void KavelTabPrefsController::setUpColorPanel()
{
    // The panel is shared by the whole application, so its target is claimed again each time it is
    // asked for here; otherwise a colour could go to whoever used it last.
    ColorPanel& panel = ColorPanel::shared();
    panel.setContinuous(false);
    panel.setTarget(this, [this]() { setTabColor(); });
    if (m_tabData && m_tabData->getTabColor().isValid())
        panel.setColor(m_tabData->getTabColor());
}

void KavelTabPrefsController::getColorPanel()
{
    setUpColorPanel();
    ColorPanel::shared().orderFront(m_window);
}

void KavelTabPrefsController::showBackground()
{
    // The cast gives null both for a controller that has been destroyed and for one that is no
    // ViewController, such as a PlaceholderTab. Nothing is painted then, but the data keeps the
    // new background. Callers check m_tabData first.
    if (auto* view = qobject_cast<ViewController*>(m_tabController.data()))
        view->setBackgroundBrush(m_tabData->getTabBrush());
}

void KavelTabPrefsController::setTabColor()
{
    if (!m_tabData)
        return;
    m_tabData->setTabColor(ColorPanel::shared().color());
    m_tabColorWell->setColor(m_tabData->getTabColor());
    // areThereChanges does not look at the background, so this flag is what makes ok save when
    // nothing else was edited.
    m_backgroundChanged = true;
    showBackground();
}

void KavelTabPrefsController::getPatternSelectionPanel()
{
    if (!m_tabData)
        return;
    const std::optional<IconPicker::Choice> choice =
        IconPicker::choose(m_window, KavelSkinController::localized(QStringLiteral("Choose a Pattern")),
                           libraryFolder(QStringLiteral("Backgrounds")), patternFileTypes());
    if (!choice)
        return;
    // Only the folder is kept, not the file: a pattern picked from /pics/wood.png stores /pics.
    // The picture itself goes into the data on the next line.
    m_tabData->setColorPath(QFileInfo(choice->path).absolutePath());
    m_tabData->setTabPattern(choice->image);
    m_tabColorWell->setPattern(choice->image);
    m_backgroundChanged = true;
    showBackground();
}

void KavelTabPrefsController::setClickSound()
{
    // The pick is held in m_newSound, where Play can use it, and reaches the tab only on OK. An
    // entry that is neither default nor none opens a chooser; dismissing it leaves the previous
    // sound in place.
    const QString choice = m_soundPopup->currentText();
    if (choice == soundDefault()) {
        m_newSound = ArchivedSound::named(QStringLiteral("Default.aiff"));
    } else if (choice == soundNone()) {
        m_newSound = ArchivedSound();
    } else if (const std::optional<ArchivedSound> chosen = chooseSound(m_newSound.name())) {
        m_newSound = *chosen;
    }
    m_isANewSound = true;
}

void KavelTabPrefsController::playClickSound()
{
    if (!m_newSound.isNull())
        SoundService::shared().play(m_newSound);
}

void KavelTabPrefsController::getFontPanel()
{
    showFontPanel(m_defaultFontTextField->font());
}

void KavelTabPrefsController::changeFont()
{
    // The panel's change is applied to the font the field has now, so successive changes build on
    // each other. The field holds the result until OK.
    showFont(m_defaultFontTextField, FontPanel::bounded(FontPanel::shared().convertFont(m_defaultFontTextField->font())));
    m_isANewFont = true;
}

void KavelTabPrefsController::setButtonsToDefault()
{
    // The answer arrives later, when this controller may already be gone; the guarded pointer
    // turns null in that case and the callback does nothing.
    QPointer<KavelTabPrefsController> self(this);
    askOnSheet(KavelSkinController::localized(
                   QStringLiteral("Are you sure you wish to reset buttons to the default.  This cannot be undone?")),
               KavelSkinController::localized(QStringLiteral("Cancel")), [self](int returnCode) {
                   if (!self || returnCode != Sheet::DefaultReturn || !self->m_tabData)
                       return;
                   // This writes straight into the tab's live items, and no copy of their old
                   // values is kept for cancel.
                   for (const KavelItemDataPtr& item : self->m_tabData->getItemData()) {
                       item->setCustomFont(false);
                       item->setSoundChoice(soundDefault());
                       item->setIconPicture(QImage());
                       item->setCustomIcon(false);
                       item->setLaunchApp(QString());
                       item->setClickSound(ArchivedSound());
                       item->setLabelFont(std::nullopt);
                   }
                   // Either way of ending the sheet checks this flag and passes the reset on to
                   // the dock.
                   self->m_reset = true;
               });
}

bool KavelTabPrefsController::areThereChanges()
{
    // Despite its name this writes the controls into the tab first and compares afterwards, so it
    // belongs only to the OK path; calling it earlier would leave edits that cancel does not undo.
    if (!m_tabData)
        return false;
    m_tabData->setLabel(m_tabLabelTextField->text());
    m_tabData->setNotes(m_notesTextArea->toPlainText());
    m_tabData->setDefaultFont(m_defaultFontTextField->font());
    const QString choice = m_soundPopup->currentText();
    if (choice == soundDefault()) {
        m_tabData->setSoundChoice(soundDefault());
        m_tabData->setDefaultSound(ArchivedSound::named(QStringLiteral("Default.aiff")));
    } else if (choice == soundNone()) {
        m_tabData->setSoundChoice(soundNone());
        m_tabData->setDefaultSound(ArchivedSound());
    } else {
        // Any other entry counts as custom and takes the sound held since loadData or the last
        // pick.
        m_tabData->setSoundChoice(soundCustom());
        m_tabData->setDefaultSound(m_newSound);
    }
    // Label and notes are compared by value, so renaming Work to Home and back is no change.
    // Sound, font and reset go by flags that are never cleared here, so picking the old font again
    // still counts.
    return m_tabData->getLabel() != m_originalTabData->getLabel()
           || m_tabData->getNotes() != m_originalTabData->getNotes() || m_isANewSound || m_isANewFont || m_reset;
}

void KavelTabPrefsController::ok()
{
    if (!m_tabData) {
        cancel();
        return;
    }
    // Taken from the copy because areThereChanges is about to replace the live label. The clash
    // test also comes before any write, so a refused label leaves the sheet open and the stored
    // label as it was.
    const QString oldLabel = m_originalTabData->getLabel();
    const QString newLabel = m_tabLabelTextField->text();
    // Tabs are found by their labels: a label another tab has would make two tabs one.
    if (newLabel != oldLabel && m_skinController) {
        TabViewItem* other = m_skinController->getTabViewItem(newLabel);
        if (other) {
            askOnSheet(KavelSkinController::localized(QStringLiteral("That tab label is already in use.")), QString(), {});
            return;
        }
    }
    orderOutPanels();
    // Called even when there is no skin controller, since this call is what stores the edits.
    const bool changed = areThereChanges();
    if (changed && m_skinController) {
        // The tab item still carries the old label here, so it must be looked up by that one and
        // renamed.
        if (newLabel != oldLabel) {
            if (TabViewItem* item = m_skinController->getTabViewItem(oldLabel))
                item->setLabel(newLabel);
        }
        m_skinController->updateTabData(m_tabData, m_reset);
        m_skinController->needToSave();
    } else if (m_backgroundChanged && m_skinController) {
        // A colour or pattern is shown at once; it must be kept too.
        m_skinController->needToSave();
    }
    endSheet(QDialog::Accepted);
    if (m_skinController)
        m_skinController->setPanelOpen(false);
}

void KavelTabPrefsController::cancel()
{
    orderOutPanels();
    if (m_tabData) {
        // Only the background needs undoing: label, notes, font and sound are not written to the
        // tab before OK. All three values go back before the view is repainted.
        m_tabData->setTabColor(m_originalColor);
        m_tabData->setTabPattern(m_originalPattern);
        m_tabData->setColorPath(m_originalColorPath);
        showBackground();
        // Buttons reset before Cancel stay reset: the dock must keep that.
        if (m_reset && m_skinController) {
            m_skinController->updateTabData(m_tabData, true);
            m_skinController->needToSave();
        }
    }
    endSheet(QDialog::Rejected);
    if (m_skinController)
        m_skinController->setPanelOpen(false);
}
