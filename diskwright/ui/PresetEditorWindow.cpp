/*
 * Shows the controller's preset values in a form and sends each edit straight back to it. Edits
 * travel out through signals that only the user can trigger, and changes come back through
 * presetsChanged and prefsChanged, which refill the widgets. Because refilling does not fire the
 * outgoing signals, the two directions cannot chase each other in a loop.
 */
#include "PresetEditorWindow.h"

#include "FormatterValidators.h"
#include "WindowPlaces.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString t(const QString& english)
{
    return DiskwrightController::text(english);
}

// Setting a line edit's text moves its cursor to the end. Skipping equal text keeps the cursor
// where the user is typing when the controller sends back the value it was just given.
void showText(QLineEdit* field, const QString& value)
{
    if (field->text() != value)
        field->setText(value);
}

} // namespace

PresetEditorWindow::PresetEditorWindow(DiskwrightController& controller, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_controller(controller)
{
    setWindowTitle(t(QStringLiteral("Presets")));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_prefsSelect = new QComboBox(this);
    m_prefsSetting = new QLineEdit(this);
    // setValidator() does not take ownership, so the field is also made the validator's parent and
    // deletes it.
    m_prefsSetting->setValidator(new NameValidator(0, m_prefsSetting));
    m_imageDefault = new QLineEdit(this);
    m_imageDefault->setValidator(new NameValidator(0, m_imageDefault));
    m_volDefault = new QLineEdit(this);
    m_volDefault->setValidator(new NameValidator(27, m_volDefault));
    m_sizeDefault = new QLineEdit(this);
    m_sizeDefault->setValidator(new SizeValidator(m_sizeDefault));
    m_prefsFormat = new QComboBox(this);
    m_prefsFormat->addItems(DiskwrightController::formatTitles());
    form->addRow(t(QStringLiteral("Preset:")), m_prefsSelect);
    form->addRow(t(QStringLiteral("Preset name:")), m_prefsSetting);
    form->addRow(t(QStringLiteral("Image name:")), m_imageDefault);
    form->addRow(t(QStringLiteral("Volume name:")), m_volDefault);
    form->addRow(t(QStringLiteral("Size (MB):")), m_sizeDefault);
    form->addRow(t(QStringLiteral("Format:")), m_prefsFormat);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    m_deleteButton = new QPushButton(t(QStringLiteral("Delete")), this);
    m_addButton = new QPushButton(t(QStringLiteral("Add")), this);
    m_addButton->setDefault(true);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch(1);
    buttons->addWidget(m_addButton);
    layout->addLayout(buttons);

    // activated and textEdited fire for user input only. With currentIndexChanged or textChanged,
    // each refill in showFields() would be reported to the controller as an edit.
    connect(m_prefsSelect, &QComboBox::activated, &controller, &DiskwrightController::prefsSelectAction);
    connect(m_prefsSetting, &QLineEdit::textEdited, &controller, &DiskwrightController::editPrefsSetting);
    connect(m_imageDefault, &QLineEdit::textEdited, &controller, &DiskwrightController::editImageDefault);
    connect(m_volDefault, &QLineEdit::textEdited, &controller, &DiskwrightController::editVolDefault);
    connect(m_sizeDefault, &QLineEdit::textEdited, &controller, &DiskwrightController::editSizeDefault);
    // The format travels as its title, not its index; showFields() finds the row again by looking
    // that title up in the same list.
    connect(m_prefsFormat, &QComboBox::activated, this, [this](int index) { m_controller.prefsFormatAction(m_prefsFormat->itemText(index)); });
    connect(m_addButton, &QPushButton::clicked, &controller, &DiskwrightController::prefsAdd);
    connect(m_deleteButton, &QPushButton::clicked, &controller, &DiskwrightController::prefsDelete);
    connect(&controller, &DiskwrightController::presetsChanged, this, &PresetEditorWindow::showPresets);
    connect(&controller, &DiskwrightController::prefsChanged, this, &PresetEditorWindow::showFields);
    connect(&controller, &DiskwrightController::selectPrefsSettingRequested, this, [this] { m_prefsSetting->selectAll(); });
    showPresets();
    showFields();
    resize(380, 260);
    // The 380x260 size set above serves when no place has been kept, since a kept one is put on
    // the window at its first showing.
    WindowPlaces::attach(this, QStringLiteral("prefsPOS"));
}

// Row 0 is always "New Preset", so the preset at position n in presetNames() sits in row n + 1.
// Clearing the list loses the selection, which is why showFields() must follow.
void PresetEditorWindow::showPresets()
{
    m_prefsSelect->clear();
    m_prefsSelect->addItem(t(QStringLiteral("New Preset")));
    m_prefsSelect->addItems(m_controller.presetNames());
    showFields();
}

void PresetEditorWindow::showFields()
{
    // With three presets there are four rows, so a selection of 5 becomes 3 and -1 becomes 0.
    // std::clamp needs at least one row here, which showPresets() provides before the constructor
    // first calls this.
    m_prefsSelect->setCurrentIndex(std::clamp(m_controller.prefsSelect(), 0, m_prefsSelect->count() - 1));
    showText(m_prefsSetting, m_controller.prefsSetting());
    showText(m_imageDefault, m_controller.imageDefault());
    showText(m_volDefault, m_controller.volDefault());
    showText(m_sizeDefault, m_controller.sizeDefault());
    // indexOf() gives -1 for a title not in the list, and the first format is then shown instead
    // of an empty box.
    m_prefsFormat->setCurrentIndex(std::max(0, int(DiskwrightController::formatTitles().indexOf(m_controller.prefsFormat()))));
    m_addButton->setText(m_controller.prefsAddTitle());
    m_addButton->setEnabled(m_controller.prefsAddEnabled());
    m_deleteButton->setEnabled(m_controller.prefsDeleteEnabled());
}
