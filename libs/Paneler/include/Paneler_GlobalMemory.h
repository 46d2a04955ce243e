// GlobalMemory: one global memory block (platform/globalmem.h), owned or borrowed,
// the currency of the clipboard and of memory-based streams.
//
// Every operation that fills the object builds the new block in a temporary object
// and swaps it in, so the object changes only once the new block is complete and a
// block it owned is freed only after its successor exists.
//
// Text in a block is its characters followed by one terminating zero character
// (a byte for narrow, a 2-byte unit for wide text). Read back, a block gives all
// the characters its size holds, less a last one that is 0: other zeros, and
// whatever follows an earlier terminator, stay in the text.
//
// Failing block calls raise the system error of their code (Faulter::CheckSysError).
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/globalmem.h>

namespace Paneler {

// The flags of the blocks made for copies and text: GMEM_MOVEABLE | GMEM_DDESHARE.
inline constexpr UINT kClipboardBlockFlags = platform::GMEM_MOVEABLE | platform::GMEM_DDESHARE;

class WinClipboard;

class GlobalMemory
{
public:
    GlobalMemory() = default;
    // Holds `handle`, and frees it later only when `owned`.
    GlobalMemory(platform::HGLOBAL handle, bool owned) : m_Handle(handle), m_bOwned(owned) {}
    // Empty, swallowing its errors.
    ~GlobalMemory();
    GlobalMemory(const GlobalMemory&) = delete;
    GlobalMemory& operator=(const GlobalMemory&) = delete;

    // A new block of `bytes` bytes in place of the current one; true when one was had.
    bool Alloc(UINT flags, SIZE_T bytes);
    // Holds `handle` in place of the current block (freed if owned). Attaching the
    // block already held only changes whether it is owned.
    void AttachHandle(platform::HGLOBAL handle, bool owned);

    // A block of this object's own with the size and bytes of `other`'s; an empty or
    // zero-sized source leaves this object empty.
    void Copy(const GlobalMemory& other);
    // A block with the text and its terminator; an empty text leaves the object empty.
    void Copy(UINT flags, const Textura::LightStringT<char>& text);
    void Copy(UINT flags, const Textura::LightStringT<char16_t>& text);

    void CopyTo(GlobalMemory& other) const { other.Copy(*this); }
    // The block's content as text.
    void CopyTo(Textura::StringT<char>& text) const { CopyToT(text); }
    void CopyTo(Textura::StringT<char16_t>& text) const { CopyToT(text); }
    Textura::StringT<char> GetContentAsStringA() const;
    Textura::StringT<char16_t> GetContentAsStringW() const;

    // Frees an owned block; afterwards the object holds and owns nothing.
    void Empty();
    // 0 without a block.
    SIZE_T GetSize() const;
    platform::HGLOBAL Handle() const { return m_Handle; }
    bool IsEmpty() const { return m_Handle == nullptr; }
    void Swap(GlobalMemory& other) noexcept;

    // GlobalLock and GlobalUnlock of the block; without one, null and nothing.
    void* Lock_() const;
    void Unlock_() const;

    // The steps behind the operations above: they build into an object that holds
    // no block (asserted) and are not undone when they fail half-way.
    bool Alloc_(UINT flags, SIZE_T bytes);
    void Copy_(const GlobalMemory& other);
    template <class T>
    void CopyT_(UINT flags, const Textura::LightStringT<T>& text);
    template <class T>
    void CopyT(UINT flags, const Textura::LightStringT<T>& text);
    template <class T>
    void CopyToT(Textura::StringT<T>& text) const;

private:
    friend class WinClipboard;

    // Gives the block up without freeing it (it now belongs to someone else).
    void Release_() noexcept;

    platform::HGLOBAL m_Handle = nullptr;
    bool m_bOwned = false;
};

// Locks a block for the scope's lifetime.
class GlobalMemoryLock
{
public:
    explicit GlobalMemoryLock(const GlobalMemory& memory) : m_Memory(memory), m_pData(memory.Lock_()) {}
    // Unlocks, swallowing its errors.
    ~GlobalMemoryLock();
    GlobalMemoryLock(const GlobalMemoryLock&) = delete;
    GlobalMemoryLock& operator=(const GlobalMemoryLock&) = delete;

    void* Get() const { return m_pData; }
    template <class T>
    T* As() const
    {
        return static_cast<T*>(m_pData);
    }

private:
    const GlobalMemory& m_Memory;
    void* m_pData;
};

} // namespace Paneler
