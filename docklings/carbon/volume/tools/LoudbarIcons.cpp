// Draws the volume dockling's icons and writes them as ".icns" files: the bundle's own set (the
// built-in skin, the skin button's icon and the about box logo) and the two skins that ship in
// the "Skins" folder beside the bundle, each with its "info.txt".
//
//   loudbar-icons <bundle Resources folder> <Skins folder>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// What a picture shows: a volume step 0 to 6, or muted.
struct Look
{
    int step = 0;
    bool muted = false;
};

using Drawing = std::function<void(QPainter&, const Look&)>;

void appendEntry(QByteArray& icns, const char* type, const QByteArray& data)
{
    icns.append(type, 4);
    char length[4];
    qToBigEndian<quint32>(quint32(data.size() + 8), length);
    icns.append(length, 4);
    icns.append(data);
}

// An ICNS container holding the picture at 128 and 256 pixels as PNG ('ic07', 'ic08').
QByteArray icnsOf(const std::function<void(QPainter&)>& draw)
{
    QByteArray entries;
    for (const auto& [type, side] : {std::pair{"ic07", 128}, std::pair{"ic08", 256}}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(side / 128.0, side / 128.0);
            draw(painter);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        appendEntry(entries, type, png);
    }
    QByteArray icns("icns");
    char length[4];
    qToBigEndian<quint32>(quint32(entries.size() + 8), length);
    icns.append(length, 4);
    return icns + entries;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "loudbar-icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

const QColor kInk(48, 52, 60);
const QColor kLit(64, 170, 90);
const QColor kDim(200, 204, 210);
const QColor kRed(210, 50, 50);

void drawSpeaker(QPainter& p, const QColor& colour)
{
    QPainterPath body;
    body.moveTo(14, 50);
    body.lineTo(34, 50);
    body.lineTo(60, 26);
    body.lineTo(60, 102);
    body.lineTo(34, 78);
    body.lineTo(14, 78);
    body.closeSubpath();
    // Light with a dark edge, so it shows on light and dark docks alike.
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPath(body);
}

void drawCross(QPainter& p, const QRectF& box)
{
    p.setPen(QPen(kRed, 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

// The built-in look: a speaker with up to six waves.
void drawBuiltIn(QPainter& p, const Look& look)
{
    drawSpeaker(p, QColor(236, 237, 240));
    if (look.muted) {
        drawCross(p, QRectF(74, 44, 40, 40));
        return;
    }
    for (int wave = 1; wave <= 6; ++wave) {
        const double radius = 8 + wave * 8.5;
        p.setPen(QPen(wave <= look.step ? kLit : kDim, 5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(60 - radius, 64 - radius, 2 * radius, 2 * radius), -45 * 16, 90 * 16);
    }
}

// "Plain": six rising bars, lit up to the step; muted, all grey and struck through.
void drawPlain(QPainter& p, const Look& look)
{
    p.setPen(Qt::NoPen);
    for (int bar = 1; bar <= 6; ++bar) {
        const double height = 14 + bar * 14;
        const QRectF rect(10 + (bar - 1) * 19, 110 - height, 14, height);
        p.setBrush(!look.muted && bar <= look.step ? kLit : kDim);
        p.drawRoundedRect(rect, 3, 3);
    }
    if (look.muted) {
        p.setPen(QPen(kRed, 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 114), QPointF(114, 22));
    }
}

// "Dial": a round gauge whose needle turns with the step; muted, a red ring and a resting needle.
void drawDial(QPainter& p, const Look& look)
{
    const QPointF centre(64, 70);
    p.setPen(QPen(look.muted ? kRed : kInk, 6));
    p.setBrush(QColor(246, 242, 230));
    p.drawEllipse(centre, 52, 52);
    // The scale from 225 degrees (silent) clockwise to -45 degrees (full).
    for (int tick = 0; tick <= 6; ++tick) {
        const double angle = (225 - tick * 45) * M_PI / 180;
        const QPointF dir(std::cos(angle), -std::sin(angle));
        p.setPen(QPen(!look.muted && tick <= look.step && tick > 0 ? kLit : kDim, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + dir * 36, centre + dir * 46);
    }
    const int step = look.muted ? 0 : look.step;
    const double angle = (225 - step * 45) * M_PI / 180;
    const QPointF tip = centre + QPointF(std::cos(angle), -std::sin(angle)) * 38;
    p.setPen(QPen(look.muted ? kDim : kInk, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, tip);
    p.setPen(Qt::NoPen);
    p.setBrush(look.muted ? kRed : kInk);
    p.drawEllipse(centre, 8, 8);
}

void drawSkinsButton(QPainter& p)
{
    // Three overlapping cards in the three looks' colours.
    const QColor colours[] = {kDim, kLit, kInk};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(colours[i]);
        p.drawRoundedRect(QRectF(14 + i * 18, 18 + i * 16, 64, 76), 10, 10);
    }
}

void drawLogo(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 240, 234));
    p.drawEllipse(QRectF(4, 4, 120, 120));
    drawBuiltIn(p, Look{4, false});
}

// The eight files of a look, "volume0.icns" to "volume6.icns" and "mute.icns".
bool writeSet(const QString& folder, const Drawing& draw)
{
    bool ok = true;
    for (int step = 0; step <= 6; ++step)
        ok &= writeFile(folder + QStringLiteral("/volume%1.icns").arg(step),
                        icnsOf([&](QPainter& p) { draw(p, Look{step, false}); }));
    ok &= writeFile(folder + QStringLiteral("/mute.icns"), icnsOf([&](QPainter& p) { draw(p, Look{0, true}); }));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: loudbar-icons <Resources folder> <Skins folder>\n");
        return 2;
    }
    const QString resources = QString::fromLocal8Bit(argv[1]);
    const QString skins = QString::fromLocal8Bit(argv[2]);
    bool ok = QDir().mkpath(resources);
    ok &= writeSet(resources, drawBuiltIn);
    ok &= writeFile(resources + QStringLiteral("/skins.icns"), icnsOf(drawSkinsButton));
    ok &= writeFile(resources + QStringLiteral("/logo.icns"), icnsOf(drawLogo));

    struct Skin
    {
        const char* name;
        Drawing draw;
        const char* info;
    } shipped[] = {
        {"Plain", drawPlain, "Plain\nSix bars that light up with the volume.\nGrey and struck through when muted.\n"},
        {"Dial", drawDial, "Dial\nA gauge whose needle follows the volume.\nA red ring when muted.\n"},
    };
    for (const Skin& skin : shipped) {
        const QString folder = skins + QLatin1Char('/') + QLatin1String(skin.name);
        ok &= QDir().mkpath(folder);
        ok &= writeSet(folder, skin.draw);
        ok &= writeFile(folder + QStringLiteral("/info.txt"), QByteArray(skin.info));
    }
    return ok ? 0 : 1;
}
