// The presets of the main window's pop-up and the preferences window that edits them.
#include "DiskwrightController.h"

#include "Formatters.h"

// Puts the window in its new-preset state: pop-up item 0, blank fields and the first format title.
// The closing checkButtons works from those values, so Add is enabled, Delete is not, and
// prefsChanged tells the window to show them.
void DiskwrightController::openPrefs()
{
    checkButtons();
    m_prefsSelect = 0;
    m_volDefault.clear();
    m_sizeDefault.clear();
    m_imageDefault.clear();
    m_prefsSetting.clear();
    m_prefsFormat = formatTitles().first();
    checkButtons();
}

void DiskwrightController::prefsSelectAction(int index)
{
    // Item 0 stands for no preset, so preset n of m_list is item n + 1. With three presets, index
    // 3 picks m_list.at(2), while 4 or a negative index falls back to item 0 and blank fields.
    m_prefsSelect = index;
    if (index <= 0 || index > m_list.size()) {
        m_prefsSelect = 0;
        m_imageDefault.clear();
        m_volDefault.clear();
        m_sizeDefault.clear();
        m_prefsSetting.clear();
        m_prefsFormat = formatTitles().first();
    } else {
        const QString title = m_list.at(index - 1);
        // The values lie in the order prefsAdd writes them: image, volume, size, format. value(i)
        // rather than an index lets a missing or short entry give empty text and a size of 0.
        const QVariantList preset = m_dict.value(title).toList();
        m_imageDefault = preset.value(0).toString();
        m_volDefault = preset.value(1).toString();
        m_sizeDefault = IntegerFormatter::stringForObjectValue(preset.value(2).toDouble());
        const QString format = preset.value(3).toString();
        // A stored format that is no longer among the titles is shown as the first one. It then
        // differs from the stored preset, so checkButtons offers Replace.
        m_prefsFormat = formatTitles().contains(format) ? format : formatTitles().first();
        m_prefsSetting = title;
    }
    emit selectImageFieldRequested();
    checkButtons();
}

void DiskwrightController::editImageDefault(const QString& value) { m_imageDefault = value; checkButtons(); }
void DiskwrightController::editVolDefault(const QString& value) { m_volDefault = value; checkButtons(); }
void DiskwrightController::editSizeDefault(const QString& value) { m_sizeDefault = value; checkButtons(); }
void DiskwrightController::editPrefsSetting(const QString& value) { m_prefsSetting = value; checkButtons(); }
void DiskwrightController::prefsFormatAction(const QString& title) { m_prefsFormat = title; checkButtons(); }

// Sets Add and Delete by comparing the form with the selected preset. Unchanged leaves Delete
// alone, changed values under the same name give Delete and Replace, and a different name or item
// 0 gives Add alone. It has to run after each change to the form or the selection.
void DiskwrightController::checkButtons()
{
    const QString selected = m_prefsSelect > 0 && m_prefsSelect <= m_list.size() ? m_list.at(m_prefsSelect - 1) : QString();
    const QVariantList preset = m_dict.value(selected).toList();
    const bool named = !selected.isEmpty() && m_prefsSetting == selected;
    QVariant size;
    IntegerFormatter::getObjectValue(&size, m_sizeDefault);
    // The size test guards the four index reads after it. Both sizes are compared as floats
    // because prefsAdd stores a float widened to double, so a field that reads 12.1 matches the
    // 12.1 saved from it.
    const bool same = named && preset.size() == 4 && m_imageDefault == preset[0].toString() && m_volDefault == preset[1].toString()
        && float(IntegerFormatter::floatValue(size)) == float(preset[2].toDouble()) && m_prefsFormat == preset[3].toString();
    if (same) {
        m_prefsDeleteEnabled = true;
        m_prefsAddEnabled = false;
        m_prefsAddTitle = text(QStringLiteral("Add"));
    } else if (named) {
        m_prefsDeleteEnabled = true;
        m_prefsAddEnabled = true;
        m_prefsAddTitle = text(QStringLiteral("Replace"));
    } else {
        m_prefsDeleteEnabled = false;
        m_prefsAddEnabled = true;
        m_prefsAddTitle = text(QStringLiteral("Add"));
    }
    emit prefsChanged();
}

// Checks the form, puts the preset in m_dict and m_list and writes the settings. Each refused
// check returns before the presets are touched.
void DiskwrightController::prefsAdd()
{
    if (m_imageDefault.isEmpty() || m_volDefault.isEmpty() || m_sizeDefault.isEmpty() || m_prefsSetting.isEmpty()) {
        alert(AlertKind::Caution, text(QStringLiteral("Please fill in all fields.")),
              text(QStringLiteral("Please check that you have filled in all four fields.")), AlertWindow::Prefs);
        return;
    }
    QVariant sizeValue;
    if (!IntegerFormatter::getObjectValue(&sizeValue, m_sizeDefault)) {
        alert(AlertKind::Caution, text(QStringLiteral("The volume size cannot be read.")), unreadableSize(m_sizeDefault), AlertWindow::Prefs);
        return;
    }
    // Text such as "-5" comes back from getObjectValue as a string, and floatValue turns it into
    // -5, so the minimum below catches it too.
    const float size = float(IntegerFormatter::floatValue(sizeValue));
    if (size < 4.0f) {
        alert(AlertKind::Caution, text(QStringLiteral("Volume size is too small.")),
              text(QStringLiteral("The volume size must be 4MB or greater.")), AlertWindow::Prefs);
        // The field is set to the minimum but nothing is saved; the user has to press the button
        // again.
        m_sizeDefault = IntegerFormatter::stringForObjectValue(4.0);
        emit prefsChanged();
        return;
    }
    const QString name = m_prefsSetting;
    // Kept so that a refused save can put back both the values and the order of the pop-up.
    const QVariantMap storedDict = m_dict;
    const QStringList storedList = m_list;
    m_dict.insert(name, QVariantList{m_imageDefault, m_volDefault, double(size), m_prefsFormat});
    addPresetItem(name);
    QString refusal;
    if (!storePresets(&refusal)) {
        m_dict = storedDict;
        m_list = storedList;
        alert(AlertKind::Caution, text(QStringLiteral("The preset cannot be saved.")),
              text(QStringLiteral("The settings file cannot hold it: %1.")).arg(refusal), AlertWindow::Prefs);
        return;
    }
    // addPresetItem may have moved the name to the end, so its item is looked up again, plus one
    // for item 0.
    m_prefsSelect = int(m_list.indexOf(name)) + 1;
    checkButtons();
    // A replaced preset changes the order of the list, so an old index in the main window could
    // point at another preset.
    m_mainSelect = 0;
    m_volField.clear();
    m_sizeField.clear();
    m_imageField.clear();
    emit presetsChanged();
    emit formChanged();
    emit selectPrefsSettingRequested();
}

void DiskwrightController::addPresetItem(const QString& name)
{
    // A name is listed once: a replaced preset moves to the end, as its pop-up items do.
    m_list.removeAll(name);
    m_list.append(name);
}

void DiskwrightController::prefsDelete()
{
    if (m_prefsSelect <= 0 || m_prefsSelect > m_list.size())
        return;
    // The title is copied first because the list it comes from is about to lose it.
    const QString title = m_list.at(m_prefsSelect - 1);
    m_dict.remove(title);
    m_list.removeAll(title);
    storePresets();
    m_volDefault.clear();
    m_sizeDefault.clear();
    m_imageDefault.clear();
    m_prefsSetting.clear();
    m_prefsSelect = 0;
    m_mainSelect = 0;
    emit presetsChanged();
    emit formChanged();
    emit selectPrefsSettingRequested();
    checkButtons();
}
