/*
 * Hands the search for a window's control to the interface-file code.
 */
#include "CDocklingUtils.h"

#include "InterfaceFile.h"

QWidget* CDocklingUtils::FindControl(const QWidget* inWindow, carbon::FourCC inSignature, int32_t inID)
{
    return carbon::InterfaceFile::findControl(inWindow, inSignature, inID);
}
