// Draws a metal skin's pictures from its few values in MetalArtwork.ini.
// Usage: MetalArtwork <description.ini> <skin name> <output folder>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QSettings>

#include <cmath>
#include <cstdio>

namespace {

// The four colours must be valid before anything is drawn, which main checks. base is the middle
// tone, and light and dark are the ends that shading moves towards. background is both the file
// name of the backdrop and the switch for its crossed lines.
struct Palette {
    QColor base, light, dark, accent;
    double grain = 0.5;
    QString background;
};

// Blends each channel in a straight line, alpha included: t = 0 gives a and t = 1 gives b, so a
// red of 0.2 against 0.6 at t = 0.25 becomes 0.3. t is not limited here, so callers must keep it
// within 0 to 1.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Brushed metal that tiles both ways: each row has its own shade, varied along x by waves whose
// periods divide the width.
QImage background(const Palette& p, quint32 seed, bool dark)
{
    // The size must stay a multiple of 16, or the crossed lines of the dark form would break where
    // two tiles meet.
    const int size = 128;
    QImage image(size, size, QImage::Format_RGB32);
    // The picture depends on the order of the draws: 128 row shades first, then one phase for each
    // row. An extra draw in between changes every value after it.
    QRandomGenerator random(seed);
    QList<double> rows;
    for (int y = 0; y < size; ++y)
        rows << random.generateDouble() * 2 - 1;
    for (int y = 0; y < size; ++y) {
        // Each row's waves start at their own point, so their crests do not line up into vertical
        // bands.
        const double phase = random.generateDouble() * 6.283;
        for (int x = 0; x < size; ++x) {
            // The waves make 2 and 7 whole turns across the width, so the right edge runs on into
            // the left one. Together they stay within -0.5 to 0.5.
            const double wave = std::sin(x * 6.283 / size * 2 + phase) * 0.35 + std::sin(x * 6.283 / size * 7 + phase * 3) * 0.15;
            // 0.5 is the plain base colour, and a grain of 0 leaves every pixel there. With grain
            // 0.5, a row shade of 0.5 and a wave of 0.1, t is 0.5 + 0.4 * 0.5 * 0.35 = 0.57.
            double t = 0.5 + (rows.at(y) * 0.6 + wave) * p.grain * 0.35;
            // Two sets of diagonals, 16 pixels apart, are darkened, and a pixel where they cross
            // is darkened just once. Adding size keeps the second operand positive without
            // shifting the pattern.
            if (dark && ((x + y) % 16 == 0 || (x - y + size) % 16 == 0))
                t -= 0.18;
            // The lower half of t runs from dark to base and the upper half from base to light, so
            // 0.25 is halfway to dark. The bounds matter because a strong grain together with a
            // diagonal can take t below 0.
            const QColor shade = t < 0.5 ? mix(p.dark, p.base, qBound(0.0, t * 2, 1.0))
                                         : mix(p.base, p.light, qBound(0.0, t * 2 - 1, 1.0));
            image.setPixelColor(x, y, shade);
        }
    }
    return image;
}

// A new QImage holds undefined pixels, so it must be filled before a painter draws on only part of
// it.
QImage transparent(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The window-buttons picture: close and minimise, plain or lit.
QImage windowButtons(const Palette& p, bool lit)
{
    QImage image = transparent(40, 18);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The lit colours are fixed and the same for every skin; only the plain form follows the
    // palette.
    const QColor fills[2] = {lit ? QColor(0xd9, 0x4a, 0x3d) : p.light, lit ? QColor(0xe8, 0xb3, 0x3a) : p.light};
    for (int i = 0; i < 2; ++i) {
        const QRectF circle(2 + i * 20, 2, 14, 14);
        // The bright spot sits up and to the left of the middle, so the button looks domed and lit
        // from above.
        QRadialGradient shine(circle.center() - QPointF(2, 3), 10);
        shine.setColorAt(0, fills[i].lighter(140));
        shine.setColorAt(1, fills[i]);
        painter.setBrush(shine);
        painter.setPen(QPen(p.dark, 1.2));
        painter.drawEllipse(circle);
        if (lit) {
            painter.setPen(QPen(QColor(60, 20, 10), 1.6, Qt::SolidLine, Qt::RoundCap));
            const QPointF c = circle.center();
            if (i == 0) {
                painter.drawLine(c + QPointF(-3, -3), c + QPointF(3, 3));
                painter.drawLine(c + QPointF(-3, 3), c + QPointF(3, -3));
            } else {
                painter.drawLine(c + QPointF(-3.5, 0), c + QPointF(3.5, 0));
            }
        }
    }
    return image;
}

// An edge tab: a rounded lip that stands out of the strip, with three grip lines. side is the
// edge of the panel it stands on: 'R' right, 'L' left, 'T' top, 'B' bottom.
QImage edgeTab(const Palette& p, char side, bool lit)
{
    const bool vertical = side == 'R' || side == 'L';
    const int w = vertical ? 20 : 72;
    const int h = vertical ? 72 : 20;
    QImage image = transparent(w, h);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Square on the panel's side, round on the outside.
    QRectF body(0.5, 0.5, w - 1, h - 1);
    QPainterPath path;
    path.addRoundedRect(body, 8, 8);
    // All four corners are rounded first; this 10 point piece then squares the two that meet the
    // panel. A tab on the right edge ('R') joins by its left side, so its piece covers x 0.5 to
    // 10.5.
    QRectF joint = body;
    if (side == 'R')
        joint.setWidth(10);
    else if (side == 'L')
        joint.setLeft(body.right() - 10);
    else if (side == 'T')
        joint.setTop(body.bottom() - 10);
    else
        joint.setHeight(10);
    QPainterPath square;
    square.addRect(joint);
    // Uniting the shapes leaves one outline. Drawn separately, the pen would also trace the edge
    // where they overlap.
    path = path.united(square);
    // The shade runs across the tab's thin side: left to right on a vertical tab, top to bottom on
    // a horizontal one.
    QLinearGradient shade(0, 0, vertical ? w : 0, vertical ? 0 : h);
    const QColor top = lit ? mix(p.light, p.accent, 0.45) : p.light;
    shade.setColorAt(0, top);
    shade.setColorAt(1, lit ? p.base.lighter(125) : p.base);
    painter.setBrush(shade);
    painter.setPen(QPen(p.dark, 1));
    painter.drawPath(path);
    painter.setPen(QPen(lit ? p.accent : p.dark.lighter(150), 1.6, Qt::SolidLine, Qt::RoundCap));
    // The grips sit 6 apart around the middle: at 30, 36 and 42 along a length of 72.
    for (int i = -1; i <= 1; ++i) {
        if (vertical)
            painter.drawLine(QPointF(6, h / 2.0 + i * 6), QPointF(14, h / 2.0 + i * 6));
        else
            painter.drawLine(QPointF(w / 2.0 + i * 6, 6), QPointF(w / 2.0 + i * 6, 14));
    }
    return image;
}

QImage scrollArrow(const Palette& p, bool up)
{
    QImage image = transparent(24, 14);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    if (up) {
        arrow.moveTo(12, 2);
        arrow.lineTo(20, 12);
        arrow.lineTo(4, 12);
    } else {
        arrow.moveTo(12, 12);
        arrow.lineTo(20, 2);
        arrow.lineTo(4, 2);
    }
    // Filling closes a path by itself but stroking does not, so without this the outline would
    // lack its third side.
    arrow.closeSubpath();
    painter.setBrush(p.accent);
    painter.setPen(QPen(p.dark, 1));
    painter.drawPath(arrow);
    return image;
}

// A resize grip of three diagonal ridges in the named corner ("LowerRight", ...).
QImage resizeCorner(const Palette& p, const QString& corner)
{
    QImage image = transparent(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool right = corner.endsWith(QLatin1String("Right"));
    const bool lower = corner.startsWith(QLatin1String("Lower"));
    for (int i = 0; i < 3; ++i) {
        // d takes the values 4, 8.5 and 13. For "LowerRight" the first ridge runs from (12, 15) to
        // (15, 12).
        const double d = 4 + i * 4.5;
        // A ridge across the corner at distance d from it.
        QPointF a(right ? 16 - d : d, lower ? 15 : 1);
        QPointF b(right ? 15 : 1, lower ? 16 - d : d);
        painter.setPen(QPen(p.light, 1.4));
        painter.drawLine(a, b);
        painter.setPen(QPen(p.dark, 1));
        // The dark line lies one pixel nearer the corner than the light one, which makes each
        // ridge look raised.
        painter.drawLine(a + QPointF(right ? 1 : -1, 0), b + QPointF(0, lower ? 1 : -1));
    }
    return image;
}

bool save(const QImage& image, const QDir& folder, const QString& name, const char* format)
{
    const QString path = folder.filePath(name);
    // Comparing with a QByteArray compares the characters, where two plain char pointers would
    // compare addresses. -1 asks for the format's default quality.
    if (!image.save(path, format, format == QByteArrayLiteral("jpg") ? 92 : -1)) {
        std::fprintf(stderr, "MetalArtwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

// Returns 2 for a wrong argument count, 1 for a bad description or a failed write, and 0 only when
// every picture was saved.
int main(int argc, char** argv)
{
    // The platform is chosen while QGuiApplication is constructed, so this must come first. It
    // lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: MetalArtwork <description.ini> <skin name> <output folder>\n");
        return 2;
    }
    QSettings description(args.at(1), QSettings::IniFormat);
    const QString skin = args.at(2);
    // A description that cannot be read has no groups, so it ends here too.
    if (!description.childGroups().contains(skin)) {
        std::fprintf(stderr, "MetalArtwork: no description for %s\n", qPrintable(skin));
        return 1;
    }
    description.beginGroup(skin);
    Palette p;
    p.base = QColor(description.value("base").toString());
    p.light = QColor(description.value("light").toString());
    p.dark = QColor(description.value("dark").toString());
    p.accent = QColor(description.value("accent").toString());
    // The default covers a missing key only; text that is not a number reads as 0 and gives a flat
    // background.
    p.grain = qBound(0.0, description.value("grain", 0.5).toDouble(), 1.0);
    p.background = description.value("background", "ButtonBackground").toString();
    if (!p.base.isValid() || !p.light.isValid() || !p.dark.isValid() || !p.accent.isValid()) {
        std::fprintf(stderr, "MetalArtwork: %s needs base, light, dark and accent colours\n", qPrintable(skin));
        return 1;
    }
    QDir folder(args.at(3));
    // Makes the folder with its missing parents, and also succeeds when it is already there.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "MetalArtwork: cannot make %s\n", qPrintable(args.at(3)));
        return 1;
    }
    // Taken from the skin's name and not from the clock, so a skin's brushing does not change from
    // one run to the next on the same Qt.
    const quint32 seed = qHash(skin, 17);
    bool ok = save(background(p, seed, p.background == QLatin1String("DkBackground")), folder,
                   p.background + QStringLiteral(".jpg"), "jpg");
    // save stands before ok so that it still runs after an earlier failure, and each failure gets
    // its own message.
    ok = save(windowButtons(p, false), folder, QStringLiteral("Button.png"), "png") && ok;
    ok = save(windowButtons(p, true), folder, QStringLiteral("ButtonHighlight.png"), "png") && ok;
    const struct {
        char side;
        const char* name;
    } tabs[] = {{'R', "RightTab"}, {'L', "LeftTab"}, {'T', "TopTab"}, {'B', "BottomTab"}};
    for (const auto& tab : tabs) {
        ok = save(edgeTab(p, tab.side, false), folder, QString::fromLatin1(tab.name) + ".png", "png") && ok;
        ok = save(edgeTab(p, tab.side, true), folder, QString::fromLatin1(tab.name) + "Highlight.png", "png") && ok;
    }
    ok = save(scrollArrow(p, true), folder, QStringLiteral("ScrollTop.png"), "png") && ok;
    ok = save(scrollArrow(p, false), folder, QStringLiteral("ScrollBottom.png"), "png") && ok;
    for (const char* corner : {"LowerRight", "UpperRight", "LowerLeft"})
        ok = save(resizeCorner(p, QString::fromLatin1(corner)), folder, QStringLiteral("Resize%1.png").arg(corner), "png") && ok;
    return ok ? 0 : 1;
}
