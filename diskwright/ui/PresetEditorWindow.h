#pragma once

#include "DiskwrightController.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

// The preset editor: a preset's name, image and volume names, size and format, stored with Add
// (or Replace) and removed with Delete. The controller owns every value shown.
class PresetEditorWindow : public QWidget
{
    Q_OBJECT
public:
    PresetEditorWindow(DiskwrightController& controller, QWidget* parent);

    QComboBox* prefsSelect() const { return m_prefsSelect; }
    QLineEdit* prefsSetting() const { return m_prefsSetting; }
    QLineEdit* imageDefault() const { return m_imageDefault; }
    QLineEdit* volDefault() const { return m_volDefault; }
    QLineEdit* sizeDefault() const { return m_sizeDefault; }
    QComboBox* prefsFormatButton() const { return m_prefsFormat; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }

private:
    void showPresets();
    void showFields();

    DiskwrightController& m_controller;
    QComboBox* m_prefsSelect = nullptr;
    QLineEdit* m_prefsSetting = nullptr;
    QLineEdit* m_imageDefault = nullptr;
    QLineEdit* m_volDefault = nullptr;
    QLineEdit* m_sizeDefault = nullptr;
    QComboBox* m_prefsFormat = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
};
