/*
 * Installs event handlers on behalf of an owner and remembers their references, so that one call
 * can remove them together when the owner is disposed of.
 */
#include "CDocklingEvents.h"

CDocklingEvents::~CDocklingEvents() = default;

carbon::Status CDocklingEvents::RegisterHandler(carbon::EventTarget* inTarget, carbon::EventHandlerProc inUserFunction,
                                                void* inUserData, size_t inNumTypes, const carbon::EventKind* inTypeList)
{
    // A null type list is accepted only with a count of zero.
    if (!inTarget || (inNumTypes > 0 && !inTypeList))
        return carbon::kParamErr;
    QList<carbon::EventKind> kinds;
    for (size_t i = 0; i < inNumTypes; ++i)
        kinds.append(inTypeList[i]);
    carbon::EventHandlerRef handler = 0;
    const carbon::Status status = inTarget->installHandler(inUserFunction, inUserData, kinds, &handler);
    // A failed installation is not recorded, so RemoveAllHandlers deals only with references that
    // were really handed out.
    if (status == carbon::kNoErr)
        mEventHandlerList.push_back(handler);
    return status;
}

void CDocklingEvents::RemoveAllHandlers()
{
    for (carbon::EventHandlerRef handler : mEventHandlerList)
        carbon::EventTarget::removeHandler(handler);
    // Emptied so that a second call removes nothing twice.
    mEventHandlerList.clear();
}
