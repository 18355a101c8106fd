#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the launcher makes of text dragged onto it, with no widgets: web links, e-mail addresses
// and the address forms of three mail programs (the plain-text address list of one, vCard cards,
// and the "Name <address>" lines of another).
//
// Texts are read as the old scanner read them: leading white space and line ends are skipped
// before a test and prefixes compare in any letter case unless said otherwise. A line ends at a
// carriage return or a line feed (the old texts used the first, Linux programs send the second).
// Every loop is bounded by the text, and address text longer than kMaxAddressText is not parsed.
namespace KavelAddressParsers {

constexpr qsizetype kMaxAddressText = 64 * 1024;

// At least one character before the first "@" and a "." somewhere after it.
bool isAnEmail(const QString& text);

// True when the text, after leading white space, begins with the prefix.
bool beginsWith(const QString& text, const QString& prefix, Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// The text up to its first line end, without leading and trailing white space.
QString firstLine(const QString& text);
// The first line's text after the prefix (the text must begin with it).
QString firstLineAfter(const QString& text, const QString& prefix);

// One e-mail item: its "mailto:" link, its label, its note, whether it is a group.
struct EmailLink
{
    QString link;
    QString display;
    QString note;
    bool group = false;
    friend bool operator==(const EmailLink&, const EmailLink&) = default;
};

// A "mailto:" text whose address passes the e-mail test.
std::optional<EmailLink> parseMailto(const QString& text);
// The records of a plain-text address list ("Nickname:", "Address(es):", "Notes:" lines); one
// link per record that holds an address.
QList<EmailLink> parseEudora(const QString& text);
// Every "EMAIL" line of every card in the text joins one link; the last "N" and note win.
std::optional<EmailLink> parseAddressBook(const QString& text);
// Lines of "\"Name\" <address>", "Name <address>" or a bare address.
std::optional<EmailLink> parseOutlookExpress(const QString& text);

// Which address form a dropped text has, tested at its start in this order.
enum class EmailForm { Mailto, AddressBook, Eudora, OutlookExpress, None };
EmailForm emailForm(const QString& text);

// A web link from dropped text: the link and its display text. `email` is set instead when the
// text is a "mailto:" link with a valid address (the e-mail path takes it); nothing for blank text.
struct WebLink
{
    QString link;
    QString display;
    bool email = false;
    friend bool operator==(const WebLink&, const WebLink&) = default;
};
std::optional<WebLink> parseWebLink(const QString& text);

} // namespace KavelAddressParsers
