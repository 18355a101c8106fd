#pragma once

#include "CarbonTypes.h"

#include <QList>
#include <QObject>
#include <QPoint>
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
constexpr EventKind kEventControlTrack{fourCC("cntl"), 51};
constexpr EventKind kEventControlValueFieldChanged{fourCC("cntl"), 151};
constexpr EventKind kEventCommandProcess{fourCC("cmds"), 1};
constexpr EventKind kEventMouseDown{fourCC("mous"), 1};
constexpr EventKind kEventMouseUp{fourCC("mous"), 2};
constexpr EventKind kEventMouseDragged{fourCC("mous"), 6};
constexpr EventKind kEventMouseWheelMoved{fourCC("mous"), 10};
constexpr EventKind kEventWindowClose{fourCC("wind"), 72};
constexpr EventKind kEventWindowCloseAll{fourCC("wind"), 74};

enum class WheelAxis : uint16_t { X = 0, Y = 1 };

// An event and the parameters its kind carries; the others keep their defaults.
struct Event
{
    EventKind kind;
    QObject* target = nullptr;
    // Control value changes and tracking: the control's value (a check box's 0 or 1).
    int32_t controlValue = 0;
    // Commands: the command id of the control that sent it (its "commandID" property).
    uint32_t commandID = 0;
    // Mouse events: the pointer in global (screen) coordinates, the button and the modifiers.
    QPoint mouseLocation;
    Qt::MouseButton mouseButton = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    // Wheel: whole steps, positive away from the user (or to the left), and the axis.
    WheelAxis wheelAxis = WheelAxis::Y;
    int32_t wheelDelta = 0;
};

class EventTarget;
// The place of a running handler in its target's chain; passed on by callNextHandler.
using EventHandlerRef = uint64_t; // 0 is no handler
struct EventHandlerCall
{
    QPointer<EventTarget> target;
    std::vector<EventHandlerRef> remaining; // the handlers still to ask, newest first
    bool passedOn = false;
};
using EventHandlerProc = Status (*)(EventHandlerCall* call, const Event& event, void* userData);

// What events are sent to: one per window or control, made on demand and owned by it; and one for
// the application, which sees every mouse press, release and wheel step of the process.
//
// A window's close box sends kEventWindowClose (a handler that answers kNoErr keeps the window open
// and decides itself). A click on a control sends kEventControlHit, then, when the control has a
// "commandID" property, kEventCommandProcess to the control, its window and the application until
// one handles it. A slider or check box whose value changes sends kEventControlValueFieldChanged; a
// slider pressed sends kEventControlTrack. (A window's target, when made, makes the targets of its
// controls that have a command id.) Mouse presses, releases, moves with a button held and
// wheel steps over a widget send the mouse events to its target and the application's.
// Handlers run newest first until one answers something other than kEventNotHandledErr; a handler
// may pass the event on with callNextHandler and answer with its result. Main thread only.
class EventTarget : public QObject
{
    Q_OBJECT
public:
    static EventTarget* of(QObject* object);
    static EventTarget* application();

    Status installHandler(EventHandlerProc proc, void* userData, const QList<EventKind>& kinds, EventHandlerRef* out);
    // kParamErr for a handler that is not installed (or whose target is gone).
    static Status removeHandler(EventHandlerRef handler);
    Status send(EventKind kind);
    Status send(const Event& event);
    // The handlers after the calling one, as if it had not handled the event; kParamErr without a call.
    static Status callNextHandler(EventHandlerCall* call, const Event& event);

    int handlerCount() const { return int(m_handlers.size()); }
    QObject* object() const { return parent(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EventTarget(QObject* object);
    ~EventTarget() override;
    Status dispatch(const Event& event, const std::vector<EventHandlerRef>& refs);
    void connectControl(QObject* object);
    void sendCommand(uint32_t commandID);
    bool filterMouse(QWidget* widget, QEvent* event);

    struct Handler
    {
        EventHandlerRef ref;
        EventHandlerProc proc;
        void* userData;
        QList<EventKind> kinds;
    };
    std::vector<Handler> m_handlers;
    int m_wheelRemainder[2] = {0, 0};
};

} // namespace carbon
