/*
 * Builds a window with a read-only text and two buttons wired straight to the controller, and
 * refills it from the controller each time it is presented. The window keeps no answer of its own:
 * whether one is still owed is asked of the controller when the window closes.
 */
#include "LicencePromptWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

// Qt::Window makes this a separate top-level window even though it has a parent; the parent still
// deletes it.
LicencePromptWindow::LicencePromptWindow(DiskwrightController& controller, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_controller(controller)
{
    setWindowTitle(DiskwrightController::text(QStringLiteral("Software License Agreement")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(DiskwrightController::text(QStringLiteral("This image carries a licence agreement. Mount it only if you agree.")), this));
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    layout->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    m_disagree = new QPushButton(DiskwrightController::text(QStringLiteral("Disagree")), this);
    m_agree = new QPushButton(DiskwrightController::text(QStringLiteral("Agree")), this);
    m_agree->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_disagree);
    buttons->addWidget(m_agree);
    layout->addLayout(buttons);
    resize(560, 480);

    connect(m_agree, &QPushButton::clicked, &controller, &DiskwrightController::agreementAgree);
    connect(m_disagree, &QPushButton::clicked, &controller, &DiskwrightController::agreementDisagree);
}

// Text and button names are fetched before show(), so a window used for an earlier image does not
// flash its old licence.
void LicencePromptWindow::present()
{
    m_text->setPlainText(m_controller.licenceText());
    // The agreement's instructions name these buttons in its own language.
    m_agree->setText(m_controller.licenceAgreeName());
    m_disagree->setText(m_controller.licenceDisagreeName());
    m_text->verticalScrollBar()->setValue(0);
    m_text->moveCursor(QTextCursor::Start);
    // Subtracting half the window centres it: on a 1920x1080 area at 0,0 the centre is 959,539,
    // and less 279,239 for a 560x480 window that gives 680,300.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void LicencePromptWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window is a refusal: the mount must not wait for ever.
    if (m_controller.licencePromptVisible())
        m_controller.agreementDisagree();
    event->accept();
}
