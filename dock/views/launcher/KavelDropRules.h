#pragma once

#include "DragPasteboard.h"

#include <QString>
#include <QStringList>

#include <optional>

// How the launcher matrix sorts a drop and which operation it answers, with no widgets.
namespace KavelDropRules {

// What a drop carries.
enum class DropKind { None, LocalItem, DockItem, DockTab, Files, Email, WebLink };
// A drag of file names, with the drag's string when it has one: a first name holding ".vcf"
// (any letter case) is an address card; a "file://" string a web link; a vCard string e-mail.
DropKind classifyFiles(const QStringList& names, const std::optional<QString>& string);
// A drag of text: link schemes give web links; "mailto:", cards, address lists and any other
// text give e-mail (which falls back to a web link); empty text or text beginning with "@" a web link.
DropKind classifyString(const QString& string);

// What a drag over the matrix is answered with (old operation values), and what it does to the
// highlighted cell and the Option and Command flags.
enum class Highlight { Unchanged, Clear, UnderPointer };
struct OperationChoice
{
    int operation = DragPasteboard::OperationNone;
    Highlight highlight = Highlight::Unchanged;
    bool setsFlags = false;
    bool option = false;
    bool command = false;
    friend bool operator==(const OperationChoice&, const OperationChoice&) = default;
};
// `sourceMask` is the drag's operations narrowed by the keys; `canDropItem` says the dragged item
// is a file, folder or application.
OperationChoice chooseOperation(DropKind kind, int sourceMask, bool canDropItem);

} // namespace KavelDropRules
