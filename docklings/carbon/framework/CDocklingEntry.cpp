// The five entry points of a Carbon dockling bundle, compiled into each bundle so that every
// bundle keeps its own dockling object.
#include "CDocklingBase.h"
#include "DocklingInterface.h"

#define DOCKLING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Null before a successful DocklingInit and after DocklingTerminate; the other entry points test
// it and do nothing then.
CDocklingBase* theDockling = nullptr;
}

DOCKLING_EXPORT int32_t DocklingInit(int32_t windowNumber, const char*)
{
    // A repeated call keeps the existing object and runs Init on it again.
    if (!theDockling) {
        theDockling = CreateDockling();
        if (!theDockling)
            return carbon::kMemFullErr;
    }
    const carbon::Status status = theDockling->Init(windowNumber);
    // Init may have stopped halfway, so Dispose undoes the finished part before the delete. With
    // the pointer null again, a later DocklingInit starts with a new object.
    if (status != carbon::kNoErr) {
        theDockling->Dispose();
        delete theDockling;
        theDockling = nullptr;
    }
    return status;
}

DOCKLING_EXPORT plist_t DocklingGetMenu(void)
{
    return theDockling ? theDockling->GetMenu() : nullptr;
}

DOCKLING_EXPORT void DocklingDoMenuCommand(int32_t command)
{
    if (theDockling)
        theDockling->DoMenu(command);
}

DOCKLING_EXPORT void DocklingToggle(void)
{
    if (theDockling)
        theDockling->Toggle();
}

DOCKLING_EXPORT void DocklingTerminate(void)
{
    if (!theDockling)
        return;
    CDocklingBase* dockling = theDockling;
    // Cleared before Dispose, so an entry point called during the teardown finds no dockling.
    theDockling = nullptr;
    dockling->Dispose();
    delete dockling;
}
