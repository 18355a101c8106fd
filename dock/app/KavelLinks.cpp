/*
 * Sorts a piece of text into e-mail address or web link and builds the link and display text for
 * it. The address test is purely positional, while the web test is handed to Workspace, so the
 * accepted schemes are decided there. linkFor tries the address first and falls through to the web
 * form.
 */
#include "KavelLinks.h"

#include "Workspace.h"

namespace KavelLinks {

namespace {

const QString kMailto = QStringLiteral("mailto:");

qsizetype skipSpace(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

} // namespace

bool isAnEmail(const QString& text)
{
    const qsizetype start = skipSpace(text);
    const qsizetype at = text.indexOf(QLatin1Char('@'), start);
    if (at <= start)
        return false;
    return text.indexOf(QLatin1Char('.'), at) > at;
}

bool isAWebLink(const QString& text)
{
    return Workspace::isLaunchableLink(text);
}

bool isAValidLink(const QString& text)
{
    return isAnEmail(text) || isAWebLink(text);
}

QString firstLine(const QString& text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
        ++end;
    return text.left(end);
}

Link linkFor(const QString& line)
{
    Link result;
    const QStringView trimmed = QStringView(line).mid(skipSpace(line));
    // A "mailto:" link passes the web test too, so it has to be recognised by its prefix.
    const bool mailto = trimmed.startsWith(kMailto, Qt::CaseInsensitive);
    // A web address with a user name ("http://ann@host.org/") is still a web address.
    if (isAnEmail(line) && (mailto || !isAWebLink(line))) {
        result.email = true;
        if (mailto) {
            result.link = line;
            result.display = trimmed.mid(kMailto.size()).toString();
        } else {
            result.link = kMailto + line;
            result.display = line;
        }
        return result;
    }

    const qsizetype scheme = line.indexOf(QLatin1String("://"));
    qsizetype start = 0;
    if (scheme < 0) {
        if (line.startsWith(QLatin1String("www.")))
            start = 4;
    } else if (scheme > 0 && QStringView(line).mid(scheme + 3).startsWith(QLatin1String("www."))) {
        start = scheme + 7;
    } else {
        start = scheme + 3;
    }
    result.display = line.mid(start);
    result.link = isAWebLink(line) ? line : QStringLiteral("http://") + line;
    return result;
}

} // namespace KavelLinks
