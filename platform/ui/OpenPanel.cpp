/*
 * Runs a modal file dialog and turns its outcome into an optional path; the fake answers from its
 * own fields and shows nothing. The dialog starts in the folder PanelFolder gives and hands back
 * the accepted file, so the next panel starts there; a cancel leaves that folder as it was.
 */
#include "OpenPanel.h"

#include "PanelFolder.h"

#include <QFileDialog>

std::optional<QString> DialogOpenPanel::runModal(QWidget* parent, const QStringList& fileTypes)
{
    QFileDialog dialog(parent);
    dialog.setDirectory(PanelFolder::start());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!fileTypes.isEmpty()) {
        QStringList patterns;
        for (const QString& type : fileTypes)
            patterns << QStringLiteral("*.") + type;
        // The types "png" and "jpg" give the filter "PNG/JPG (*.png *.jpg)".
        dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(fileTypes.join(QLatin1Char('/')).toUpper(),
                                                           patterns.join(QLatin1Char(' '))));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    PanelFolder::remember(files.first());
    return files.first();
}

std::optional<QString> FakeOpenPanel::runModal(QWidget*, const QStringList& fileTypes)
{
    ++runs;
    lastFileTypes = fileTypes;
    return answer;
}
