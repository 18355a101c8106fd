/*
 * Builds the dialog that asks for a new tab's label and returns it, not yet shown, together with
 * its text field, leaving it to the caller to show it, read the field and close it.
 */
#include "KavelAddTabSheet.h"

#include "KavelSkinController.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

KavelAddTabSheet KavelAddTabSheet::create(QWidget* window, const std::function<void()>& add,
                                          const std::function<void()>& cancel)
{
    KavelAddTabSheet made;
    made.sheet = new QDialog(window);
    made.sheet->setObjectName(QStringLiteral("AddTabSheet"));
    // The field starts with the localized "Untitled", so an Add with no typing still yields a
    // label.
    made.labelField = new QLineEdit(KavelSkinController::localized(QStringLiteral("Untitled")), made.sheet);
    made.labelField->setObjectName(QStringLiteral("TabLabelField"));
    made.labelField->setMinimumWidth(180);
    auto* form = new QFormLayout;
    form->addRow(KavelSkinController::localized(QStringLiteral("Tab Label:")), made.labelField);
    auto* buttons = new QDialogButtonBox(made.sheet);
    buttons->addButton(KavelSkinController::localized(QStringLiteral("Add")), QDialogButtonBox::AcceptRole)
        ->setDefault(true);
    buttons->addButton(KavelSkinController::localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(made.sheet);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The dialog is the receiver of both connections, so they end with it; whatever the callbacks
    // capture must stay valid until then.
    QObject::connect(buttons, &QDialogButtonBox::accepted, made.sheet, add);
    QObject::connect(buttons, &QDialogButtonBox::rejected, made.sheet, cancel);
    return made;
}
