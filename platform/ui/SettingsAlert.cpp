#include "SettingsAlert.h"

#include "DamagedFiles.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtDebug>

namespace SettingsAlert {

void install()
{
    DamagedFiles::setReporter([](const QString& message) {
        qWarning().noquote() << message;
        // Shown from the event loop: a problem found while starting up waits for the windows.
        QTimer::singleShot(0, qApp, [message] {
            auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(), message, QMessageBox::Ok);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
    });
}

} // namespace SettingsAlert
