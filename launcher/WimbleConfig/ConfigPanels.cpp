/*
 * Keeps the one set of panels the program asks its questions through, and answers them with Qt's
 * own modal dialogs. Callers go through shared(), which makes the dialog set unless install() has
 * put another in its place. A cancelled choice comes back as nullopt, so one test covers it.
 */
#include "ConfigPanels.h"

#include "LibraryPaths.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

std::unique_ptr<ConfigPanels>& installed()
{
    static std::unique_ptr<ConfigPanels> panels;
    return panels;
}

} // namespace

ConfigPanels::~ConfigPanels() = default;

ConfigPanels& ConfigPanels::shared()
{
    // Made on demand: with a set installed before the first question, no dialog set is built.
    // Installing null brings the dialogs back at the next call.
    if (!installed())
        installed() = std::make_unique<DialogConfigPanels>();
    return *installed();
}

void ConfigPanels::install(std::unique_ptr<ConfigPanels> panels)
{
    // The set held before is destroyed here, so a reference kept from an earlier shared() is no
    // longer valid.
    installed() = std::move(panels);
}

QString ConfigPanels::applicationsFolder()
{
    const QString folder = QStringLiteral("/usr/share/applications");
    return QFileInfo(folder).isDir() ? folder : LibraryPaths::home();
}

std::optional<QStringList> DialogConfigPanels::chooseItems(QWidget* parent)
{
    const QStringList paths = QFileDialog::getOpenFileNames(parent, QObject::tr("Add Items"), applicationsFolder());
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}

std::optional<QString> DialogConfigPanels::chooseFolder(QWidget* parent)
{
    const QString path = QFileDialog::getExistingDirectory(parent, QObject::tr("Add Folder"), LibraryPaths::home());
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> DialogConfigPanels::chooseImage(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, QObject::tr("Set Dock Image"), LibraryPaths::home());
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void DialogConfigPanels::alert(QWidget* parent, const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Ok, parent);
    box.setInformativeText(message);
    box.exec();
}

bool DialogConfigPanels::closeWithoutSaving(QWidget* parent, const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box.setInformativeText(message + QLatin1Char('\n') + QObject::tr("If you close now, your changes are lost."));
    QPushButton* stay = box.addButton(QObject::tr("Don't Close"), QMessageBox::RejectRole);
    QPushButton* close = box.addButton(QObject::tr("Close Anyway"), QMessageBox::DestructiveRole);
    box.setDefaultButton(stay);
    // Escape and closing the box both count as staying, so the result is true for an explicit
    // Close Anyway alone.
    box.setEscapeButton(stay);
    box.exec();
    return box.clickedButton() == close;
}
