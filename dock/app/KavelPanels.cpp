/*
 * Asks the person for a skin folder or a yes-or-no answer through one shared, replaceable object.
 * Callers go through shared(), which makes the dialog version when none is installed; install()
 * swaps in another and destroys the previous one, so a reference from shared() must not be kept
 * across it.
 */
#include "KavelPanels.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

std::unique_ptr<KavelPanels>& installed()
{
    static std::unique_ptr<KavelPanels> panels;
    return panels;
}

} // namespace

KavelPanels::~KavelPanels() = default;

KavelPanels& KavelPanels::shared()
{
    std::unique_ptr<KavelPanels>& panels = installed();
    if (!panels)
        panels = std::make_unique<DialogKavelPanels>();
    return *panels;
}

void KavelPanels::install(std::unique_ptr<KavelPanels> panels)
{
    installed() = std::move(panels);
}

std::optional<QString> DialogKavelPanels::chooseSkinBundle(QWidget* parent, const QString& startFolder)
{
    // A skin bundle is a folder, so the dialog chooses folders; only a ".klskin" one is taken.
    QFileDialog dialog(parent, QObject::tr("Add Skin"), startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // A refused folder reopens the same dialog until a fitting one is chosen or the person
    // cancels. The suffix is the part after the last dot and is compared case-sensitively, so
    // "a.b.klskin" passes.
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString chosen = dialog.selectedFiles().first();
        if (QFileInfo(chosen).suffix() == QLatin1String("klskin"))
            return chosen;
        QMessageBox::information(&dialog, QObject::tr("Add Skin"),
                                 QObject::tr("Please choose a skin: a folder whose name ends in \".klskin\"."));
    }
    return std::nullopt;
}

bool DialogKavelPanels::confirm(QWidget* parent, const QString& title, const QString& message,
                                const QString& defaultButton, const QString& otherButton)
{
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box.setInformativeText(message);
    QPushButton* yes = box.addButton(defaultButton, QMessageBox::AcceptRole);
    box.addButton(otherButton, QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    if (parent)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
    // Escape or closing the box counts as the reject button, so both give false.
    return box.clickedButton() == yes;
}
