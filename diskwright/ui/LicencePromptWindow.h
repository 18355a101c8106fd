#pragma once

#include "DiskwrightController.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// Shows an image's licence agreement and passes Agree or Disagree to the waiting mount.
class LicencePromptWindow : public QWidget
{
    Q_OBJECT
public:
    LicencePromptWindow(DiskwrightController& controller, QWidget* parent);

    QPlainTextEdit* textView() const { return m_text; }
    QPushButton* agreeButton() const { return m_agree; }
    QPushButton* disagreeButton() const { return m_disagree; }

    // Shows the waiting licence from its start, in the middle of the screen.
    void present();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DiskwrightController& m_controller;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_agree = nullptr;
    QPushButton* m_disagree = nullptr;
};
