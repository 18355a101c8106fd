/*
 * Hands out either the installed panel or the desktop's dialog, which runs modally and returns one
 * folder or nothing.
 */
#include "FolderPanel.h"

#include <QDir>
#include <QFileDialog>

namespace {
// A static inside a function is made on first use, so the order of static initialisation does not
// matter.
std::unique_ptr<FolderPanel>& installed()
{
    static std::unique_ptr<FolderPanel> panel;
    return panel;
}
} // namespace

FolderPanel::~FolderPanel() = default;

FolderPanel& FolderPanel::shared()
{
    static DialogFolderPanel dialog;
    return installed() ? *installed() : dialog;
}

void FolderPanel::install(std::unique_ptr<FolderPanel> panel)
{
    // Destroys the panel installed before, so a reference kept from shared() must not outlive this
    // call.
    installed() = std::move(panel);
}

std::optional<QString> DialogFolderPanel::chooseFolder(QWidget* parent)
{
    QFileDialog dialog(parent, QObject::tr("Choose a Folder"), QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}
