/*
 * Holds a global memory block, owned or borrowed, and copies blocks and strings in and out of it.
 * Allocating and copying fill a temporary and swap it in, so the old block is freed by the
 * temporary's destructor and stays in place if the fill throws. Alloc_, Copy_ and CopyT_ do that
 * work and must start without a handle. The bytes are reached through a GlobalMemoryLock that
 * lasts as long as the copy.
 */
#include "Paneler_GlobalMemory.h"

#include <Faulter_Errors.h>

#include <platform/syserror.h>

#include <cstring>
#include <utility>

namespace Paneler {
namespace {

constexpr const char* kModule = "paneler_globalmemory";

void CheckLastError()
{
    Faulter::CheckSysError(platform::GetLastError());
}

} // namespace

GlobalMemory::~GlobalMemory()
{
    try {
        Empty();
    } catch (...) {
    }
}

bool GlobalMemory::Alloc(UINT flags, SIZE_T bytes)
{
    GlobalMemory block;
    const bool allocated = block.Alloc_(flags, bytes);
    Swap(block);
    return allocated;
}

void GlobalMemory::AttachHandle(platform::HGLOBAL handle, bool owned)
{
    if (handle && handle == m_Handle) {
        // Swapping the held block in again would free it under our feet.
        m_bOwned = owned;
        return;
    }
    GlobalMemory attached(handle, owned);
    Swap(attached);
}

void GlobalMemory::Copy(const GlobalMemory& other)
{
    GlobalMemory copy;
    copy.Copy_(other);
    Swap(copy);
}

void GlobalMemory::Copy(UINT flags, const Textura::LightStringT<char>& text)
{
    CopyT(flags, text);
}

void GlobalMemory::Copy(UINT flags, const Textura::LightStringT<char16_t>& text)
{
    CopyT(flags, text);
}

Textura::StringT<char> GlobalMemory::GetContentAsStringA() const
{
    Textura::StringT<char> text;
    CopyToT(text);
    return text;
}

Textura::StringT<char16_t> GlobalMemory::GetContentAsStringW() const
{
    Textura::StringT<char16_t> text;
    CopyToT(text);
    return text;
}

void GlobalMemory::Empty()
{
    // Borrowed handles are dropped without being freed. GlobalFree returns null on success and the
    // handle on failure.
    if (m_bOwned) {
        FAULTER_ASSERT(m_Handle != NULL, kModule, __LINE__);
        if (platform::GlobalFree(m_Handle) != nullptr)
            CheckLastError();
    }
    m_Handle = nullptr;
    m_bOwned = false;
}

SIZE_T GlobalMemory::GetSize() const
{
    if (!m_Handle)
        return 0;
    // GlobalSize returns 0 on failure, hence the error check. The size can exceed the bytes asked
    // for, as the allocator may round up.
    const SIZE_T size = platform::GlobalSize(m_Handle);
    if (size == 0)
        CheckLastError();
    return size;
}

void GlobalMemory::Swap(GlobalMemory& other) noexcept
{
    std::swap(m_Handle, other.m_Handle);
    std::swap(m_bOwned, other.m_bOwned);
}

void* GlobalMemory::Lock_() const
{
    if (!m_Handle)
        return nullptr;
    void* data = platform::GlobalLock(m_Handle);
    if (!data)
        CheckLastError();
    return data;
}

void GlobalMemory::Unlock_() const
{
    if (m_Handle && !platform::GlobalUnlock(m_Handle))
        CheckLastError(); // 0 after the last lock went: no failure
}

bool GlobalMemory::Alloc_(UINT flags, SIZE_T bytes)
{
    FAULTER_ASSERT(m_Handle == NULL, kModule, __LINE__);
    m_Handle = platform::GlobalAlloc(flags, bytes);
    if (!m_Handle)
        CheckLastError();
    // The flag is set only when there is a block to free, which Empty asserts.
    m_bOwned = m_Handle != nullptr;
    return m_bOwned;
}

void GlobalMemory::Copy_(const GlobalMemory& other)
{
    FAULTER_ASSERT(m_Handle == NULL, kModule, __LINE__);
    const SIZE_T size = other.GetSize();
    // An empty source leaves this object without a block, and Copy then swaps in that empty state.
    if (size == 0 || !Alloc_(kClipboardBlockFlags, size))
        return;
    // A moveable block has no fixed address until it is locked. Both locks end before Copy swaps
    // the handles.
    const GlobalMemoryLock from(other);
    const GlobalMemoryLock to(*this);
    std::memcpy(to.Get(), from.Get(), size);
}

// Allocates one character beyond the text for a terminator: "abc" in char16_t takes 4 * 2 = 8
// bytes. Empty text allocates nothing.
template <class T>
void GlobalMemory::CopyT_(UINT flags, const Textura::LightStringT<T>& text)
{
    FAULTER_ASSERT(m_Handle == NULL, kModule, __LINE__);
    const SIZE_T length = static_cast<SIZE_T>(text.Length());
    if (length == 0 || !Alloc_(flags, (length + 1) * sizeof(T)))
        return;
    const GlobalMemoryLock to(*this);
    T* chars = to.As<T>();
    std::memcpy(chars, text.c_str(), length * sizeof(T));
    // The flags need not ask for zeroed memory, so the terminator is written here.
    chars[length] = T(0);
}

template <class T>
void GlobalMemory::CopyT(UINT flags, const Textura::LightStringT<T>& text)
{
    GlobalMemory copy;
    copy.CopyT_(flags, text);
    Swap(copy);
}

// Takes the length from the block's size and strips one closing zero: 8 bytes of char16_t are 4
// units, or 3 characters when the last is zero. A leftover odd byte is ignored.
template <class T>
void GlobalMemory::CopyToT(Textura::StringT<T>& text) const
{
    // Blocks are at most 0x7FFFFFFF bytes, so the count fits a string length.
    int count = static_cast<int>(GetSize() / sizeof(T));
    if (count < 1) {
        text.Empty();
        return;
    }
    const GlobalMemoryLock from(*this);
    const T* chars = from.As<const T>();
    if (chars[count - 1] == T(0))
        --count;
    text.Copy(chars, count);
}

// The template bodies stand in this source file, so both character types are instantiated for
// other translation units to link to.
template void GlobalMemory::CopyT_<char>(UINT, const Textura::LightStringT<char>&);
template void GlobalMemory::CopyT_<char16_t>(UINT, const Textura::LightStringT<char16_t>&);
template void GlobalMemory::CopyT<char>(UINT, const Textura::LightStringT<char>&);
template void GlobalMemory::CopyT<char16_t>(UINT, const Textura::LightStringT<char16_t>&);
template void GlobalMemory::CopyToT<char>(Textura::StringT<char>&) const;
template void GlobalMemory::CopyToT<char16_t>(Textura::StringT<char16_t>&) const;

// Forgets the block without freeing it, unlike Empty, so the handle must have another owner by
// then.
void GlobalMemory::Release_() noexcept
{
    m_Handle = nullptr;
    m_bOwned = false;
}

GlobalMemoryLock::~GlobalMemoryLock()
{
    try {
        m_Memory.Unlock_();
    } catch (...) {
    }
}

} // namespace Paneler
