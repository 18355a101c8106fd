#pragma once

#include <QIcon>
#include <QStyle>

#include <functional>
#include <optional>

class QWidget;

// An icon that stands for style->standardIcon(which, nullptr, widget) but asks the style for it
// only the first time it is drawn, measured or changed; from then on every call goes to that
// icon's own engine, so pixels, sizes and scales are the ones the style's icon gives.
// Qt reads every size of a standard icon (or looks it up in the icon theme, loading the image
// plug-ins) as soon as the icon is made, though most are never drawn or only at one size.
namespace LazyStandardIcon {

enum class Emptiness {
    AskTheStyle,     // whether the icon is empty is only known once it is read
    NeverEmpty,      // the style has a picture for it, so testing does not read it
};

// With `sizes`, a size asked for before the icon is read is answered by the icon `sizes` gives:
// one holding pictures of exactly the sizes, modes and states the style's icon holds, so measuring
// a row does not read the icon. `sizes` is called once, before the first measurement or read; it
// gives an empty icon when it cannot vouch for the sizes, and the icon is then read as before.
// With `madeAhead`, the icon is first offered by it, once, when it is first read: the style's very
// icon for `which` and `widget` made earlier (on another thread), or nothing, and the style is asked.
QIcon make(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget,
           Emptiness emptiness = Emptiness::AskTheStyle, std::function<QIcon()> sizes = {},
           std::function<std::optional<QIcon>(const QWidget* widget)> madeAhead = {});

} // namespace LazyStandardIcon
