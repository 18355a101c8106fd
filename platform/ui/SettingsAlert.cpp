#include "SettingsAlert.h"

#include "DamagedFiles.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

#include <memory>

namespace SettingsAlert {

void install()
{
    // The alerts still open, by message: the same problem told again shows no second alert.
    auto open = std::make_shared<QHash<QString, QPointer<QMessageBox>>>();
    DamagedFiles::setReporter([open](const QString& message) {
        qWarning().noquote() << message;
        // Shown from the event loop: a problem found while starting up waits for the windows.
        QTimer::singleShot(0, qApp, [open, message] {
            if (QPointer<QMessageBox> shown = open->value(message))
                return;
            auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(), message, QMessageBox::Ok);
            box->setAttribute(Qt::WA_DeleteOnClose);
            open->insert(message, box);
            box->open();
        });
    });
}

} // namespace SettingsAlert
