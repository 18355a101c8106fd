#include "ConfigWindow.h"
#include "ItemCollection.h"
#include "SettingsAlert.h"

#include <QApplication>
#include <QtDebug>
#include <QDir>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Wimble Config"));
    SettingsAlert::install();
    QDir().mkpath(ItemCollection::folderPath());

    ConfigWindow window(ItemCollection::sharedItemCollection());
    window.show();
    const int status = app.exec();
    // One last try for edits the window let go when asked; the person has already been told.
    QString error;
    if (!ItemCollection::sharedItemCollection().save(&error))
        qWarning().noquote() << "Wimble Config: the launcher items could not be saved:" << error;
    return status;
}
