/*
 * Sends requests for the two tool bar extension icons to LazyStandardIcon when no style option is
 * given, and the rest to QProxyStyle.
 */
#include "DeferredIconStyle.h"

#include "LazyStandardIcon.h"

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if ((icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) && !option)
        return LazyStandardIcon::make(baseStyle(), icon, widget);
    return QProxyStyle::standardIcon(icon, option, widget);
}
