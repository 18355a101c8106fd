/*
 * The button, Escape and the timer all end in closing the box, which frees it and its child timer,
 * so a caller that keeps the returned pointer needs a QPointer.
 */
#include "UserNotice.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace UserNotice {

QMessageBox* display(double timeoutSeconds, const QString& header, const QString& message, const QString& button)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, header, header, QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("UserNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setInformativeText(message);
    QPushButton* only = box->addButton(button.isEmpty() ? QStringLiteral("OK") : button, QMessageBox::AcceptRole);
    // Without an escape button a message box refuses to close.
    box->setEscapeButton(only);
    // NaN, infinity, zero and negatives leave the box open until the user closes it.
    if (std::isfinite(timeoutSeconds) && timeoutSeconds > 0) {
        auto* timer = new QTimer(box);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, box, &QWidget::close);
        // The one-day cap keeps the milliseconds within int: 2.5 gives 2500.
        timer->start(int(std::min(timeoutSeconds, 86400.0) * 1000));
    }
    box->show();
    return box;
}

} // namespace UserNotice
