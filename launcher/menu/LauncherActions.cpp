/*
 * Turns a chosen menu entry into its effect: perform() switches on the entry's action and passes
 * its path or paths on, mostly to end in a launch or a file open by the shared Workspace. Items go
 * through open(), which checks the path first. itemSelected() adds what follows a failed open,
 * where the policy given to the constructor decides between silence and trying text editors before
 * alert(). The installed alert is one for the whole process, not one for each object.
 */
#include "LauncherActions.h"

#include "Bundle.h"
#include "Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The desktop's text editors, in the order they are tried.
const QStringList& textEditors()
{
    static const QStringList editors{QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),
                                     QStringLiteral("mousepad"), QStringLiteral("kwrite"),
                                     QStringLiteral("kate"), QStringLiteral("xed"), QStringLiteral("pluma"),
                                     QStringLiteral("featherpad")};
    return editors;
}

// A function-local static, made at first use, so setAlert() and alert() share one object. While it
// is empty, alert() shows a message box.
LauncherActions::Alert& installedAlert()
{
    static LauncherActions::Alert alert;
    return alert;
}

} // namespace

void LauncherActions::setAlert(Alert alert)
{
    installedAlert() = std::move(alert);
}

void LauncherActions::alert(const QString& title, const QString& message)
{
    if (installedAlert()) {
        installedAlert()(title, message);
        return;
    }
    // It does not wait: the Dock (or the tray) goes on while the alert is up.
    auto* box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok);
    // Nothing keeps a pointer to the box, so closing it must also free it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Qt would otherwise guess the format, and a path that looks like HTML would be rendered
    // instead of shown as written.
    box->setTextFormat(Qt::PlainText);
    box->show();
}

LauncherActions::LauncherActions(const QString& carrierBundle, OnFailedOpen onFailedOpen)
    : m_carrier(carrierBundle), m_onFailedOpen(onFailedOpen)
{
}

void LauncherActions::perform(const WimbleMenuEntry& entry)
{
    using Action = WimbleMenuEntry::Action;
    // An entry without paths gives an empty string here, where at(0) would be out of range. The
    // launching cases below then do nothing, and itemSelected() treats it as a failed open.
    const QString first = entry.paths.value(0);
    switch (entry.action) {
    case Action::None: break;
    case Action::Quit:
        if (onQuit)
            onQuit();
        break;
    case Action::Configure: configure(); break;
    case Action::RunAsAdministrator: runAppAsRoot(); break;
    case Action::Find:
    case Action::SettingsPanel:
        if (!first.isEmpty())
            Workspace::shared().launchApplication(first);
        break;
    case Action::OpenItem: itemSelected(first); break;
    case Action::OpenWorkset: openWorkset(entry.paths); break;
    }
}

QString LauncherActions::carriedApplication(const QString& name) const
{
    const std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(m_carrier);
    // An empty path, for want of a bundle or of the resource, makes configure() and runAppAsRoot()
    // return false without launching.
    return bundle ? bundle->pathForResource(name, QStringLiteral("app")) : QString();
}

bool LauncherActions::configure()
{
    const QString path = carriedApplication(QStringLiteral("Wimble Config"));
    return !path.isEmpty() && Workspace::shared().launchApplication(path);
}

bool LauncherActions::runAppAsRoot()
{
    const QString path = carriedApplication(QStringLiteral("Ascender"));
    return !path.isEmpty() && Workspace::shared().launchApplication(path);
}

bool LauncherActions::open(const QString& path)
{
    // Paths come from a file anyone could have written: only absolute ones, each handed over as
    // one argument.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo::exists(path))
        return false;
    Workspace& workspace = Workspace::shared();
    if (workspace.isApplication(path))
        return workspace.launchApplication(path);
    return workspace.openFile(path);
}

bool LauncherActions::itemSelected(const QString& path)
{
    if (open(path))
        return true;
    if (m_onFailedOpen == OnFailedOpen::Ignore)
        return false;
    // Only an existing regular file is offered to the editors; a folder or a missing path goes
    // straight to the alert. The first editor that is found and opens the file ends the search.
    if (QDir::isAbsolutePath(path) && QFileInfo(path).isFile()) {
        for (const QString& editor : textEditors()) {
            const QString application = Workspace::shared().fullPathForApplication(editor);
            if (!application.isEmpty() && Workspace::shared().openFile(path, application))
                return true;
        }
    }
    alert(QStringLiteral("Could not open"), path);
    return false;
}

void LauncherActions::openWorkset(const QStringList& paths)
{
    // Each path stands alone: one that fails brings up no editor or alert, whatever m_onFailedOpen
    // says, and the rest are still tried.
    for (const QString& path : paths)
        open(path);
}
