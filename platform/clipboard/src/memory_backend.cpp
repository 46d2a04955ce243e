// The in-memory store that holds the clipboard's content when no desktop is
// connected.
#include "platform/clipboard.h"

#include <mutex>

namespace platform {
namespace {

// One mutex guards both the items and the count, so a publish changes them together.
class MemoryBackend final : public IClipboardBackend
{
public:
    std::vector<ClipboardItem> Read() override
    {
        std::lock_guard lock(m_Mutex);
        // The returned copy is built before the guard is destroyed, so a concurrent publish can't
        // change it halfway.
        return m_Items;
    }

    std::uint64_t Publish(std::vector<ClipboardItem> items) override
    {
        std::lock_guard lock(m_Mutex);
        m_Items = std::move(items);
        // The count rises even when the new items equal the old; the first publish returns 1.
        return ++m_nChangeCount;
    }

    std::uint64_t ChangeCount() override
    {
        std::lock_guard lock(m_Mutex);
        return m_nChangeCount;
    }

private:
    std::mutex m_Mutex;
    std::vector<ClipboardItem> m_Items;
    std::uint64_t m_nChangeCount = 0;
};

} // namespace

std::shared_ptr<IClipboardBackend> CreateMemoryClipboardBackend()
{
    return std::make_shared<MemoryBackend>();
}

} // namespace platform
