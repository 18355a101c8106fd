#pragma once

#include <QProxyStyle>

// The application's style, as it is, except that the standard icons the file dialog and the alert
// use are read only when first drawn or measured. Qt reads every size of such an icon from its
// files (or looks it up in the icon theme) as soon as the icon is made, and the file dialog makes
// dozens before its first paint, most of them never drawn and the others only at one size.
class LazyStandardIconStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // The icons made lazily: those the style always has a picture for, so that whether the icon
    // is empty is known without reading it.
    static bool isDeferred(StandardPixmap icon);
};
