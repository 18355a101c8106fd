#pragma once

#include <functional>

class QDialog;
class QLineEdit;
class QWidget;

// The add-tab sheet of a dock window: a label field with Add and Cancel. The buttons only call
// back; the controller ends the sheet.
class KavelAddTabSheet
{
public:
    QDialog* sheet = nullptr;
    QLineEdit* labelField = nullptr;

    static KavelAddTabSheet create(QWidget* window, const std::function<void()>& add, const std::function<void()>& cancel);
};
