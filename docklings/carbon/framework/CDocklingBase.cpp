/*
 * Gives each virtual call a body that succeeds without effect, so a derived dockling overrides
 * just what it supports.
 */
#include "CDocklingBase.h"

CDocklingBase::~CDocklingBase() = default;

carbon::Status CDocklingBase::Init(int32_t)
{
    return carbon::kNoErr;
}

void CDocklingBase::Dispose() {}

void CDocklingBase::Toggle() {}

plist_t CDocklingBase::GetMenu()
{
    return nullptr;
}

void CDocklingBase::DoMenu(int32_t) {}
