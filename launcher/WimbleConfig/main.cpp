#include "ConfigWindow.h"
#include "ItemCollection.h"
#include "SettingsAlert.h"

#include <QApplication>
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
    window.saveContents();
    return status;
}
