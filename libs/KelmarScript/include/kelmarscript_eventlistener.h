// EventListener: whether the office export's connection to an office document is
// open. The export marks it connected once its script's "Initialize" has run; the
// event-listener automation object marks it disconnected when the office suite
// disposes of the document.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>

#include <functional>

namespace KelmarScript {

class EventListener : public virtual Holdwell::RefObjectBase
{
public:
    EventListener() = default;
    virtual ~EventListener() = default;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    bool IsConnected() const { return m_bConnected; }
    // Stores a changed state and then tells the handler; the same state again
    // changes nothing and calls nobody.
    void SetConnected(bool connected)
    {
        if (connected == m_bConnected)
            return;
        m_bConnected = connected;
        if (OnConnectedChanged)
            OnConnectedChanged(connected);
    }

    // Called with the new state on every change; may stay unset.
    std::function<void(bool)> OnConnectedChanged;

private:
    bool m_bConnected = false;
};

Holdwell::AutoPtr<EventListener> NewEventListener();

} // namespace KelmarScript
