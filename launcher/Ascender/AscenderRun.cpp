/*
 * Runs the program once: asks for an item, hands it to Ascender and turns the outcome into an exit
 * status. run() reaches the user only through the two functions of the struct, which withDialogs
 * fills with Qt's dialogs, so both must be set before it is called.
 */
#include "AscenderRun.h"

#include "LibraryPaths.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QObject>

AscenderRun AscenderRun::withDialogs()
{
    AscenderRun run;
    run.chooseItem = []() -> std::optional<QString> {
        const QString applications = QStringLiteral("/usr/share/applications");
        const QString start = QFileInfo(applications).isDir() ? applications : LibraryPaths::home();
        const QString path = QFileDialog::getOpenFileName(nullptr, QObject::tr("Open As Administrator"), start);
        // A cancelled dialog gives an empty string; turned into nothing, it lets run() end with 0
        // without calling Ascender.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    run.alert = [](const QString& title, const QString& message) {
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Ok);
        box.setInformativeText(message);
        // Blocks until the box is closed, so run() does not return before the user has seen the
        // message.
        box.exec();
    };
    return run;
}

int AscenderRun::run(const Ascender& ascender) const
{
    const std::optional<QString> path = chooseItem();
    if (!path)
        return 0;
    const Ascender::Result result = ascender.openItemAtPathAsRoot(*path);
    switch (result.outcome) {
    case Ascender::Outcome::Opened:
    case Ascender::Outcome::Dismissed: return 0;
    case Ascender::Outcome::NotAuthorised: alert(QObject::tr("Not authorised"), result.message); return 1;
    case Ascender::Outcome::NoAgent: alert(QObject::tr("No authentication agent"), result.message); return 1;
    case Ascender::Outcome::Missing: alert(QObject::tr("Cannot open as administrator"), result.message); return 1;
    case Ascender::Outcome::Failed: alert(QObject::tr("Could not open"), result.message); return 1;
    }
    return 1;
}
