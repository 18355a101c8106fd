#pragma once

#include "CarbonTypes.h"

#include <QString>

class QWidget;

// Windows made from interface files: Qt Designer ".ui" files read at run time. What a dockling's
// windows need is understood: QWidget, QDialog, QFrame, QGroupBox, QLabel, QPushButton,
// QToolButton, QCheckBox, QRadioButton, QLineEdit, QSlider, QProgressBar and QListWidget (its
// items are the dockling's to add); absolute geometry or
// box and grid layouts; the usual properties (geometry, sizes, text, windowTitle, toolTip,
// alignment, enabled, checked, wordWrap, pixmap, icon, font, styleSheet). Other properties become
// dynamic properties of the widget. Other widget classes become plain widgets.
//
// A control is found by (signature, id) through its object name "<signature>_<id>", e.g. "logo_1".
// A control with the string property "iconType" shows the icon registered under that type and the
// creator of its "iconCreator" property, or else the creator the window is made for (see
// IconRegistry), when the window is made.
namespace carbon::InterfaceFile {

// The window named windowName, the file's top-level widget. nullptr with kFileNotFoundErr when the
// file is missing or its window has another name, kParamErr when the file is damaged.
QWidget* createWindow(const QString& path, const QString& windowName, FourCC creator = 0, Status* status = nullptr,
                      QString* error = nullptr);

QString controlName(FourCC signature, int32_t id);
QWidget* findControl(const QWidget* window, FourCC signature, int32_t id);

} // namespace carbon::InterfaceFile
