/*
 * Recognises mail and web addresses in plain text and turns them into links with a text to
 * display. emailForm tells the mail format from the text, and a parser for each format builds a
 * "mailto:" link, joining several addresses with commas and marking them as a group. The functions
 * keep no state between calls. Text a mail parser cannot use gives an empty result, whereas
 * parseWebLink accepts whatever is not blank.
 */
#include "KavelAddressParsers.h"

namespace KavelAddressParsers {

namespace {

const QString kMailto = QStringLiteral("mailto:");

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

qsizetype skipWhite(const QString& text, qsizetype from = 0)
{
    while (from < text.size() && text.at(from).isSpace())
        ++from;
    return from;
}

// The non-empty lines of a text, each without surrounding white space.
QStringList lines(const QString& text)
{
    QStringList result;
    qsizetype start = 0;
    // Running up to the size itself treats the end of the text as a line end, so a last line
    // without a break is kept. In "a\r\nb" the empty piece between the two break characters is
    // dropped, leaving "a" and "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineEnd(text.at(i))) {
            const QString line = text.mid(start, i - start).trimmed();
            if (!line.isEmpty())
                result << line;
            start = i + 1;
        }
    }
    return result;
}

// The text after a prefix the line begins with (any letter case), without leading white space.
std::optional<QString> after(const QString& line, const QString& prefix)
{
    const qsizetype at = skipWhite(line);
    // The lines passed in are already trimmed, so a prefix that ends in a space does not match a
    // line with nothing after it.
    if (!line.mid(at).startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    return line.mid(at + prefix.size()).trimmed();
}

// The text between the first "<" at or after `from` and the next ">" (the rest when none).
QString bracketed(const QString& text, qsizetype open)
{
    const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
    return (close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1)).trimmed();
}

// Appends an address to a "mailto:" list, after a "," when the list has one already.
void appendAddress(QString& link, const QString& address)
{
    if (address.isEmpty())
        return;
    // The list starts out as the bare "mailto:", so anything longer already holds an address.
    if (link.size() > kMailto.size())
        link += QLatin1Char(',');
    link += address;
}

int addressCount(const QString& link)
{
    // Each comma counts as a separator: one comma after the prefix gives 2, and a bare "mailto:"
    // gives 0.
    return link.size() > kMailto.size() ? int(link.mid(kMailto.size()).count(QLatin1Char(','))) + 1 : 0;
}

// The value of a card line for a property name: "NAME:value" or "NAME;parameters:value".
std::optional<QString> cardValue(const QString& line, const QString& name)
{
    // A line no longer than the name is refused here, which keeps the at() below in range.
    if (!line.startsWith(name, Qt::CaseInsensitive) || line.size() <= name.size())
        return std::nullopt;
    const QChar next = line.at(name.size());
    if (next == QLatin1Char(':'))
        return line.mid(name.size() + 1).trimmed();
    // Requiring ":" or ";" right after the name keeps "N" from matching a "NOTE" line.
    if (next != QLatin1Char(';'))
        return std::nullopt;
    const qsizetype colon = line.indexOf(QLatin1Char(':'), name.size());
    if (colon < 0)
        return std::nullopt;
    return line.mid(colon + 1).trimmed();
}

// The label of a card's "N" value: family name ";" given name gives "given family".
QString cardName(const QString& value, const QString& link)
{
    if (!value.contains(QLatin1Char(';')))
        return value;
    const QStringList parts = value.split(QLatin1Char(';'));
    // value() gives an empty string for a part that is not there. "Doe;Jane" becomes "Jane Doe",
    // parts after the second are ignored, and a lone ";" falls through to the addresses gathered
    // so far.
    const QString family = parts.value(0).trimmed();
    const QString given = parts.value(1).trimmed();
    if (!family.isEmpty() && !given.isEmpty())
        return given + QLatin1Char(' ') + family;
    if (!family.isEmpty())
        return family;
    if (!given.isEmpty())
        return given;
    return link.mid(kMailto.size());
}

} // namespace

bool isAnEmail(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    return at >= 1 && text.indexOf(QLatin1Char('.'), at + 1) > at;
}

bool beginsWith(const QString& text, const QString& prefix, Qt::CaseSensitivity cs)
{
    const qsizetype at = skipWhite(text);
    return QStringView(text).mid(at).startsWith(prefix, cs);
}

QString firstLine(const QString& text)
{
    // Line breaks count as white space here, so blank lines before the first text are skipped.
    const qsizetype start = skipWhite(text);
    qsizetype end = start;
    while (end < text.size() && !isLineEnd(text.at(end)))
        ++end;
    return text.mid(start, end - start).trimmed();
}

// A missing prefix and a prefix with nothing after it both give an empty string; callers that must
// tell them apart test beginsWith first.
QString firstLineAfter(const QString& text, const QString& prefix)
{
    const QString line = firstLine(text);
    if (!line.startsWith(prefix, Qt::CaseInsensitive))
        return QString();
    return line.mid(prefix.size()).trimmed();
}

std::optional<EmailLink> parseMailto(const QString& text)
{
    if (!beginsWith(text, kMailto))
        return std::nullopt;
    const QString display = firstLineAfter(text, kMailto);
    if (!isAnEmail(display))
        return std::nullopt;
    // The link keeps the first line as written, scheme included, while the display text goes
    // without the scheme.
    return EmailLink{firstLine(text), display, QString(), false};
}

QList<EmailLink> parseEudora(const QString& text)
{
    QList<EmailLink> links;
    if (text.size() > kMaxAddressText)
        return links;
    // Records begin at every "Nickname:" (exact); the text before the first is a record too.
    QStringList records;
    const QString marker = QStringLiteral("Nickname:");
    qsizetype start = 0;
    qsizetype searchFrom = 0;
    for (;;) {
        const qsizetype next = text.indexOf(marker, searchFrom);
        if (next < 0) {
            records << text.mid(start);
            break;
        }
        records << text.mid(start, next - start);
        start = next;
        // The search resumes behind the marker just found; from the marker itself it would find
        // the same one for ever. Text that starts with a marker yields an empty first record,
        // which is dropped later for want of an address.
        searchFrom = next + marker.size();
    }
    for (const QString& record : std::as_const(records)) {
        EmailLink link{kMailto, QString(), QString(), false};
        bool found = false;
        for (const QString& line : lines(record)) {
            if (const std::optional<QString> rest = after(line, QStringLiteral("Address(es): "))) {
                const QString& r = *rest;
                const qsizetype colon = r.indexOf(QLatin1Char(':'));
                if (colon >= 1) {
                    // A named group: "Name: a, b;".
                    QStringList members = r.mid(colon + 1).split(QStringLiteral(", "));
                    if (!members.isEmpty() && members.last().trimmed().endsWith(QLatin1Char(';'))) {
                        QString& last = members.last();
                        last = last.trimmed();
                        last.chop(1);
                    }
                    for (const QString& member : std::as_const(members))
                        appendAddress(link.link, member.trimmed());
                    found = true;
                    link.group = true;
                } else if (r.indexOf(QStringLiteral(", ")) >= 1) {
                    for (const QString& member : r.split(QStringLiteral(", ")))
                        appendAddress(link.link, member.trimmed());
                    found = true;
                    link.group = true;
                }
                // A single address is taken only while the record has none yet. One in brackets
                // must look like an address; one without brackets is taken as it stands.
                if (!found) {
                    const qsizetype open = r.indexOf(QLatin1Char('<'));
                    if (open >= 0) {
                        const QString address = bracketed(r, open);
                        if (isAnEmail(address)) {
                            appendAddress(link.link, address);
                            found = true;
                        }
                    } else if (!r.isEmpty()) {
                        appendAddress(link.link, r);
                        found = true;
                    }
                }
            } else if (const std::optional<QString> nickname = after(line, QStringLiteral("Nickname: "))) {
                link.display = *nickname;
            } else if (const std::optional<QString> notes = after(line, QStringLiteral("Notes: "))) {
                link.note = *notes;
            }
        }
        // The flag alone is not enough: a group such as "Team: ;" sets it without adding an
        // address.
        if (found && addressCount(link.link) > 0)
            links << link;
    }
    return links;
}

std::optional<EmailLink> parseAddressBook(const QString& text)
{
    if (text.size() > kMaxAddressText || !beginsWith(text, QStringLiteral("begin:vcard")))
        return std::nullopt;
    EmailLink link{kMailto, QString(), QString(), false};
    bool found = false;
    for (const QString& line : lines(text)) {
        if (const std::optional<QString> rest = cardValue(line, QStringLiteral("EMAIL"))) {
            // An EMAIL line that comes after an address was found makes the card a group.
            if (found)
                link.group = true;
            const qsizetype open = rest->indexOf(QLatin1Char('<'));
            const QString address = open >= 1 ? bracketed(*rest, open) : *rest;
            if (address.isEmpty())
                continue;
            appendAddress(link.link, address);
            found = true;
        } else if (const std::optional<QString> description = cardValue(line, QStringLiteral("DESCRIPTION"))) {
            // Description and note share one field, so the later of the two in the card wins.
            link.note = *description;
        } else if (const std::optional<QString> note = cardValue(line, QStringLiteral("NOTE"))) {
            link.note = *note;
        } else if (const std::optional<QString> name = cardValue(line, QStringLiteral("N"))) {
            link.display = cardName(*name, link.link);
        }
    }
    if (!found)
        return std::nullopt;
    // Filled in after the loop, because a name line may stand before the EMAIL lines, when there
    // is no address yet to show in its place.
    if (link.display.isEmpty())
        link.display = link.link.mid(kMailto.size());
    return link;
}

// Understands three kinds of line: a quoted name with an address in brackets, an unquoted name
// with one, and a bare line, which becomes the display text and is also added when it looks like
// an address.
std::optional<EmailLink> parseOutlookExpress(const QString& text)
{
    if (text.size() > kMaxAddressText)
        return std::nullopt;
    EmailLink link{kMailto, QString(), QString(), false};
    QString nameBeforeBracket;
    bool quoted = false;
    for (const QString& line : lines(text)) {
        if (line.startsWith(QLatin1Char('"'))) {
            const qsizetype close = line.indexOf(QLatin1Char('"'), 1);
            link.display = close < 0 ? line.mid(1) : line.mid(1, close - 1);
            // Searching from the closing quote keeps a "<" inside the quoted name from being taken
            // for the address. An unclosed quote makes the rest of the line the name, and the
            // search then starts right after the opening one.
            const qsizetype open = line.indexOf(QLatin1Char('<'), close < 0 ? 1 : close);
            if (open >= 0) {
                const QString address = bracketed(line, open);
                if (isAnEmail(address)) {
                    appendAddress(link.link, address);
                    quoted = true;
                }
            }
            continue;
        }
        // Once a quoted line has given an address, unquoted lines are passed over; what earlier
        // ones added stays in the list.
        if (quoted)
            continue;
        const qsizetype open = line.indexOf(QLatin1Char('<'));
        if (open >= 1) {
            const QString address = bracketed(line, open);
            if (isAnEmail(address)) {
                appendAddress(link.link, address);
                if (nameBeforeBracket.isEmpty())
                    nameBeforeBracket = line.left(open).trimmed().remove(QLatin1Char('"'));
            }
        } else {
            link.display = line;
            if (isAnEmail(line))
                appendAddress(link.link, line);
        }
    }
    const int count = addressCount(link.link);
    if (count == 0)
        return std::nullopt;
    link.group = count > 1;
    if (link.display.isEmpty())
        link.display = count == 1 && !nameBeforeBracket.isEmpty() ? nameBeforeBracket : link.link.mid(kMailto.size());
    return link;
}

// The order matters: the first three forms usually hold an "@" as well, so the loose "@" test has
// to come last or it would claim them.
EmailForm emailForm(const QString& text)
{
    if (beginsWith(text, kMailto))
        return EmailForm::Mailto;
    if (beginsWith(text, QStringLiteral("begin:vcard")))
        return EmailForm::AddressBook;
    if (beginsWith(text, QStringLiteral("Nickname: ")))
        return EmailForm::Eudora;
    if (text.indexOf(QLatin1Char('@')) >= 1)
        return EmailForm::OutlookExpress;
    return EmailForm::None;
}

std::optional<WebLink> parseWebLink(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    WebLink link;
    bool matched = false;
    // No prefix here is the beginning of another, so at most one matches and their order does not
    // matter.
    for (const char* scheme : {"http://", "news://", "ftp://", "https://"}) {
        const QString prefix = QLatin1String(scheme);
        if (beginsWith(text, prefix)) {
            link.display = firstLineAfter(text, prefix);
            link.link = firstLine(text);
            matched = true;
        }
    }
    if (beginsWith(text, QStringLiteral("file://"))) {
        const QString rest = firstLineAfter(text, QStringLiteral("file://"));
        if (rest.startsWith(QStringLiteral("localhost/"), Qt::CaseInsensitive)) {
            link.display = rest.mid(QStringLiteral("localhost/").size());
            link.link = QStringLiteral("file:///") + link.display;
        } else {
            link.display = rest;
            link.link = firstLine(text);
        }
        matched = true;
    }
    if (!matched && beginsWith(text, kMailto) && isAnEmail(firstLineAfter(text, kMailto)))
        return WebLink{firstLine(text), firstLineAfter(text, kMailto), true};
    if (!matched) {
        link.display = firstLine(text);
        link.link = QStringLiteral("http://") + link.display;
    }
    return link;
}

} // namespace KavelAddressParsers
