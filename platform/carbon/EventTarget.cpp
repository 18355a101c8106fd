/*
 * Turns the Qt signals and events of an object into Event values and hands them to the handlers
 * installed on that object's EventTarget. Signals come in through connectControl and raw events
 * through eventFilter; both end in send, which picks the matching handlers and leaves the calling
 * to dispatch. Handlers run newest first until one returns something other than
 * kEventNotHandledErr or passes the event on with callNextHandler. A handler may delete the object
 * it is called for, so the code around these calls holds QPointers and checks them.
 */
#include "EventTarget.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <map>

namespace carbon {

namespace {

const char* const kTargetName = "carbonEventTarget";
// A wheel notch; finer wheels add up to whole steps.
constexpr int kWheelStep = 120;

// Leads from a handler's number to the target that holds it, so a handler can be removed by number
// alone. An entry lives from installHandler until removeHandler or the target's destructor.
std::map<EventHandlerRef, QPointer<EventTarget>>& handlerTable()
{
    static std::map<EventHandlerRef, QPointer<EventTarget>> table;
    return table;
}

EventHandlerRef nextRef()
{
    static EventHandlerRef next = 0;
    return ++next;
}

// Text is read as a four-character code and anything else as a number, so the string "42" gives
// 0x34320000 while the integer 42 gives 42. The result is 0, meaning no command, when the property
// is missing or does not convert.
uint32_t commandIDOf(const QObject* control)
{
    const QVariant value = control->property("commandID");
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return fourCCFromText(value.toString());
    bool ok = false;
    const uint32_t id = value.toUInt(&ok);
    return ok ? id : 0;
}

Event mouseEvent(EventKind kind, QObject* target, const QMouseEvent* mouse)
{
    Event e{kind, target};
    e.mouseLocation = mouse->globalPosition().toPoint();
    e.mouseButton = mouse->button();
    e.modifiers = mouse->modifiers();
    return e;
}

} // namespace

EventTarget::EventTarget(QObject* object) : QObject(object)
{
    setObjectName(QLatin1String(kTargetName));
    connectControl(object);
    // On the application object this filter sees events for the other objects of the main thread
    // too, which is why eventFilter has a separate branch for that target.
    object->installEventFilter(this);
    // A window's commands reach it from controls that have no target of their own yet.
    if (auto* window = qobject_cast<QWidget*>(object); window && window->isWindow()) {
        // Creating a control's target is what connects its clicked signal. Controls added to the
        // window or given a commandID later are not picked up here and need their own call to of.
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (control->property("commandID").isValid())
                of(control);
        }
    }
}

EventTarget::~EventTarget()
{
    for (const Handler& handler : m_handlers)
        handlerTable().erase(handler.ref);
}

EventTarget* EventTarget::of(QObject* object)
{
    if (!object)
        return nullptr;
    // The target is a child of its object, so there is one per object and Qt deletes it with the
    // object. The search stays with direct children, as a window would otherwise get the target of
    // one of its controls.
    if (auto* target = object->findChild<EventTarget*>(QLatin1String(kTargetName), Qt::FindDirectChildrenOnly))
        return target;
    return new EventTarget(object);
}

EventTarget* EventTarget::application()
{
    return of(QCoreApplication::instance());
}

void EventTarget::connectControl(QObject* object)
{
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            // The hit handler may delete the button, so the command is sent only if it still
            // exists. The commandID is read after the hit, so a value set by that handler counts.
            QPointer<QAbstractButton> alive(button);
            send(kEventControlHit);
            if (alive && commandIDOf(button))
                sendCommand(commandIDOf(button));
        });
        // A click on a checkable button emits toggled before clicked, so handlers see the new
        // value before the hit. A setChecked call that changes the state arrives here as well,
        // without a hit.
        connect(button, &QAbstractButton::toggled, this, [this](bool checked) {
            Event e{kEventControlValueFieldChanged, parent()};
            e.controlValue = checked ? 1 : 0;
            send(e);
        });
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(object)) {
        connect(slider, &QAbstractSlider::valueChanged, this, [this](int value) {
            Event e{kEventControlValueFieldChanged, parent()};
            e.controlValue = value;
            send(e);
        });
        connect(slider, &QAbstractSlider::sliderPressed, this, [this, slider] {
            Event e{kEventControlTrack, parent()};
            e.controlValue = slider->value();
            send(e);
        });
    }
}

// The same event is offered at each level, so its target stays the control even when the window or
// application handles it. Any status but kEventNotHandledErr, errors included, ends the climb.
void EventTarget::sendCommand(uint32_t commandID)
{
    // The control first, then its window, then the application.
    Event e{kEventCommandProcess, parent()};
    e.commandID = commandID;
    QPointer<QObject> control(parent());
    if (send(e) != kEventNotHandledErr || !control)
        return;
    // A control that is itself a window has already been asked, so it is not asked a second time
    // as its own window.
    if (auto* widget = qobject_cast<QWidget*>(control.data()); widget && widget->window() != widget) {
        if (EventTarget::of(widget->window())->send(e) != kEventNotHandledErr)
            return;
    }
    if (application() != this)
        application()->send(e);
}

Status EventTarget::installHandler(EventHandlerProc proc, void* userData, const QList<EventKind>& kinds, EventHandlerRef* out)
{
    if (!proc || kinds.isEmpty())
        return kParamErr;
    const EventHandlerRef ref = nextRef();
    m_handlers.push_back(Handler{ref, proc, userData, kinds});
    handlerTable()[ref] = this;
    if (out)
        *out = ref;
    return kNoErr;
}

Status EventTarget::removeHandler(EventHandlerRef handler)
{
    auto it = handlerTable().find(handler);
    if (it == handlerTable().end())
        return kParamErr;
    EventTarget* target = it->second;
    handlerTable().erase(it);
    if (!target)
        return kParamErr;
    auto& handlers = target->m_handlers;
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(), [handler](const Handler& h) { return h.ref == handler; }),
                   handlers.end());
    return kNoErr;
}

Status EventTarget::send(EventKind kind)
{
    return send(Event{kind, parent()});
}

Status EventTarget::send(const Event& event)
{
    // The list is fixed before the first call, so a handler installed during the event does not
    // receive it. With handlers 1, 2 and 3 installed and 2 listening for other kinds, the list is
    // 3, 1.
    std::vector<EventHandlerRef> refs;
    for (auto it = m_handlers.rbegin(); it != m_handlers.rend(); ++it)
        if (it->kinds.contains(event.kind))
            refs.push_back(it->ref);
    return dispatch(event, refs);
}

Status EventTarget::dispatch(const Event& event, const std::vector<EventHandlerRef>& refs)
{
    // A handler may remove handlers or dispose the window: only handlers still installed are called.
    QPointer<EventTarget> self(this);
    for (size_t i = 0; i < refs.size(); ++i) {
        // This has to come before m_handlers is touched, since the previous handler may have
        // deleted this target.
        if (!self)
            break;
        const auto found = std::find_if(m_handlers.begin(), m_handlers.end(), [&](const Handler& h) { return h.ref == refs[i]; });
        if (found == m_handlers.end())
            continue;
        // A copy, because proc may install or remove handlers and so move or destroy the entry in
        // m_handlers.
        const Handler handler = *found;
        // The call carries the handlers after this one: at i = 0 in the list 3, 2, 1 it holds 2,
        // 1.
        EventHandlerCall call{self, std::vector<EventHandlerRef>(refs.begin() + qsizetype(i) + 1, refs.end())};
        const Status status = handler.proc(&call, event, handler.userData);
        // Once the event has been passed on, the later handlers have had their turn inside proc.
        // The loop stops even on kEventNotHandledErr, or they would run twice.
        if (call.passedOn || status != kEventNotHandledErr)
            return status;
    }
    return kEventNotHandledErr;
}

// Runs the remaining handlers while the calling handler is still active and returns their result
// to it. An event can be passed on once per call; a second attempt gets kParamErr.
Status EventTarget::callNextHandler(EventHandlerCall* call, const Event& event)
{
    if (!call || call->passedOn)
        return kParamErr;
    call->passedOn = true;
    if (!call->target)
        return kEventNotHandledErr;
    return call->target->dispatch(event, call->remaining);
}

bool EventTarget::filterMouse(QWidget* widget, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        send(mouseEvent(kEventMouseDown, widget, static_cast<QMouseEvent*>(event)));
        return true;
    case QEvent::MouseButtonRelease:
        send(mouseEvent(kEventMouseUp, widget, static_cast<QMouseEvent*>(event)));
        return true;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() != Qt::NoButton) {
            Event e = mouseEvent(kEventMouseDragged, widget, mouse);
            // For a move, button() is NoButton, so the button is taken from those held down, with
            // the left one winning over others.
            e.mouseButton = Qt::MouseButton(int(mouse->buttons() & Qt::LeftButton ? Qt::LeftButton : mouse->buttons()));
            send(e);
        }
        return true;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint angle = wheel->angleDelta();
        // One wheel event counts for one axis, the one with the larger movement; a tie goes to Y.
        const WheelAxis axis = qAbs(angle.x()) > qAbs(angle.y()) ? WheelAxis::X : WheelAxis::Y;
        int& remainder = m_wheelRemainder[int(axis)];
        remainder += axis == WheelAxis::X ? angle.x() : angle.y();
        // Three deltas of 50 give no step, no step, then one step with 30 left over. Division
        // truncates toward zero, so -150 gives -1 and leaves -30.
        const int steps = remainder / kWheelStep;
        remainder -= steps * kWheelStep;
        if (steps != 0) {
            Event e{kEventMouseWheelMoved, widget};
            e.mouseLocation = wheel->globalPosition().toPoint();
            e.modifiers = wheel->modifiers();
            e.wheelAxis = axis;
            e.wheelDelta = steps;
            send(e);
        }
        return true;
    }
    default:
        return false;
    }
}

bool EventTarget::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    if (parent() == QCoreApplication::instance()) {
        // Qt hands a mouse event the widget ignored on to its parent as a copy: report it once.
        const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event);
        if (!pointer)
            return false;
        struct Seen
        {
            QEvent::Type type = QEvent::None;
            quint64 timestamp = 0;
            QPointF where;
            QPointer<QWidget> widget;
        };
        static Seen last;
        const Seen now{event->type(), pointer->timestamp(), pointer->globalPosition(), widget};
        // When a label ignores a press, its parent panel gets it with the same type, time and
        // position. Being an ancestor of the last widget as well marks it as the copy.
        const bool copy = last.widget && widget != last.widget && widget->isAncestorOf(last.widget) && now.type == last.type
                          && now.timestamp == last.timestamp && now.where == last.where;
        // Copies are remembered too, so the next ancestor up is compared with the widget just
        // below it.
        last = now;
        if (copy)
            return false;
        filterMouse(widget, event);
        // The application target only watches: whatever its handlers return, the event goes on to
        // the widget.
        return false;
    }
    if (watched != parent())
        return false;
    if (event->type() == QEvent::Close && widget->isWindow()) {
        // A handler that returns kNoErr keeps the window open, and the widget never sees the close
        // event. Any other status lets the close go ahead.
        if (send(kEventWindowClose) == kNoErr) {
            event->ignore();
            return true;
        }
        return false;
    }
    const bool isButton = qobject_cast<QAbstractButton*>(widget) != nullptr;
    // Buttons report their hits through clicked and would be counted twice here. For other widgets
    // a hit is a left release inside the bounds, so dragging out before letting go cancels it; the
    // hit is sent before the mouse-up event.
    if (event->type() == QEvent::MouseButtonRelease && !isButton) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint()))
            send(kEventControlHit);
    }
    filterMouse(widget, event);
    return false;
}

} // namespace carbon
