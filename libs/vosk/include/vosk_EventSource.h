// Event sources: the list of listeners of an object that announces events.
//
// The owner makes its source with its own outer IUnknown and keeps the returned
// inner IUnknown; its QueryInterface hands every id it does not answer itself to
// that inner IUnknown, so listeners reach IEventSource through the owner, and the
// owner walks its listeners through its own IEventList:
//
//     Owner() : m_pEvents(vosk::CreateEventSource(GetUnknown_())) {}
//     HRESULT QueryInterface_(REFIID iid, void** object) override
//     {
//         if (Holdwell::AnswerInterface<IOwner>(iid, this, object))
//             return S_OK;
//         return m_pEvents->QueryInterface(iid, object);
//     }
//
// The inner IUnknown counts the source itself; the interfaces it hands out count
// the owner. The source ends with the owner's last reference to it.
#pragma once

#include "vosk_Iterators.h"

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

#include <functional>

namespace vosk {

struct IEventSource : public IUnknown
{
    // A listener is held (counted) once, however often it registers; listeners are
    // told apart by their IUnknown identity.
    virtual void RegisterListener(IUnknown* listener) = 0;
    // Unregistering a listener that is not registered does nothing.
    virtual void UnregisterListener(IUnknown* listener) = 0;

protected:
    ~IEventSource() = default;
};

using ListenerIterator = IteratorT_<Holdwell::CoPtr<IUnknown>>;

struct IEventList : public IUnknown
{
    // The listeners in registration order: a copy taken under the source's lock, so a
    // listener may register or unregister listeners while the walk calls it.
    virtual ListenerIterator GetListeners() const = 0;

protected:
    ~IEventList() = default;
};

// The inner (non-delegating) IUnknown of a new event source aggregated into `outer`;
// without an outer object the source stands alone.
Holdwell::CoPtr<IUnknown> CreateEventSource(IUnknown* outer);

// The listeners of `owner` (asked for its IEventList); none when it has no list.
ListenerIterator GetEventListeners(IUnknown* owner);

// Calls `call` with every listener of `owner` that answers I, in the list's order;
// listeners without I are skipped.
template <class I>
void ForEachListener(IUnknown* owner, const std::function<void(I&)>& call)
{
    for (ListenerIterator it = GetEventListeners(owner); !it.AtEnd(); it.Next()) {
        const Holdwell::CoPtr<IUnknown> listener = it.c_At();
        void* answer = nullptr;
        if (SUCCEEDED(listener->QueryInterface(uuidT<I>::uuid(), &answer)) && answer) {
            const Holdwell::CoPtr<I> typed(static_cast<I*>(answer));
            call(*typed);
        }
    }
}

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IEventSource, 0x3AB187AC, 0xB331, 0x4B9E, 0x81, 0x7E, 0xE3, 0x2C, 0x3F, 0x25, 0x5C,
                     0x2D);
PLATFORM_DEFINE_UUID(vosk::IEventList, 0x9F2B6D40, 0x1C7E, 0x4E85, 0xA3, 0x5B, 0x60, 0xD4, 0x17, 0xC8, 0x2E,
                     0x79);
