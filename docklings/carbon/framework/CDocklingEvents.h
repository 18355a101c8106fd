#pragma once

#include "EventTarget.h"

#include <cstddef>
#include <vector>

// The event handlers a dockling object installed. Its destructor removes nothing: every owner
// calls RemoveAllHandlers in its Dispose.
class CDocklingEvents
{
public:
    CDocklingEvents() = default;
    virtual ~CDocklingEvents();

    virtual carbon::Status RegisterHandler(carbon::EventTarget* inTarget, carbon::EventHandlerProc inUserFunction,
                                           void* inUserData, size_t inNumTypes, const carbon::EventKind* inTypeList);
    virtual void RemoveAllHandlers();

    size_t HandlerCount() const { return mEventHandlerList.size(); }

private:
    std::vector<carbon::EventHandlerRef> mEventHandlerList;
};
