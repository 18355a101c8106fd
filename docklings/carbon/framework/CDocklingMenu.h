#pragma once

#include <QString>

#include <cstdint>

typedef void* plist_t;

// Builds a dockling menu description (see DockMenuDescription.h) as a libplist array.
//
// GetMenu hands the array over: the caller owns it from then on, and the builder holds none
// (adding to it then does nothing). An array nobody took is freed with the builder.
class CDocklingMenu
{
public:
    CDocklingMenu();
    virtual ~CDocklingMenu();
    CDocklingMenu(const CDocklingMenu&) = delete;
    CDocklingMenu& operator=(const CDocklingMenu&) = delete;

    // {"name", "enabled", "command"} and "mark" when inCheck is not 0 (2 check, 3 mixed).
    virtual void AddItem(const QString& inName, int32_t inCommand, bool inEnabled, int32_t inCheck);
    virtual void AddSeparator();
    // {"name", "sub"}: takes the other builder's array, which that builder then no longer holds.
    virtual void AddSubMenu(const QString& inName, CDocklingMenu& inSubMenu);
    virtual void RemoveAllItems();
    plist_t GetMenu();

private:
    plist_t mMenu;
};
