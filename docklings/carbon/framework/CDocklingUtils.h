#pragma once

#include "CarbonTypes.h"

class QWidget;

class CDocklingUtils
{
public:
    // The control of the window whose object name is "<signature>_<id>", or nullptr.
    static QWidget* FindControl(const QWidget* inWindow, carbon::FourCC inSignature, int32_t inID);
};
