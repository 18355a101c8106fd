/*
 * Keeps windows in groups that share a level, and owns the pixel surfaces, called ports, that
 * windows show. A level belongs to the group: changing it, or moving a window to another group,
 * calls the window's handler with the result. Windows refer to a port without owning it, so ports
 * and windows are disposed of separately.
 */
#include "GraphicsPrivate.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The window pointers are not owned. A window is listed here once exactly while its group field
// points back, which SetWindowGroup and leaveGroup keep true.
struct GfxWindowGroup {
    CGWindowLevel level = kGfxNormalWindowLevel;
    std::vector<GfxWindow*> windows;
};

struct GfxWindow {
    CGrafPtr port = nullptr;
    GfxWindowLevelHandler applyLevel = nullptr;
    void* owner = nullptr;
    GfxWindowGroup* group = nullptr;
};

namespace {

// Guards the lookup and first-time creation of groups in groupOfClass.
std::mutex groupsLock;

CGWindowLevel defaultLevelOf(WindowClass windowClass)
{
    switch (windowClass) {
    case kFloatingWindowClass:
    case kUtilityWindowClass:
    case kToolbarWindowClass:
        return kGfxFloatingWindowLevel;
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass:
    case kSheetWindowClass:
        return kGfxModalPanelWindowLevel;
    case kHelpWindowClass:
    case kOverlayWindowClass:
        return kGfxPopUpMenuWindowLevel;
    case kDocumentWindowClass:
    case kPlainWindowClass:
        return kGfxNormalWindowLevel;
    default:
        // Marks a class that has no group; groupOfClass turns it into null.
        return -1;
    }
}

// One group per class, made on first use and kept for the life of the process.
GfxWindowGroup* groupOfClass(WindowClass windowClass)
{
    static std::map<WindowClass, std::unique_ptr<GfxWindowGroup>> groups;
    const CGWindowLevel level = defaultLevelOf(windowClass);
    // Tested before the map is touched, so an unknown class leaves no empty entry behind.
    if (level < 0)
        return nullptr;
    std::lock_guard lock(groupsLock);
    // The default level is used only when the group is made; later calls return it with whatever
    // level SetWindowGroupLevel has set since. Classes with equal defaults still have separate
    // groups, so raising one leaves the other alone.
    auto& group = groups[windowClass];
    if (!group) {
        group = std::make_unique<GfxWindowGroup>();
        group->level = level;
    }
    return group.get();
}

// A window without a handler is skipped, though GfxWindowGetLevel still reports its group's level.
void apply(GfxWindow* window)
{
    if (window->applyLevel && window->group)
        window->applyLevel(window->owner, window->group->level);
}

void leaveGroup(GfxWindow* window)
{
    if (!window->group)
        return;
    auto& members = window->group->windows;
    members.erase(std::remove(members.begin(), members.end(), window), members.end());
    window->group = nullptr;
}

} // namespace

extern "C" {

CGWindowLevel CGWindowLevelForKey(CGWindowLevelKey key)
{
    // The old window server's values, as the window service knows them.
    constexpr CGWindowLevel minimum = -2147483647;
    switch (key) {
    case kCGBaseWindowLevelKey:
        // This is -2147483648, reached by subtraction because 2147483648 does not fit a 32-bit int
        // before the minus sign is applied.
        return minimum - 1;
    case kCGMinimumWindowLevelKey:
        return minimum;
    case kCGDesktopWindowLevelKey:
        return minimum + 20;
    case kCGDesktopIconWindowLevelKey:
        return minimum + 40;
    case kCGBackstopMenuLevelKey:
        return -20;
    case kCGNormalWindowLevelKey:
        return kGfxNormalWindowLevel;
    case kCGFloatingWindowLevelKey:
    case kCGTornOffMenuWindowLevelKey:
        return kGfxFloatingWindowLevel;
    case kCGModalPanelWindowLevelKey:
        return kGfxModalPanelWindowLevel;
    case kCGUtilityWindowLevelKey:
        return 19;
    case kCGDockWindowLevelKey:
        return kGfxDockWindowLevel;
    case kCGMainMenuWindowLevelKey:
        return 24;
    case kCGStatusWindowLevelKey:
        return kGfxStatusWindowLevel;
    case kCGPopUpMenuWindowLevelKey:
        return kGfxPopUpMenuWindowLevel;
    case kCGOverlayWindowLevelKey:
        return 102;
    case kCGHelpWindowLevelKey:
        return 200;
    case kCGDraggingWindowLevelKey:
        return 500;
    case kCGScreenSaverWindowLevelKey:
        return 1000;
    case kCGAssistiveTechHighWindowLevelKey:
        return 1500;
    case kCGMaximumWindowLevelKey:
    case kCGCursorWindowLevelKey:
        return kGfxShieldingWindowLevel;
    default:
        // An unknown key gets the normal level rather than a surprise.
        return kGfxNormalWindowLevel;
    }
}

WindowGroupRef GetWindowGroupOfClass(WindowClass windowClass)
{
    return groupOfClass(windowClass);
}

OSStatus SetWindowGroupLevel(WindowGroupRef inGroup, SInt32 inLevel)
{
    if (!inGroup)
        return paramErr;
    // Stored before the loop, since apply reads the level from the group.
    inGroup->level = inLevel;
    // A copy, because a handler that calls SetWindowGroup would change the group's own vector
    // during the loop.
    const std::vector<GfxWindow*> members = inGroup->windows;
    for (GfxWindow* window : members)
        apply(window);
    return noErr;
}

OSStatus SetWindowGroup(WindowRef inWindow, WindowGroupRef inGroup)
{
    if (!inWindow || !inGroup)
        return paramErr;
    // Setting the same group again adds no duplicate entry but still sends the level to the
    // handler. Otherwise the old group is left first, so a window is never in two.
    if (inWindow->group != inGroup) {
        leaveGroup(inWindow);
        inWindow->group = inGroup;
        inGroup->windows.push_back(inWindow);
    }
    apply(inWindow);
    return noErr;
}

// The new surface starts out fully transparent, as cairo clears it.
CGrafPtr GfxPortCreate(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo returns an error surface rather than null, and it is destroyed like any
        // other.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto* port = new GfxPort;
    port->surface = surface;
    return port;
}

void GfxPortDispose(CGrafPtr port)
{
    if (!port)
        return;
    cairo_surface_destroy(port->surface);
    delete port;
}

int GfxPortWidth(CGrafPtr port)
{
    return port ? cairo_image_surface_get_width(port->surface) : 0;
}

int GfxPortHeight(CGrafPtr port)
{
    return port ? cairo_image_surface_get_height(port->surface) : 0;
}

// The flush completes pending cairo drawing before the memory is read directly. The pointer
// belongs to the port and is valid only until GfxPortDispose.
unsigned char* GfxPortPixels(CGrafPtr port, int* bytesPerRow)
{
    if (!port)
        return nullptr;
    cairo_surface_flush(port->surface);
    if (bytesPerRow)
        *bytesPerRow = cairo_image_surface_get_stride(port->surface);
    return cairo_image_surface_get_data(port->surface);
}

void GfxPortSetOrigin(CGrafPtr port, int h, int v)
{
    if (!port)
        return;
    port->originH = h;
    port->originV = v;
}

// The owner is stored as given, so it must outlive the port or be replaced here first.
void GfxPortSetFlushHandler(CGrafPtr port, GfxPortFlushHandler handler, void* owner)
{
    if (!port)
        return;
    port->flushHandler = handler;
    port->flushOwner = owner;
}

WindowRef GfxWindowCreate(CGrafPtr port, GfxWindowLevelHandler applyLevel, void* owner)
{
    if (!port)
        return nullptr;
    auto* window = new GfxWindow;
    window->port = port;
    window->applyLevel = applyLevel;
    window->owner = owner;
    // Joining the document group calls applyLevel before this function returns, so owner must be
    // ready for it while the caller has no WindowRef yet.
    SetWindowGroup(window, groupOfClass(kDocumentWindowClass));
    return window;
}

void GfxWindowDispose(WindowRef window)
{
    if (!window)
        return;
    // Must come before the delete, or the next SetWindowGroupLevel would reach a freed window. The
    // port is left to its owner.
    leaveGroup(window);
    delete window;
}

CGrafPtr GfxWindowGetPort(WindowRef window)
{
    return window ? window->port : nullptr;
}

WindowGroupRef GfxWindowGetGroup(WindowRef window)
{
    return window ? window->group : nullptr;
}

CGWindowLevel GfxWindowGetLevel(WindowRef window)
{
    return window && window->group ? window->group->level : kGfxNormalWindowLevel;
}

} // extern "C"
