// The process-wide table of global memory blocks.
#include "blocks.h"
#include "platform/syserror.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace platform {
namespace {

struct Block
{
    std::unique_ptr<std::byte[]> memory;
    SIZE_T size = 0;
    bool movable = false;
    bool clipboard = false; // owned by the clipboard: GlobalFree refuses it
    std::uint32_t locks = 0;
};

// Movable handles lie in the non-canonical part of the x86-64 address space, so no
// pointer (and so no fixed block's handle) can ever equal one, and a movable handle
// used as a pointer by mistake faults at once instead of reading other memory.
constexpr std::uintptr_t kMovableBase = 0x4000000000000000;
constexpr std::uintptr_t kMovableStep = 16;

struct Table
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Block> blocks;
    std::uintptr_t nextMovable = kMovableBase;
};

// Never destroyed: blocks may be freed by threads that end after static destructors.
Table& GetTable()
{
    static Table* table = new Table;
    return *table;
}

std::uintptr_t KeyOf(HGLOBAL block)
{
    return reinterpret_cast<std::uintptr_t>(block);
}

// The block of a handle, or null with code 6. The table must be locked.
Block* Find(Table& table, HGLOBAL handle)
{
    const auto it = table.blocks.find(KeyOf(handle));
    if (it == table.blocks.end()) {
        SetLastError(err::InvalidHandle);
        return nullptr;
    }
    return &it->second;
}

HGLOBAL Allocate(UINT flags, SIZE_T bytes, bool clipboard)
{
    if (bytes > kGlobalBlockMaxSize) {
        SetLastError(err::NotEnoughMemory);
        return nullptr;
    }
    Table& table = GetTable();
    try {
        Block block;
        block.size = bytes;
        block.movable = (flags & GMEM_MOVEABLE) != 0;
        block.clipboard = clipboard;
        // One byte at least, so that an empty fixed block still has an address of its own.
        block.memory = std::make_unique<std::byte[]>(std::max<SIZE_T>(bytes, 1));
        std::lock_guard lock(table.mutex);
        std::uintptr_t key = KeyOf(reinterpret_cast<HGLOBAL>(block.memory.get()));
        if (block.movable) {
            key = table.nextMovable;
            table.nextMovable += kMovableStep;
        }
        table.blocks.emplace(key, std::move(block));
        return reinterpret_cast<HGLOBAL>(key);
    } catch (const std::bad_alloc&) {
        SetLastError(err::NotEnoughMemory);
        return nullptr;
    }
}

// Frees a block; one the clipboard owns only when `byClipboard`. Null on success,
// the handle with the last error set otherwise.
HGLOBAL Free(HGLOBAL handle, bool byClipboard)
{
    Block freed; // its memory goes once the table is unlocked
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block)
        return handle;
    if (block->clipboard && !byClipboard) {
        SetLastError(err::AccessDenied);
        return handle;
    }
    freed = std::move(*block);
    table.blocks.erase(KeyOf(handle));
    return nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    return Allocate(flags, bytes, false);
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    return handle ? Free(handle, false) : nullptr;
}

void* GlobalLock(HGLOBAL handle)
{
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block)
        return nullptr;
    if (block->movable)
        ++block->locks;
    return block->memory.get();
}

bool GlobalUnlock(HGLOBAL handle)
{
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block)
        return false;
    if (block->movable && block->locks == 0) {
        SetLastError(err::NotLocked);
        return false;
    }
    if (block->movable && --block->locks > 0)
        return true;
    SetLastError(err::Success);
    return false;
}

SIZE_T GlobalSize(HGLOBAL handle)
{
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    const Block* block = Find(table, handle);
    if (!block)
        return 0;
    if (block->size == 0)
        SetLastError(err::Success);
    return block->size;
}

UINT GlobalFlags(HGLOBAL handle)
{
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    const Block* block = Find(table, handle);
    if (!block)
        return GMEM_INVALID_HANDLE;
    return std::min<std::uint32_t>(block->locks, GMEM_LOCKCOUNT);
}

std::size_t GlobalBlockCount()
{
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    return table.blocks.size();
}

namespace clipboard {

bool TakeBlock(HGLOBAL handle)
{
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block)
        return false;
    if (block->clipboard) {
        SetLastError(err::InvalidParameter);
        return false;
    }
    block->clipboard = true;
    return true;
}

void FreeClipboardBlock(HGLOBAL handle)
{
    Free(handle, true);
}

HGLOBAL NewClipboardBlock(std::string_view bytes)
{
    const HGLOBAL handle = Allocate(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size(), true);
    if (handle && !bytes.empty()) {
        Table& table = GetTable();
        std::lock_guard lock(table.mutex);
        std::memcpy(Find(table, handle)->memory.get(), bytes.data(), bytes.size());
    }
    return handle;
}

std::string ReadBlock(HGLOBAL handle)
{
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    const Block* block = Find(table, handle);
    if (!block)
        return {};
    return std::string(reinterpret_cast<const char*>(block->memory.get()), block->size);
}

} // namespace clipboard

} // namespace platform
