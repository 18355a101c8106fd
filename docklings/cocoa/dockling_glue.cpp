// The five entry points of a dockling bundle built on the dockling glue, compiled into each bundle
// (DOCKLING_GLUE_OLDER selects the older build), so that every bundle keeps its own glue state.
#include "DocklingGlue.h"
#include "DocklingInterface.h"

#define DOCKLING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

DocklingGlue& glue()
{
#ifdef DOCKLING_GLUE_OLDER
    static DocklingGlue theGlue(DocklingGlue::Build::Older, CocoaDocklingClasses());
#else
    static DocklingGlue theGlue(DocklingGlue::Build::Current, CocoaDocklingClasses());
#endif
    return theGlue;
}

} // namespace

DOCKLING_EXPORT int32_t DocklingInit(int32_t windowNumber, const char* bundleURL)
{
    return glue().init(windowNumber, bundleURL);
}

DOCKLING_EXPORT plist_t DocklingGetMenu(void)
{
    return glue().copyMenu();
}

DOCKLING_EXPORT void DocklingDoMenuCommand(int32_t command)
{
    glue().doMenuCommand(command);
}

DOCKLING_EXPORT void DocklingToggle(void)
{
    glue().toggle();
}

DOCKLING_EXPORT void DocklingTerminate(void)
{
    glue().terminate();
}
