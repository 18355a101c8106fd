/*
 * Gives the program one replaceable panel for choosing a file, made as a dialog on first use, with
 * helpers that check a file's type and pick the starting folder.
 */
#include "FilePanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

FilePanel::~FilePanel() = default;

namespace {

std::unique_ptr<FilePanel>& installed()
{
    static std::unique_ptr<FilePanel> panel;
    return panel;
}

} // namespace

FilePanel& FilePanel::shared()
{
    std::unique_ptr<FilePanel>& panel = installed();
    if (!panel)
        panel = std::make_unique<DialogFilePanel>();
    return *panel;
}

void FilePanel::install(std::unique_ptr<FilePanel> panel)
{
    // This destroys the previous panel, so references from shared end here; after a null, the next
    // shared call makes a new dialog panel.
    installed() = std::move(panel);
}

bool FilePanel::hasType(const QString& path, const QStringList& types)
{
    if (types.isEmpty())
        return true;
    // Only the part after the last dot counts: "a.tar.gz" has the suffix "gz".
    const QString suffix = QFileInfo(path).suffix();
    for (const QString& type : types) {
        if (suffix.compare(type, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString FilePanel::startFolderOrHome(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

std::optional<QString> DialogFilePanel::chooseFile(QWidget* parent, const QString& title, const QString& startFolder,
                                                   const QStringList& types)
{
    // Each type is offered in both cases, so "Html" gives "(*.html *.HTML)"; a type without
    // letters gives one pattern.
    QStringList patterns;
    for (const QString& type : types) {
        patterns << QStringLiteral("*.") + type.toLower();
        if (type.toUpper() != type.toLower())
            patterns << QStringLiteral("*.") + type.toUpper();
    }
    patterns.removeDuplicates();
    QFileDialog dialog(parent, title, startFolderOrHome(startFolder));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!patterns.isEmpty())
        dialog.setNameFilter(QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' '))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    // An empty answer means a cancelled dialog or a choice that is no file of the wanted types.
    if (!QFileInfo(chosen).isFile() || !hasType(chosen, types))
        return std::nullopt;
    return chosen;
}
