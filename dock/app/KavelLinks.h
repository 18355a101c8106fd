#pragma once

#include <QString>

// How the add-link entry reads a piece of text: an e-mail address or a web link, and the
// display text and link it sends to a dock.
namespace KavelLinks {

// At least one character (after leading white space) before the first "@", and a "." after it.
bool isAnEmail(const QString& text);
// Begins, after leading white space and in any letter case, with "http://", "https://",
// "ftp://", "news://", "mailto:" or "file://".
bool isAWebLink(const QString& text);
bool isAValidLink(const QString& text);

// The text up to its first line break.
QString firstLine(const QString& text);

// What the add-link entry sends for one line of text.
struct Link
{
    bool email = false;
    QString link;    // "mailto:..." for an address; with "http://" in front when it had no scheme
    QString display; // the text the dock shows for it
};

// An address becomes a "mailto:" link showing the address; "mailto:" links count as addresses.
// Any other text is a web link: its display text is what follows "://www.", a leading "www."
// or "://" (in that order of preference), and "http://" is put in front of it when it has no
// scheme of isAWebLink.
Link linkFor(const QString& line);

} // namespace KavelLinks
