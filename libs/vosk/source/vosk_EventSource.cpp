#include "vosk_EventSource.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vosk {

namespace {

const char kSource[] = "vosk_EventSource";

using Listeners = std::vector<Holdwell::CoPtr<IUnknown>>;

// Walks a snapshot of the listeners; clones share the snapshot, not the position.
class SnapshotIterator : public Private::IteratorImplT<SnapshotIterator, Holdwell::CoPtr<IUnknown>>
{
public:
    explicit SnapshotIterator(std::shared_ptr<const Listeners> listeners) : m_pListeners(std::move(listeners))
    {}

    bool AtEnd() const override { return m_nIndex >= m_pListeners->size(); }
    bool AtLast() const override { return m_nIndex + 1 == m_pListeners->size(); }
    Holdwell::CoPtr<IUnknown> c_At() const override
    {
        if (AtEnd())
            Faulter::ThrowAssertException("!AtEnd()", kSource, __LINE__);
        return (*m_pListeners)[m_nIndex];
    }
    void Next() override
    {
        if (AtEnd())
            Faulter::ThrowAssertException("!AtEnd()", kSource, __LINE__);
        ++m_nIndex;
    }
    void Reset() override { m_nIndex = 0; }

private:
    std::shared_ptr<const Listeners> m_pListeners;
    std::size_t m_nIndex = 0;
};

// The IUnknown identity of an object: the pointer its QueryInterface gives for IUnknown.
Holdwell::CoPtr<IUnknown> IdentityOf(IUnknown* object)
{
    void* identity = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, &identity)) || !identity)
        Faulter::ThrowAssertException("listener answers IUnknown", kSource, __LINE__);
    return Holdwell::CoPtr<IUnknown>(static_cast<IUnknown*>(identity));
}

// The interfaces IEventSource and IEventList count and query through the outer
// object; the inner IUnknown (m_Inner) counts the source itself and answers its
// interfaces without asking the outer object.
class EventSource final : public IEventSource, public IEventList
{
public:
    explicit EventSource(IUnknown* outer) : m_Inner(*this), m_pOuter(outer ? outer : &m_Inner) {}
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    IUnknown* Inner() { return &m_Inner; }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_pOuter->QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_pOuter->AddRef(); }
    std::uint32_t Release() override { return m_pOuter->Release(); }

    void RegisterListener(IUnknown* listener) override
    {
        if (!listener)
            Faulter::ThrowAssertException("listener != NULL", kSource, __LINE__);
        Holdwell::CoPtr<IUnknown> identity = IdentityOf(listener);
        Holdwell::ThreadMutexLock lock(&m_Mutex, kSource, __LINE__);
        for (const Holdwell::CoPtr<IUnknown>& known : m_Listeners) {
            if (known.Get() == identity.Get())
                return;
        }
        m_Listeners.push_back(std::move(identity));
    }

    void UnregisterListener(IUnknown* listener) override
    {
        if (!listener)
            return;
        const Holdwell::CoPtr<IUnknown> identity = IdentityOf(listener);
        Holdwell::CoPtr<IUnknown> removed; // released after the lock is given back
        {
            Holdwell::ThreadMutexLock lock(&m_Mutex, kSource, __LINE__);
            for (auto it = m_Listeners.begin(); it != m_Listeners.end(); ++it) {
                if (it->Get() == identity.Get()) {
                    removed = std::move(*it);
                    m_Listeners.erase(it);
                    break;
                }
            }
        }
    }

    ListenerIterator GetListeners() const override
    {
        std::shared_ptr<const Listeners> snapshot;
        {
            Holdwell::ThreadMutexLock lock(&m_Mutex, kSource, __LINE__);
            snapshot = std::make_shared<const Listeners>(m_Listeners);
        }
        return ListenerIterator(Holdwell::RefPtr<IteratorT<Holdwell::CoPtr<IUnknown>>>(
            new SnapshotIterator(std::move(snapshot))));
    }

private:
    class InnerUnknown final : public IUnknown
    {
    public:
        explicit InnerUnknown(EventSource& source) : m_Source(source) {}

        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            if (!object)
                return E_POINTER;
            if (IsEqualGUID(iid, IID_IUnknown)) {
                AddRef();
                *object = static_cast<IUnknown*>(this);
                return S_OK;
            }
            if (Holdwell::AnswerInterface<IEventSource>(iid, &m_Source, object) ||
                Holdwell::AnswerInterface<IEventList>(iid, &m_Source, object))
                return S_OK;
            *object = nullptr;
            return E_NOINTERFACE;
        }
        std::uint32_t AddRef() override { return m_nCount.fetch_add(1, std::memory_order_relaxed) + 1; }
        std::uint32_t Release() override
        {
            const std::int32_t count = m_nCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
            if (count == 0)
                delete &m_Source;
            return static_cast<std::uint32_t>(count);
        }

    private:
        EventSource& m_Source;
        std::atomic<std::int32_t> m_nCount{1};
    };

    ~EventSource() = default;

    InnerUnknown m_Inner;
    IUnknown* m_pOuter; // not counted: the outer object owns the source
    mutable Holdwell::ThreadMutex m_Mutex;
    Listeners m_Listeners;
};

} // namespace

Holdwell::CoPtr<IUnknown> CreateEventSource(IUnknown* outer)
{
    EventSource* source = new EventSource(outer);
    return Holdwell::CoPtr<IUnknown>(source->Inner()); // adopts the inner count of 1
}

ListenerIterator GetEventListeners(IUnknown* owner)
{
    if (!owner)
        return ListenerIterator();
    void* list = nullptr;
    if (FAILED(owner->QueryInterface(uuidT<IEventList>::uuid(), &list)) || !list)
        return ListenerIterator();
    const Holdwell::CoPtr<IEventList> events(static_cast<IEventList*>(list));
    return events->GetListeners();
}

} // namespace vosk
