#pragma once

#include <QProxyStyle>

// The application's style, as it is, except that the menu bar's and tool bars' extension icons
// are read only when first drawn: reading them at start loads the image format plug-ins, which
// a first window with a menu bar that fits does not need.
class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
