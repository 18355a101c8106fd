/*
 * Runs a modal save dialog and returns the accepted path with the required extension in place. It
 * shares its starting folder with the open panel through PanelFolder, and a cancel changes nothing
 * there.
 */
#include "SavePanel.h"

#include "PanelFolder.h"

#include <QFileDialog>
#include <QStringList>

std::optional<QString> DialogSavePanel::runModal(QWidget* parent, const QString& requiredFileType)
{
    QFileDialog dialog(parent);
    dialog.setDirectory(PanelFolder::start());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!requiredFileType.isEmpty()) {
        dialog.setNameFilter(QStringLiteral("%1 (*.%2)").arg(requiredFileType.toUpper(), requiredFileType));
        dialog.setDefaultSuffix(requiredFileType);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    QString path = files.first();
    // The default suffix only applies to names without any extension; "tape.txt" still needs ".rtf".
    const QString extension = QLatin1Char('.') + requiredFileType;
    // Case is ignored: for "rtf", "tape.RTF" stays as it is and "tape.txt" becomes "tape.txt.rtf".
    if (!requiredFileType.isEmpty() && !path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;
    // The file need not exist yet; its parent folder is what gets noted.
    PanelFolder::remember(path);
    return path;
}
