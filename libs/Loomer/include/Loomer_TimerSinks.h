// The handler and event sinks of a timer, shared by both kinds. Not synchronised:
// the timer guards it with its own mutex.
#pragma once

#include "Loomer_Timer.h"

#include <vosk_Arrays.h>

namespace Loomer {

class TimerSinks
{
public:
    void Bind(const ITimerEventsPtr& sink, bool bind)
    {
        if (!sink)
            return;
        const int index = Find(sink);
        if (bind && index < 0)
            m_Sinks.Add(sink);
        else if (!bind && index >= 0)
            m_Sinks.RemoveAt(index);
    }

    // Calls the handler, then every sink, with the timer.
    void Fire(ITimer* timer) const
    {
        m_Handler(timer);
        for (int i = 0; i < m_Sinks.Count(); ++i)
            m_Sinks[i]->TimerFired(timer);
    }

    TimerHandler m_Handler;

private:
    int Find(const ITimerEventsPtr& sink) const
    {
        for (int i = 0; i < m_Sinks.Count(); ++i) {
            if (m_Sinks[i].Get() == sink.Get())
                return i;
        }
        return -1;
    }

    vosk::ArrayT<ITimerEventsPtr> m_Sinks;
};

} // namespace Loomer
