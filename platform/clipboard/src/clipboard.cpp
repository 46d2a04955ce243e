// The process-wide clipboard: who has it open, and its content as blocks.
#include "blocks.h"
#include "formats.h"

#include "platform/syserror.h"
#include "platform/thread.h"

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

struct Entry
{
    UINT format;
    HGLOBAL block; // the clipboard's own; null when the data cannot be delivered
};

struct Store
{
    std::mutex mutex;
    std::shared_ptr<IClipboardBackend> backend = CreateMemoryClipboardBackend();
    // The backend's change count that `entries` stands for; `stale` when they stand
    // for none yet (a backend just installed).
    std::uint64_t seen = 0;
    bool stale = false;
    std::vector<Entry> entries; // in the order the formats were first put
    std::uint32_t ownerThread = 0;
    int opens = 0;        // of the owner thread, which closes it when this falls to 0
    bool changed = false; // since it was opened: the backend gets the content at the close
};

// Never destroyed: a thread that ends with the clipboard open closes it, possibly
// after static destructors have run.
Store& GetStore()
{
    static Store* store = new Store;
    return *store;
}

void FreeEntries(Store& store)
{
    for (const Entry& entry : store.entries) {
        if (entry.block)
            clipboard::FreeClipboardBlock(entry.block);
    }
    store.entries.clear();
}

std::vector<Entry>::iterator FindEntry(Store& store, UINT format)
{
    return std::find_if(store.entries.begin(), store.entries.end(),
                        [format](const Entry& e) { return e.format == format; });
}

// Takes the backend's content when it changed other than through this process.
// Only while nobody has the clipboard open: an open clipboard keeps what its owner
// sees. A backend that fails leaves the clipboard as it was.
void Sync(Store& store)
{
    try {
        const std::uint64_t count = store.backend->ChangeCount();
        if (!store.stale && count == store.seen)
            return;
        std::vector<ClipboardItem> items = store.backend->Read();
        FreeEntries(store);
        store.seen = count;
        store.stale = false;
        for (const ClipboardItem& item : items) {
            std::optional<clipboard::FormatData> data = clipboard::FromItem(item);
            if (!data || FindEntry(store, data->format) != store.entries.end())
                continue;
            if (const HGLOBAL block = clipboard::NewClipboardBlock(data->block))
                store.entries.push_back({data->format, block});
        }
    } catch (...) {
    }
}

// Hands the content to the backend. A backend that fails misses this content; the
// process keeps it.
void Publish(Store& store)
{
    try {
        std::vector<ClipboardItem> items;
        for (const Entry& entry : store.entries) {
            if (!entry.block)
                continue;
            if (std::optional<ClipboardItem> item =
                    clipboard::ToItem(entry.format, clipboard::ReadBlock(entry.block)))
                items.push_back(std::move(*item));
        }
        store.seen = store.backend->Publish(std::move(items));
    } catch (...) {
    }
}

void Release(Store& store)
{
    if (store.changed)
        Publish(store);
    store.opens = 0;
    store.ownerThread = 0;
    store.changed = false;
}

// Closes the clipboard when its thread ends with it open.
struct ThreadOpen
{
    bool holding = false;

    ~ThreadOpen()
    {
        if (!holding)
            return;
        Store& store = GetStore();
        std::lock_guard lock(store.mutex);
        if (store.opens > 0 && store.ownerThread == GetCurrentThreadId())
            Release(store);
    }
};

thread_local ThreadOpen t_open;

// True when the calling thread has the clipboard open; code 1418 otherwise.
bool OpenedHere(const Store& store)
{
    if (store.opens > 0 && store.ownerThread == GetCurrentThreadId())
        return true;
    SetLastError(err::ClipboardNotOpen);
    return false;
}

bool IsFormat(UINT format)
{
    return format >= 1 && format <= 0xFFFF;
}

} // namespace

bool OpenClipboard(HWND owner)
{
    if (owner && !IsWindow(owner)) {
        SetLastError(err::InvalidWindowHandle);
        return false;
    }
    Store& store = GetStore();
    std::lock_guard lock(store.mutex);
    const std::uint32_t thread = GetCurrentThreadId();
    if (store.opens > 0) {
        if (store.ownerThread != thread) {
            SetLastError(err::AccessDenied);
            return false;
        }
        ++store.opens;
        return true;
    }
    Sync(store);
    store.ownerThread = thread;
    store.opens = 1;
    store.changed = false;
    t_open.holding = true;
    return true;
}

bool CloseClipboard()
{
    Store& store = GetStore();
    std::lock_guard lock(store.mutex);
    if (!OpenedHere(store))
        return false;
    if (--store.opens == 0) {
        Release(store);
        t_open.holding = false;
    }
    return true;
}

bool EmptyClipboard()
{
    Store& store = GetStore();
    std::lock_guard lock(store.mutex);
    if (!OpenedHere(store))
        return false;
    FreeEntries(store);
    store.changed = true;
    return true;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL block)
{
    if (!IsFormat(format)) {
        SetLastError(err::InvalidParameter);
        return nullptr;
    }
    Store& store = GetStore();
    std::lock_guard lock(store.mutex);
    if (!OpenedHere(store))
        return nullptr;
    const auto entry = FindEntry(store, format);
    if (block) {
        if (entry != store.entries.end() && entry->block == block)
            return block;
        if (!clipboard::TakeBlock(block)) // refuses a block held under another format
            return nullptr;
    }
    if (entry == store.entries.end()) {
        store.entries.push_back({format, block});
    } else {
        if (entry->block)
            clipboard::FreeClipboardBlock(entry->block);
        entry->block = block;
    }
    store.changed = true;
    if (!block)
        SetLastError(err::Success);
    return block;
}

HGLOBAL GetClipboardData(UINT format)
{
    Store& store = GetStore();
    std::lock_guard lock(store.mutex);
    if (!OpenedHere(store))
        return nullptr;
    const auto entry = FindEntry(store, format);
    if (entry == store.entries.end() || !entry->block) {
        SetLastError(err::Success);
        return nullptr;
    }
    return entry->block;
}

bool IsClipboardFormatAvailable(UINT format)
{
    Store& store = GetStore();
    std::lock_guard lock(store.mutex);
    if (store.opens == 0)
        Sync(store);
    return FindEntry(store, format) != store.entries.end();
}

int CountClipboardFormats()
{
    Store& store = GetStore();
    std::lock_guard lock(store.mutex);
    if (store.opens == 0)
        Sync(store);
    if (store.entries.empty())
        SetLastError(err::Success);
    return static_cast<int>(store.entries.size());
}

UINT EnumClipboardFormats(UINT format)
{
    Store& store = GetStore();
    std::lock_guard lock(store.mutex);
    if (!OpenedHere(store))
        return 0;
    auto next = store.entries.begin();
    if (format != 0) {
        next = FindEntry(store, format);
        if (next != store.entries.end())
            ++next;
    }
    if (next == store.entries.end()) {
        SetLastError(err::Success);
        return 0;
    }
    return next->format;
}

std::shared_ptr<IClipboardBackend> SetClipboardBackend(std::shared_ptr<IClipboardBackend> backend)
{
    if (!backend)
        backend = CreateMemoryClipboardBackend();
    Store& store = GetStore();
    std::lock_guard lock(store.mutex);
    if (store.opens > 0) {
        SetLastError(err::AccessDenied);
        return nullptr;
    }
    FreeEntries(store);
    store.stale = true;
    store.backend.swap(backend);
    return backend;
}

} // namespace platform
