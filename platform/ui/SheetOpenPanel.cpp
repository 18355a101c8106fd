/*
 * Keeps one panel for the whole program in a static pointer and lets callers ask it for a file or
 * folder. shared() fills the pointer with the dialog panel when it is empty, and install()
 * replaces what it holds, so a reference from shared() lasts only until the next install(). The
 * dialog panel runs a FileOrFolderDialog and turns a cancel or an empty path into no value.
 */
#include "SheetOpenPanel.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

std::unique_ptr<SheetOpenPanel>& installed()
{
    static std::unique_ptr<SheetOpenPanel> panel;
    return panel;
}

// Qt's own dialog chooses either files or folders; this one lets the open button take a folder.
class FileOrFolderDialog final : public QFileDialog
{
public:
    FileOrFolderDialog(QWidget* parent, const QString& folder) : QFileDialog(parent, QString(), folder)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFile);
        setAcceptMode(QFileDialog::AcceptOpen);
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        // Only a single folder other than the one on display ends the dialog here; the rest goes
        // to QFileDialog::accept(), which in ExistingFile mode enters a folder instead of
        // returning it.
        if (chosen.size() == 1 && QFileInfo(chosen.first()).isDir() && chosen.first() != directory().absolutePath()) {
            m_folder = chosen.first();
            done(QDialog::Accepted);
            return;
        }
        QFileDialog::accept();
    }

    QString chosenPath() const
    {
        if (!m_folder.isEmpty())
            return m_folder;
        const QStringList chosen = selectedFiles();
        return chosen.isEmpty() ? QString() : chosen.first();
    }

private:
    QString m_folder;
};

} // namespace

SheetOpenPanel::~SheetOpenPanel() = default;

SheetOpenPanel& SheetOpenPanel::shared()
{
    std::unique_ptr<SheetOpenPanel>& panel = installed();
    if (!panel)
        panel = std::make_unique<DialogSheetOpenPanel>();
    return *panel;
}

void SheetOpenPanel::install(std::unique_ptr<SheetOpenPanel> panel)
{
    installed() = std::move(panel);
}

std::optional<QString> DialogSheetOpenPanel::chooseFileOrFolder(QWidget* window, const QString& startFolder)
{
    FileOrFolderDialog dialog(window, startFolder);
    dialog.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString path = dialog.chosenPath();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
