#pragma once

// What crosses the border between the Dock and a dockling bundle. A dockling's shared object
// exports exactly these five functions and nothing else; the Dock calls them all on its main
// thread, DocklingInit first and DocklingTerminate last.
//
// A menu description is a libplist array of entry dictionaries (see DockMenuDescription.h);
// DocklingGetMenu hands the caller its own tree, which the caller frees with plist_free.

#include <stdint.h>

// libplist's own handle type, declared the same way so no libplist include is needed here.
typedef void* plist_t;

#ifdef __cplusplus
extern "C" {
#endif

// windowNumber: the tile; bundleURL: the bundle folder as a "file://" URL. 0 means ready.
typedef int32_t (*DocklingInitFn)(int32_t windowNumber, const char* bundleURL);
typedef plist_t (*DocklingGetMenuFn)(void);
typedef void (*DocklingDoMenuCommandFn)(int32_t command);
typedef void (*DocklingToggleFn)(void);
typedef void (*DocklingTerminateFn)(void);

int32_t DocklingInit(int32_t windowNumber, const char* bundleURL);
plist_t DocklingGetMenu(void);
void DocklingDoMenuCommand(int32_t command);
void DocklingToggle(void);
void DocklingTerminate(void);

#ifdef __cplusplus
}
#endif
