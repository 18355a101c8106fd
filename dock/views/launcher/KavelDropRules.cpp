/*
 * Sorts a drop by its file names or its text, then picks the operation and highlight for a drag of
 * that kind. The functions keep no state and touch no widgets: a kind from classifyFiles or
 * classifyString goes into chooseOperation with the operation mask. The tests run in order and the
 * first match wins, so moving one changes the answer.
 */
#include "KavelDropRules.h"

#include "KavelAddressParsers.h"

namespace KavelDropRules {

using KavelAddressParsers::beginsWith;

namespace {
const QString kMailto = QStringLiteral("mailto:");
}

DropKind classifyFiles(const QStringList& names, const std::optional<QString>& string)
{
    // An empty list gives an empty name, which finds nothing. The match must be at index 1 or
    // later: "a.vcf" passes, while a bare ".vcf" sits at 0 and goes on to the string tests.
    if (names.value(0).indexOf(QStringLiteral(".vcf"), 0, Qt::CaseInsensitive) >= 1)
        return DropKind::Email;
    if (!string)
        return DropKind::Files;
    if (beginsWith(*string, QStringLiteral("file://")))
        return DropKind::WebLink;
    if (beginsWith(*string, QStringLiteral("begin:vcard")))
        return DropKind::Email;
    return DropKind::Files;
}

DropKind classifyString(const QString& string)
{
    for (const char* scheme : {"http://", "file://", "news://", "ftp://"}) {
        if (beginsWith(string, QLatin1String(scheme)))
            return DropKind::WebLink;
    }
    if (beginsWith(string, kMailto))
        return DropKind::Email;
    if (beginsWith(string, QStringLiteral("https://")))
        return DropKind::WebLink;
    if (beginsWith(string, QStringLiteral("begin:vcard")) || beginsWith(string, QStringLiteral("Nickname: ")))
        return DropKind::Email;
    const QString trimmed = string.trimmed();
    if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('@')))
        return DropKind::Email;
    return DropKind::WebLink;
}

OperationChoice chooseOperation(DropKind kind, int mask, bool canDropItem)
{
    constexpr int copy = DragPasteboard::OperationCopy;
    constexpr int link = DragPasteboard::OperationLink;
    constexpr int generic = DragPasteboard::OperationGeneric;
    constexpr int move = DragPasteboard::OperationMove;
    const auto flags = [](int operation, Highlight highlight, bool option, bool command) {
        return OperationChoice{operation, highlight, true, option, command};
    };
    const auto unchanged = [](int operation) { return OperationChoice{operation, Highlight::Unchanged, false, false, false}; };
    switch (kind) {
    case DropKind::DockItem:
    case DropKind::DockTab:
        // Link or move outranks copy here, so a mask of copy and move answers generic.
        if (mask & (link | move))
            return flags(generic, Highlight::Clear, false, false);
        if (mask & copy)
            return flags(copy, Highlight::Clear, true, false);
        // Link, move and copy are ruled out by now, so a mask of 0 ends here and answers link.
        if (!(mask & generic))
            return unchanged(link);
        if (canDropItem)
            return flags(generic, Highlight::UnderPointer, false, true);
        return unchanged(generic);
    case DropKind::Files:
        if (mask & link)
            return flags(link, Highlight::Clear, false, false);
        if (mask & copy)
            return flags(copy, Highlight::UnderPointer, true, false);
        return flags(generic, Highlight::UnderPointer, false, true);
    case DropKind::LocalItem:
        if (mask & (link | move))
            return flags(generic, Highlight::Clear, false, false);
        if ((mask & copy) && canDropItem)
            return flags(copy, Highlight::UnderPointer, true, false);
        if (mask & copy)
            return unchanged(copy);
        // A plain generic drag moves the highlight only for an item that can be dropped.
        if (!(mask & generic) || !canDropItem)
            return unchanged(generic);
        return flags(generic, Highlight::UnderPointer, false, true);
    case DropKind::WebLink:
    case DropKind::Email:
        return unchanged(generic);
    case DropKind::None:
        break;
    }
    return unchanged(DragPasteboard::OperationNone);
}

} // namespace KavelDropRules
