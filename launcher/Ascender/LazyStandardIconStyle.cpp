#include "LazyStandardIconStyle.h"

#include "LazyStandardIcon.h"

bool LazyStandardIconStyle::isDeferred(StandardPixmap icon)
{
    switch (icon) {
    case SP_ArrowBack:
    case SP_ArrowForward:
    case SP_ArrowUp:
    case SP_ArrowDown:
    case SP_ArrowLeft:
    case SP_ArrowRight:
    case SP_FileDialogToParent:
    case SP_FileDialogNewFolder:
    case SP_FileDialogDetailedView:
    case SP_FileDialogListView:
    case SP_FileDialogBack:
    case SP_DialogOkButton:
    case SP_DialogCancelButton:
    case SP_DialogOpenButton:
    case SP_DialogSaveButton:
    case SP_DialogCloseButton:
    case SP_DialogApplyButton:
    case SP_DialogResetButton:
    case SP_DialogDiscardButton:
    case SP_DialogYesButton:
    case SP_DialogNoButton:
    case SP_DialogHelpButton:
    case SP_DirIcon:
    case SP_DirOpenIcon:
    case SP_DirClosedIcon:
    case SP_DirHomeIcon:
    case SP_DirLinkIcon:
    case SP_FileIcon:
    case SP_FileLinkIcon:
    case SP_ComputerIcon:
    case SP_DesktopIcon:
    case SP_TrashIcon:
    case SP_DriveFDIcon:
    case SP_DriveHDIcon:
    case SP_DriveCDIcon:
    case SP_DriveDVDIcon:
    case SP_DriveNetIcon:
    case SP_MessageBoxInformation:
    case SP_MessageBoxWarning:
    case SP_MessageBoxCritical:
    case SP_MessageBoxQuestion: return true;
    default: return false;
    }
}

QIcon LazyStandardIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // An icon asked for with an option depends on it; the option is not kept.
    if (option || !isDeferred(icon))
        return QProxyStyle::standardIcon(icon, option, widget);
    return LazyStandardIcon::make(baseStyle(), icon, widget, LazyStandardIcon::Emptiness::NeverEmpty);
}
