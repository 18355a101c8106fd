#pragma once

#include "IconRegistry.h"
#include "TilePort.h"

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>

// The picture on the dockling's Dock tile: icons plotted and text drawn in the tile's global
// coordinates, and the tile's title.
class CDocklingIconView
{
public:
    // Alignment of an icon in its rectangle: a vertical part (bits 0-1) and a horizontal one (bits 2-3).
    enum : int16_t {
        kAlignNone = 0x00,
        kAlignVerticalCenter = 0x01,
        kAlignTop = 0x02,
        kAlignBottom = 0x03,
        kAlignHorizontalCenter = 0x04,
        kAlignAbsoluteCenter = 0x05,
        kAlignLeft = 0x08,
        kAlignRight = 0x0C,
    };
    enum : int16_t { kTransformNone = 0x0000, kTransformDisabled = 0x0001, kTransformSelected = 0x4000 };
    enum : int16_t { kSystemFont = 0, kDefaultTextSize = 12 };
    enum : int16_t { kBold = 1, kItalic = 2, kUnderline = 4 };

    CDocklingIconView();
    virtual ~CDocklingIconView();
    CDocklingIconView(const CDocklingIconView&) = delete;
    CDocklingIconView& operator=(const CDocklingIconView&) = delete;

    virtual carbon::Status Init(int32_t inWindowID);
    virtual void Dispose();
    // The icon registered under (creator, type), plotted by the other form.
    virtual carbon::Status PlotIcon(carbon::FourCC inType, carbon::FourCC inCreator, bool inOverlay, const QRect* inRect,
                                    int16_t inAlignment, int16_t inTransform);
    // Into inRect (global coordinates), or the whole tile; unless inOverlay, the tile is cleared first.
    virtual carbon::Status PlotIcon(const carbon::IconRef& inIcon, bool inOverlay, const QRect* inRect,
                                    int16_t inAlignment, int16_t inTransform);
    // At inPos (the text's baseline start), or at the pen, which then moves past the text.
    virtual carbon::Status DrawString(const QPoint* inPos, const QString& inString);
    virtual void SetTextFont(int16_t inFont) { mTextFont = inFont; }
    virtual void SetTextSize(int16_t inSize) { mTextSize = inSize; }
    virtual void SetTextFace(int16_t inFace) { mTextFace = inFace; }
    virtual carbon::TilePort* GetQDPort() { return mPort; }
    // The tile's title, from UTF-8 text; kMemFullErr for text that is not UTF-8.
    virtual carbon::Status SetLabel(const char* inLabel);

private:
    int16_t mTextFont;
    int16_t mTextSize;
    int16_t mTextFace;
    carbon::TilePort* mPort;
    QRectF mWindowBounds;
    int32_t mWindowID;
};
