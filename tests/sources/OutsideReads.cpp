/*
 * Judges C++ text by pattern matching, without parsing it. The free scan() makes one Scanner per
 * call, whose constructor passes the text and its companion through codeOnly(), so that comments
 * and ordinary literals cannot match, and then collects the names declared as pictures, devices,
 * files, readers and sizes. Three passes over the blanked text follow: member calls, constructions
 * and file streams. The first two consult those names to tell a path from a device, a copy or a
 * size. The passes append to one list, so hits come grouped by pass, not in line order.
 */
#include "OutsideReads.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace OutsideReads {

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The code alone: comments and the contents of literals blanked (line breaks stay, so lines
// still count), save string literals that name a resource (":/…", "qrc:…"), which stay as written.
QString codeOnly(const QString& text)
{
    // One state holds at a time, so a quote inside a comment or two slashes inside a string mean
    // nothing. The output keeps the input's length, so an offset in it is the same place in the
    // original.
    enum class State { Code, LineComment, BlockComment, String, Char, RawString };
    QString out = text;
    State state = State::Code;
    QString rawEnd;
    qsizetype literalStart = 0; // the first character inside the literal
    const auto blank = [&out](qsizetype at) {
        if (out.at(at) != QLatin1Char('\n'))
            out[at] = QLatin1Char(' ');
    };
    // Runs when a literal closes, since whether to keep it depends on how it begins. end is one
    // past the last inner character, so the quotes themselves survive; constructions() needs them
    // to recognise a format argument.
    const auto endLiteral = [&](qsizetype end, bool keepResources) {
        const QStringView inside = QStringView(out).mid(literalStart, end - literalStart);
        if (keepResources && (inside.startsWith(QLatin1String(":/")) || inside.startsWith(QLatin1String("qrc:"))))
            return;
        for (qsizetype at = literalStart; at < end; ++at)
            blank(at);
    };
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case State::Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                state = State::LineComment;
                blank(i);
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = State::BlockComment;
                blank(i);
                // The star is consumed together with the slash, so a slash right behind it cannot
                // use that same star to close the comment.
                blank(++i);
            } else if (c == QLatin1Char('R') && next == QLatin1Char('"')) {
                // Only the delimiter that opened a raw string ends it: for R"x(a)x" the text
                // between quote and parenthesis is x, and rawEnd becomes )x". Without any
                // parenthesis ahead the state stays Code.
                const qsizetype open = out.indexOf(QLatin1Char('('), i + 2);
                if (open > 0) {
                    rawEnd = QLatin1Char(')') + out.mid(i + 2, open - i - 2) + QLatin1Char('"');
                    state = State::RawString;
                    i = open;
                    literalStart = open + 1;
                }
            } else if (c == QLatin1Char('"')) {
                state = State::String;
                literalStart = i + 1;
            } else if (c == QLatin1Char('\'')) {
                // A digit separator (1'000) follows a number; a character literal never follows a
                // name, save its prefixes (u8'a', L'a').
                qsizetype start = i;
                while (start > 0 && isIdentifierChar(out.at(start - 1)))
                    --start;
                // For 1'000 the walk back stops at the 1, a digit, so the text goes on as code.
                // For u8'a' it stops at the u, and a character literal begins.
                const bool separator = start < i && out.at(start).isDigit();
                if (!separator) {
                    state = State::Char;
                    literalStart = i + 1;
                }
            }
            break;
        case State::LineComment:
            if (c == QLatin1Char('\n'))
                state = State::Code;
            else
                blank(i);
            break;
        case State::BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                blank(i);
                blank(++i);
                state = State::Code;
            } else {
                blank(i);
            }
            break;
        case State::String:
        case State::Char:
            if (c == QLatin1Char('\\')) {
                ++i;
            } else if (c == (state == State::String ? QLatin1Char('"') : QLatin1Char('\'')) || c == QLatin1Char('\n')) {
                // A bare line break closes the literal too, so an unbalanced quote cannot swallow
                // the rest of the file. Character literals are blanked whatever they hold.
                endLiteral(i, state == State::String);
                state = State::Code;
            }
            break;
        case State::RawString:
            if (QStringView(out).mid(i).startsWith(rawEnd)) {
                endLiteral(i, true);
                // Leaves i on the closing quote, which the loop then steps past; otherwise that
                // quote would open a new string.
                i += rawEnd.size() - 1;
                state = State::Code;
            }
            break;
        }
    }
    return out;
}

// The text between the parenthesis at open and its partner (string literals skipped), or a null
// string when it is not closed.
QString argumentsAt(const QString& text, qsizetype open)
{
    // open must be the place of the parenthesis itself, which takes depth from 0 to 1. In f(a,
    // g(b)) depth reaches 2 at g, and only the last parenthesis brings it back to 0, giving a,
    // g(b).
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Resource paths survive codeOnly() and may hold parentheses, so literals still have
            // to be stepped over here.
            for (++i; i < text.size() && text.at(i) != c; ++i) {
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return text.mid(open + 1, i - open - 1);
        }
    }
    return QString();
}

// Arguments split at the commas outside any bracket or literal, each trimmed.
QStringList splitArguments(const QString& arguments)
{
    QStringList parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QChar c = arguments.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < arguments.size() && arguments.at(i) != c; ++i) {
                if (arguments.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << arguments.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    const QString last = arguments.mid(start).trimmed();
    // Blank arguments give an empty list, which constructions() reads as a call without arguments;
    // a trailing comma still gives an empty last part.
    if (!last.isEmpty() || !parts.isEmpty())
        parts << last;
    return parts;
}

// "const QString& path", "QSize size": a function's parameter, not an argument of a call.
bool isParameter(const QString& argument)
{
    // Asks for a type, then a space, * or &, then a name, with an optional default value. A lone
    // path has no second word, so QImage image(path) is not taken for a function.
    static const QRegularExpression parameter(
        QStringLiteral(R"(^(const\s+)?[A-Za-z_][\w:<>]*(\s*[*&]+\s*|\s+)[A-Za-z_]\w*(\s*=.*)?$)"),
        QRegularExpression::DotMatchesEverythingOption);
    // An argument like new Engine has the same shape as a type and a name, so its first word rules
    // it out.
    return parameter.match(argument).hasMatch() && !argument.startsWith(QLatin1String("new "));
}

bool namesAResource(const QString& arguments)
{
    return arguments.contains(QLatin1String("\":/")) || arguments.contains(QLatin1String("\"qrc:"));
}

// Names declared of one of the types: "QImage picture", "std::unique_ptr<QBuffer> buffer",
// "buffer = new QBuffer".
class Declarations
{
public:
    // types is an alternation such as QSize|QSizeF, placed in a group that captures nothing, so
    // capture 1 is the declared name in all three patterns. The white space the first one demands
    // before the name keeps QImageReader reader from counting as a QImage.
    explicit Declarations(const QString& types)
        : m_patterns{QRegularExpression(QStringLiteral(R"(\b(?:%1)\s*[&*]*\s+(\w+))").arg(types)),
                     QRegularExpression(QStringLiteral(R"(<\s*(?:%1)\s*>\s*[&*]*\s*(\w+)\b)").arg(types)),
                     QRegularExpression(QStringLiteral(R"((\w+)\s*=\s*(?:new\s+|std::make_unique\s*<\s*)(?:%1)\b)").arg(types))}
    {
    }
    QSet<QString> in(const QString& text) const
    {
        QSet<QString> names;
        for (const QRegularExpression& pattern : m_patterns) {
            for (auto it = pattern.globalMatch(text); it.hasNext();)
                names.insert(it.next().captured(1));
        }
        return names;
    }

private:
    QRegularExpression m_patterns[3];
};

// The name a member call is made on ("file" in "file.open(" or "m_file->open("); empty when it
// is made on something else (a temporary, an element).
QString receiverBefore(const QString& text, qsizetype dot)
{
    // dot is where the . or -> begins. For m_file->open( the walk back gives m_file; for
    // QFile(path).open( it meets a parenthesis at once and gives an empty name.
    qsizetype end = dot;
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    qsizetype start = end;
    while (start > 0 && isIdentifierChar(text.at(start - 1)))
        --start;
    return text.mid(start, end - start);
}

class Scanner
{
public:
    // m_lines comes from the untouched text, so a hit shows its line as written. It agrees with
    // m_text line by line because blanking keeps the line breaks.
    Scanner(const QString& text, const QString& companion)
        : m_text(codeOnly(text)), m_lines(text.split(QLatin1Char('\n')))
    {
        // The companion only teaches names: it is not joined to m_text, so calls inside it are not
        // reported.
        const QString declarations = m_text + QLatin1Char('\n') + codeOnly(companion);
        static const Declarations pictures(QStringLiteral("QImage|QPixmap|QIcon|QBitmap"));
        static const Declarations devices(QStringLiteral("QBuffer|QTemporaryFile|QProcess|QLocalSocket|QTcpSocket|"
                                                         "QUdpSocket|QSslSocket|QNetworkReply|AtomicFileDevice|QSaveFile"));
        static const Declarations files(QStringLiteral("QFile|QIODevice|QFileDevice"));
        static const Declarations readers(QStringLiteral("QImageReader"));
        static const Declarations sizes(QStringLiteral("QSize|QSizeF"));
        m_pictures = pictures.in(declarations);
        m_devices = devices.in(declarations);
        m_files = files.in(declarations);
        m_readers = readers.in(declarations);
        m_sizes = sizes.in(declarations);
        // Remembers a QFile built straight on a resource literal, because its later open() shows
        // only the mode and no longer the path.
        static const QRegularExpression resourceFile(
            QStringLiteral(R"(\bQFile\s+(\w+)\s*[({]\s*(?:(?:QStringLiteral|QLatin1String|QString)\s*\(\s*|u)?"(?::/|qrc:))"));
        for (auto it = resourceFile.globalMatch(m_text); it.hasNext();)
            m_resourceFiles.insert(it.next().captured(1));
    }

    // Hits gather in m_hits, so a second call on the same Scanner would report them twice.
    // streams() has to stay last, as it compares with the latest hit.
    QList<Hit> scan()
    {
        memberCalls();
        constructions();
        streams();
        return m_hits;
    }

private:
    void add(qsizetype at, const QString& what)
    {
        const int line = int(QStringView(m_text).left(at).count(QLatin1Char('\n'))) + 1;
        m_hits.append({line, what, m_lines.value(line - 1).trimmed()});
    }

    // file.open(…ReadOnly…), picture.load(path), reader.setFileName(path), player->setSource(url)
    void memberCalls()
    {
        static const QRegularExpression call(QStringLiteral(R"((?:\.|->)\s*(open|load|setFileName|setSource)\s*\()"));
        // The mode has to be the first argument, which tells QFile's open(mode) from other
        // functions named open that take something else first.
        static const QRegularExpression readMode(QStringLiteral(R"(^(?:QIODevice|QIODeviceBase|QFile|QFileDevice)::)"));
        for (auto it = call.globalMatch(m_text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString name = match.captured(1);
            const QString receiver = receiverBefore(m_text, match.capturedStart());
            const QString arguments = argumentsAt(m_text, match.capturedEnd() - 1).trimmed();
            if (arguments.isEmpty() || namesAResource(arguments))
                continue;
            if (name == QLatin1String("open")) {
                // An unknown receiver counts as a file here, so the name sets work as exceptions.
                // load and setFileName go the other way and need a known receiver, since
                // std::atomic, for one, has a load() too.
                const bool reads = arguments.contains(QLatin1String("ReadOnly")) || arguments.contains(QLatin1String("ReadWrite"));
                if (reads && readMode.match(arguments).hasMatch() && !m_devices.contains(receiver)
                    && !m_resourceFiles.contains(receiver))
                    add(match.capturedStart(), QStringLiteral("QFile::open"));
            } else if (name == QLatin1String("load")) {
                if (m_pictures.contains(receiver))
                    add(match.capturedStart(), QStringLiteral("QImage::load"));
            } else if (name == QLatin1String("setFileName")) {
                if (m_readers.contains(receiver))
                    add(match.capturedStart(), QStringLiteral("QImageReader::setFileName"));
            } else if (arguments != QLatin1String("QUrl()") && arguments != QLatin1String("{}")) {
                // Only setSource is left of the four names the pattern admits. The receiver's type
                // plays no part; an empty address is passed over because it names no file.
                add(match.capturedStart(), QStringLiteral("setSource"));
            }
        }
    }

    // QImage(path), QPixmap pixmap(path, "PNG"), QIcon(path), QImageReader reader(path)
    void constructions()
    {
        // Group 2 is the closing > of a template argument and group 3 the name of a declared
        // object: it holds pixmap in QPixmap pixmap(path) and is empty in QPixmap(path).
        static const QRegularExpression made(
            QStringLiteral(R"(\b(QImage|QPixmap|QIcon|QBitmap|QImageReader)\b(\s*>)?(\s+\w+)?\s*\()"));
        for (auto it = made.globalMatch(m_text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const qsizetype start = match.capturedStart();
            // A qualified or member name (ns::QImage, x.QImage), or a template argument other than
            // make_unique's; QImage::fromData and the like never match.
            const QString before = m_text.mid(qMax<qsizetype>(0, start - 2), qMin<qsizetype>(2, start));
            if (before.endsWith(QLatin1String("::")) || before.endsWith(QLatin1Char('.')) || before.endsWith(QLatin1String("->")))
                continue;
            const bool templateArgument = !match.captured(2).isEmpty();
            if (templateArgument && !m_text.mid(qMax<qsizetype>(0, start - 16), 16).contains(QLatin1String("make_unique")))
                continue;
            const QString type = match.captured(1);
            const bool named = !match.captured(3).isEmpty();
            const QString arguments = argumentsAt(m_text, match.capturedEnd() - 1);
            const QStringList parts = splitArguments(arguments);
            if (parts.isEmpty() || namesAResource(arguments))
                continue;
            // QImage shownPicture(const QImage& picture) has nothing but parameters and is
            // dropped; QImage image(path) goes on.
            if (named && std::all_of(parts.cbegin(), parts.cend(), isParameter))
                continue; // a function that returns one, declared or defined
            const QString first = parts.first();
            if (type == QLatin1String("QImageReader")) {
                // A reader built on a device opens no path itself. Such a device shows as an
                // address, a .get() or a name declared as a file or device.
                if (first.startsWith(QLatin1Char('&')) || first.endsWith(QLatin1String(".get()"))
                    || m_files.contains(first) || m_devices.contains(first))
                    continue;
                add(start, QStringLiteral("QImageReader(path)"));
                continue;
            }
            // These first arguments are something other than a path: a new object, the result of a
            // static function, a size, or a picture or size known by name.
            if (first.startsWith(QLatin1String("new ")) || first.startsWith(QLatin1String("QPixmap::"))
                || first.startsWith(QLatin1String("QImage::")) || first.startsWith(QLatin1String("QIcon::"))
                || first.startsWith(QLatin1String("QBitmap::")) || first.startsWith(QLatin1String("QSize"))
                || m_pictures.contains(first) || m_sizes.contains(first))
                continue;
            // One argument is a path (or a copy, named above); a path may come with its format.
            const bool withFormat = parts.size() >= 2
                && (parts.at(1).startsWith(QLatin1Char('"')) || parts.at(1) == QLatin1String("nullptr"));
            // QPixmap(path, "PNG") counts, as its blanked format still starts with a quote.
            // QPixmap(size, size) and QImage(64, 48, QImage::Format_RGB32) have several parts and
            // no format second, so they do not.
            if (parts.size() == 1 || withFormat)
                add(start, type + QStringLiteral("(path)"));
        }
    }

    void streams()
    {
        // ofstream does not match: the pattern has to begin at a word boundary, and o is not among
        // its optional letters.
        static const QRegularExpression stream(QStringLiteral(R"(\b(?:std::)?(?:basic_)?w?i?fstream\b)"));
        for (auto it = stream.globalMatch(m_text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // Every use of the type is counted once per line (a declaration and its constructor call).
            const int line = int(QStringView(m_text).left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
            // Looking at the last hit is enough, because matches come in text order and no other
            // pass adds hits in between.
            if (!m_hits.isEmpty() && m_hits.last().line == line && m_hits.last().what == QLatin1String("std::ifstream"))
                continue;
            add(match.capturedStart(), QStringLiteral("std::ifstream"));
        }
    }

    QString m_text;
    QStringList m_lines;
    QSet<QString> m_pictures;
    QSet<QString> m_devices;
    QSet<QString> m_files;
    QSet<QString> m_readers;
    QSet<QString> m_sizes;
    QSet<QString> m_resourceFiles;
    QList<Hit> m_hits;
};

} // namespace

QList<Hit> scan(const QString& text, const QString& companion)
{
    return Scanner(text, companion).scan();
}

} // namespace OutsideReads
