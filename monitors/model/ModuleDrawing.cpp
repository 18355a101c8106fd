#include "ModuleDrawing.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

#include <fontconfig/fontconfig.h>

namespace ModuleDrawing {

namespace {

// The families fontconfig puts in place of a name: the name's own aliases (Helvetica's metric
// twins such as Nimbus Sans), without the defaults it appends for any name at all.
QStringList substitutesOf(const QString& name)
{
    // fontconfig's rules stay as they are while the program runs, and a module asks for each of
    // its sizes: the answer is worked out once per name.
    static QMutex lock;
    static QHash<QString, QStringList> known;
    const QMutexLocker locked(&lock);
    if (const auto found = known.constFind(name); found != known.constEnd())
        return *found;
    auto families = [](const QByteArray& family) {
        QStringList out;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern)
            return out;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcChar8* value = nullptr;
        for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
            out.append(QString::fromUtf8(reinterpret_cast<const char*>(value)));
        FcPatternDestroy(pattern);
        return out;
    };
    const QStringList named = families(name.toUtf8());
    static const QStringList anyName = families(QByteArrayLiteral("desksuite-no-such-family"));
    // The defaults follow the name's own aliases; they begin where those of an unknown name do.
    const qsizetype defaults = anyName.size() > 1 ? named.indexOf(anyName.at(1)) : -1;
    return *known.insert(name, defaults < 0 ? named : named.mid(0, defaults));
}

// Whether Qt calls a family by that name: the name itself, or "Family [foundry]" where several
// foundries make it.
bool namesFamily(const QString& qtName, const QString& family)
{
    return qtName.compare(family, Qt::CaseInsensitive) == 0 || qtName.startsWith(family + QStringLiteral(" ["), Qt::CaseInsensitive);
}

// Whether a family is installed under that very name (or as "Family [foundry]"), which is all a
// font found for it can be called. Qt's own check also takes names fontconfig merely aliases, and
// resolves them through fontconfig on every ask; the installed families stay as they are while
// the program runs, so they are listed once.
bool isInstalled(const QString& family)
{
    static QMutex lock;
    static QStringList installed;
    const QMutexLocker locked(&lock);
    if (installed.isEmpty())
        installed = QFontDatabase::families();
    return std::any_of(installed.begin(), installed.end(), [&family](const QString& name) { return namesFamily(name, family); });
}

// Helvetica's digits are 0.556 em wide; the drawings' scales are laid out for that.
constexpr double kDigitAdvance = 0.556;

// The fallback made no wider than the drawings expect: narrowed, or else made smaller.
QFont fitted(QFont font, int size)
{
    const QString digits = QStringLiteral("0123456789");
    const double room = kDigitAdvance * size * digits.size();
    const double wide = QFontMetricsF(font).horizontalAdvance(digits);
    if (wide <= room || wide <= 0)
        return font;
    font.setStretch(std::max(50, int(100 * room / wide)));
    const double narrowed = QFontMetricsF(font).horizontalAdvance(digits);
    if (narrowed > room)
        font.setPixelSize(std::max(1, int(size * room / narrowed)));
    return font;
}

QFont findFont(const QString& name, int size)
{
    // The name, then what fontconfig puts in its place, as installed.
    QStringList candidates{name};
    for (const QString& family : substitutesOf(name))
        if (!candidates.contains(family, Qt::CaseInsensitive))
            candidates.append(family);
    for (const QString& family : candidates) {
        if (!isInstalled(family))
            continue;
        QFont font(family);
        font.setPixelSize(size);
        if (namesFamily(QFontInfo(font).family(), family))
            return font;
    }
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    fallback.setBold(true);
    fallback.setPixelSize(size);
    return fitted(fallback, size);
}

} // namespace

QFont getFont(const QString& name, int size)
{
    // Like the substitutes, the installed families stay as they are while the program runs: a
    // module drawing its first picture finds the font its host looked up while starting.
    static QMutex lock;
    static QHash<QPair<QString, int>, QFont> known;
    const QMutexLocker locked(&lock);
    if (const auto found = known.constFind({name, size}); found != known.constEnd())
        return *found;
    return *known.insert({name, size}, findFont(name, size));
}

void drawTextAt(QPainter& painter, int imageHeight, double x, double y, const QString& text,
                const QFont& font, const QColor& color)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(x, imageHeight - y - metrics.descent()), text);
}

double textWidth(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QString colorText(const QColor& color)
{
    return QString::asprintf("[%f] [%f] [%f] [%f]", color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

QColor colorFromText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\[([-+0-9.eE]+)\]\s*\[([-+0-9.eE]+)\]\s*\[([-+0-9.eE]+)\]\s*\[([-+0-9.eE]+)\]\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    double c[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        c[i] = match.captured(i + 1).toDouble(&ok);
        if (!ok || !(c[i] == c[i]))
            return {};
        c[i] = std::clamp(c[i], 0.0, 1.0);
    }
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
}

} // namespace ModuleDrawing
