/*
 * Draws icons and text into a dock tile and sets the tile's title. Init binds a port to the window
 * number and takes the tile's bounds from the dock server; the drawing calls then paint through
 * that port and flush it to make the result visible. After Dispose there is no port: PlotIcon
 * returns an error, while DrawString draws nothing and still reports success.
 */
#include "CDocklingIconView.h"

#include "DockServer.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStringDecoder>

namespace {

// Places a square in the target, centred unless the alignment says otherwise. The low two bits
// choose the vertical edge and the next two the horizontal one, independently. In a 48 by 32
// target at the origin, a side of 32 gives x = 8 when centred and x = 16 when aligned right.
QRect alignedSquare(const QRect& target, int side, int16_t alignment)
{
    int x = target.left() + (target.width() - side) / 2;
    int y = target.top() + (target.height() - side) / 2;
    switch (alignment & 0x03) {
    case CDocklingIconView::kAlignTop:
        y = target.top();
        break;
    case CDocklingIconView::kAlignBottom:
        y = target.top() + target.height() - side;
        break;
    default:
        break;
    }
    switch (alignment & 0x0C) {
    case CDocklingIconView::kAlignLeft:
        x = target.left();
        break;
    case CDocklingIconView::kAlignRight:
        x = target.left() + target.width() - side;
        break;
    default:
        break;
    }
    return QRect(x, y, side, side);
}

} // namespace

CDocklingIconView::CDocklingIconView()
    : mTextFont(kSystemFont), mTextSize(kDefaultTextSize), mTextFace(0), mPort(nullptr), mWindowID(0)
{
}

CDocklingIconView::~CDocklingIconView()
{
    delete mPort;
}

carbon::Status CDocklingIconView::Init(int32_t inWindowID)
{
    mWindowID = inWindowID;
    // Drops the port of an earlier Init, so the view can be set up again.
    delete mPort;
    mPort = new (std::nothrow) carbon::TilePort;
    if (!mPort)
        return carbon::kMemFullErr;
    mPort->bind(inWindowID);
    const std::optional<QRectF> bounds = DockServer::instance().tileBounds(inWindowID);
    if (!bounds) {
        Dispose();
        return carbon::kWindowServerIllegalArgument;
    }
    mWindowBounds = *bounds;
    // The port gets whole pixels, cut towards zero, while mWindowBounds keeps the fractions for
    // clearing the tile.
    mPort->setBounds(QRect(int(bounds->x()), int(bounds->y()), int(bounds->width()), int(bounds->height())));
    return carbon::kNoErr;
}

void CDocklingIconView::Dispose()
{
    delete mPort;
    mPort = nullptr;
}

carbon::Status CDocklingIconView::PlotIcon(carbon::FourCC inType, carbon::FourCC inCreator, bool inOverlay,
                                           const QRect* inRect, int16_t inAlignment, int16_t inTransform)
{
    const carbon::IconRef icon = carbon::IconRegistry::find(inCreator, inType);
    if (!icon)
        return carbon::kInvalidIconErr;
    return PlotIcon(icon, inOverlay, inRect, inAlignment, inTransform);
}

carbon::Status CDocklingIconView::PlotIcon(const carbon::IconRef& inIcon, bool inOverlay, const QRect* inRect,
                                           int16_t inAlignment, int16_t inTransform)
{
    if (!inIcon)
        return carbon::kParamErr;
    std::unique_ptr<QPainter> painter = mPort ? mPort->beginPaint() : nullptr;
    if (!painter)
        return carbon::kMemFullErr;
    const QRect target = inRect ? *inRect : mPort->bounds();
    if (!inOverlay) {
        // Source mode replaces the old pixels with transparent ones; painting transparent in the
        // normal mode would change nothing. The whole tile is cleared, not just the target,
        // whereas an overlay keeps what is there.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(mWindowBounds, Qt::transparent);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const int side = std::min(target.width(), target.height());
    // An empty target draws no icon, but the clearing above is still flushed.
    if (side > 0) {
        QImage image = inIcon->imageFor(side);
        if (inTransform & kTransformSelected) {
            QPainter dim(&image);
            // SourceAtop darkens only where the icon has pixels, so its transparent surroundings
            // stay clear. An alpha of 90 out of 255 is about 35 percent black.
            dim.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            dim.fillRect(image.rect(), QColor(0, 0, 0, 90));
        }
        if ((inTransform & 0xFF) == kTransformDisabled)
            painter->setOpacity(0.5);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(alignedSquare(target, side, inAlignment), image);
    }
    // The painter has to finish before the port is flushed; the same order is kept in DrawString.
    painter.reset();
    mPort->flush();
    return carbon::kNoErr;
}

carbon::Status CDocklingIconView::DrawString(const QPoint* inPos, const QString& inString)
{
    // The current port is shared state, so the caller's is put back at the end.
    carbon::TilePort* saved = carbon::TilePort::current();
    carbon::TilePort::setCurrent(mPort);
    if (mPort) {
        if (inPos)
            mPort->moveTo(*inPos);
        // Font numbers name fonts of the old system; here every number is the application's font.
        QFont font = QApplication::font();
        font.setPixelSize(mTextSize > 0 ? int(mTextSize) : int(kDefaultTextSize));
        font.setBold(mTextFace & kBold);
        font.setItalic(mTextFace & kItalic);
        font.setUnderline(mTextFace & kUnderline);
        if (std::unique_ptr<QPainter> painter = mPort->beginPaint()) {
            painter->setFont(font);
            painter->setPen(Qt::black);
            painter->drawText(mPort->pen(), inString);
            painter.reset();
            // Moves the pen past the text, so that a next call without a position continues the
            // line: from (10, 20), a text 35 wide leaves the pen at (45, 20).
            mPort->moveTo(mPort->pen() + QPoint(QFontMetrics(font).horizontalAdvance(inString), 0));
            mPort->flush();
        }
    }
    carbon::TilePort::setCurrent(saved);
    return carbon::kNoErr;
}

carbon::Status CDocklingIconView::SetLabel(const char* inLabel)
{
    if (!inLabel)
        return carbon::kMemFullErr;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString title = decoder(QByteArray(inLabel));
    // Checked after the conversion, which is what sets the error; a label with invalid UTF-8
    // leaves the present title alone.
    if (decoder.hasError())
        return carbon::kMemFullErr;
    return DockServer::instance().setTileTitle(mWindowID, title) ? carbon::kNoErr : carbon::kWindowServerIllegalArgument;
}
