#pragma once

#include "CarbonTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <vector>

namespace carbon {

// An event's class and kind, e.g. (fourCC("cntl"), 1) for a control hit.
struct EventKind
{
    FourCC eventClass = 0;
    uint32_t kind = 0;
    bool operator==(const EventKind&) const = default;
};

constexpr EventKind kEventControlHit{fourCC("cntl"), 1};
constexpr EventKind kEventWindowClose{fourCC("wind"), 72};
constexpr EventKind kEventWindowCloseAll{fourCC("wind"), 74};

struct Event
{
    EventKind kind;
    QObject* target = nullptr;
};

struct EventHandlerCall; // handed to handlers; they may ignore it
using EventHandlerProc = Status (*)(EventHandlerCall* call, const Event& event, void* userData);
using EventHandlerRef = uint64_t; // 0 is no handler

// What events are sent to: one per window or control, made on demand and owned by it. A window's
// close box sends kEventWindowClose (a handler that answers kNoErr keeps the window open and
// decides itself); a click on a control sends kEventControlHit. Handlers run newest first until
// one answers something other than kEventNotHandledErr. Main thread only.
class EventTarget : public QObject
{
    Q_OBJECT
public:
    static EventTarget* of(QObject* object);

    Status installHandler(EventHandlerProc proc, void* userData, const QList<EventKind>& kinds, EventHandlerRef* out);
    // kParamErr for a handler that is not installed (or whose target is gone).
    static Status removeHandler(EventHandlerRef handler);
    Status send(EventKind kind);

    int handlerCount() const { return int(m_handlers.size()); }
    QObject* object() const { return parent(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EventTarget(QObject* object);
    ~EventTarget() override;

    struct Handler
    {
        EventHandlerRef ref;
        EventHandlerProc proc;
        void* userData;
        QList<EventKind> kinds;
    };
    std::vector<Handler> m_handlers;
};

} // namespace carbon
