#include "AscenderRun.h"
#include "Bundle.h"
#include "FontConfigurationLoader.h"
#include "SettingsAlert.h"

#include <QApplication>
#include <QTextStream>

#include <clocale>

int main(int argc, char** argv)
{
    FontConfigurationLoader fonts;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Ascender"));
    SettingsAlert::install();
    fonts.wait();
    const Ascender ascender(Ascender::helperInBundle(Bundle::mainBundle().bundlePath()));
    AscenderRun run = AscenderRun::withDialogs();
    const auto shown = run.alert;
    run.alert = [shown](const QString& title, const QString& message) {
        QTextStream(stderr) << "Ascender: " << title << ": " << message << Qt::endl;
        shown(title, message);
    };
    return run.run(ascender);
}
