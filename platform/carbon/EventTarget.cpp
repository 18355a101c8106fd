#include "EventTarget.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <map>

namespace carbon {

namespace {

const char* const kTargetName = "carbonEventTarget";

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

} // namespace

EventTarget::EventTarget(QObject* object) : QObject(object)
{
    setObjectName(QLatin1String(kTargetName));
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        connect(button, &QAbstractButton::clicked, this, [this] { send(kEventControlHit); });
    object->installEventFilter(this);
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
    if (auto* target = object->findChild<EventTarget*>(QLatin1String(kTargetName), Qt::FindDirectChildrenOnly))
        return target;
    return new EventTarget(object);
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
    // A handler may remove handlers or dispose the window: work from a copy, and only call
    // handlers that are still installed.
    const std::vector<Handler> handlers = m_handlers;
    QPointer<EventTarget> self(this);
    const Event event{kind, parent()};
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if (!self)
            break;
        if (!it->kinds.contains(kind) || !handlerTable().count(it->ref))
            continue;
        const Status status = it->proc(nullptr, event, it->userData);
        if (status != kEventNotHandledErr)
            return status;
    }
    return kEventNotHandledErr;
}

bool EventTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parent())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    if (event->type() == QEvent::Close && widget->isWindow()) {
        if (send(kEventWindowClose) == kNoErr) {
            event->ignore();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease && !qobject_cast<QAbstractButton*>(widget)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint()))
            send(kEventControlHit);
    }
    return false;
}

} // namespace carbon
