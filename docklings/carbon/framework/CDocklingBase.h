#pragma once

#include "CarbonTypes.h"

#include <cstdint>

typedef void* plist_t;

// The one dockling object of a Carbon dockling bundle, driven by the entry points. The defaults
// do nothing: no menu, nothing to toggle.
class CDocklingBase
{
public:
    CDocklingBase() = default;
    virtual ~CDocklingBase();
    CDocklingBase(const CDocklingBase&) = delete;
    CDocklingBase& operator=(const CDocklingBase&) = delete;

    // Sets the components up in a fixed order and stops at the first failure.
    virtual carbon::Status Init(int32_t inWindow);
    // Tears down what Init set up, in reverse; copes with a partly set-up object.
    virtual void Dispose();
    virtual void Toggle();
    // A fresh description the caller owns, or nullptr for no menu.
    virtual plist_t GetMenu();
    virtual void DoMenu(int32_t inCommand);
};

// Made by each Carbon dockling bundle: its own dockling object, or nullptr when it cannot be made.
CDocklingBase* CreateDockling();
