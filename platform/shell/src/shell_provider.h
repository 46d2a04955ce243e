// The process-wide slot of a provider hook: the one installed, or null for the
// default, read and changed under a lock.
#pragma once

#include <mutex>
#include <utility>

namespace platform::shell {

template <class Provider>
class ProviderSlot
{
public:
    // Installs `provider` (null: the default) and answers the one before.
    Provider* Exchange(Provider* provider)
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_provider, provider);
    }
    Provider& Current(Provider& fallback)
    {
        std::lock_guard lock(m_mutex);
        return m_provider ? *m_provider : fallback;
    }

private:
    std::mutex m_mutex;
    Provider* m_provider = nullptr;
};

// The one slot of each kind of provider.
template <class Provider>
ProviderSlot<Provider>& SlotOf()
{
    static auto* slot = new ProviderSlot<Provider>; // outlives static destructors
    return *slot;
}

} // namespace platform::shell
