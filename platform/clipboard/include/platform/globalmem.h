// Global memory blocks: the handles that carry clipboard data and memory-based
// streams, with the Windows behaviour their callers rely on.
//
// A block is reached through its handle and read or written through the pointer
// that locking gives. Handles are checked: a stale or foreign handle fails with
// code 6 instead of touching memory.
//   - A movable block (GMEM_MOVEABLE) has a handle of its own, distinct from its
//     memory, and counts its locks: GlobalLock adds one, GlobalUnlock takes one
//     away. Its handles are never reused within a process.
//   - A fixed block (no GMEM_MOVEABLE) is its own handle: the handle is the
//     pointer to its memory, locking gives that pointer back and its lock count
//     stays 0.
//   - GlobalSize is exactly the byte count asked for; memory is always zeroed
//     (GMEM_ZEROINIT changes nothing). A block of 0 bytes is valid and locks to a
//     pointer through which nothing may be read.
//   - A block handed to the clipboard (SetClipboardData) belongs to it: it can be
//     locked and read, but GlobalFree refuses it (code 5) until the clipboard frees
//     it when its content is replaced.
// Blocks are at most 0x7FFFFFFF bytes; a larger request fails with code 8. Every
// function may be called from any thread.
//
// Failures return the Windows markers and set the thread's last error
// (platform/syserror.h); a zero result that is not a failure sets it to 0.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>

namespace platform {

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GMEM_SHARE = GMEM_DDESHARE;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// GlobalFlags: the lock count in the low byte, and the marker of a bad handle.
inline constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
inline constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

inline constexpr SIZE_T kGlobalBlockMaxSize = 0x7FFFFFFF;

// A new block of `bytes` zeroed bytes; null with code 8 when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Frees the block: null on success, the handle itself on failure (6 for a bad
// handle, 5 for a block the clipboard owns). A locked block is freed all the same;
// its pointers are dead afterwards. A null handle frees nothing and succeeds.
HGLOBAL GlobalFree(HGLOBAL block);
// The block's memory, with one lock more for a movable block; null with code 6.
void* GlobalLock(HGLOBAL block);
// Takes one lock away. True while locks remain; false with code 0 when the last
// lock went (or the block is fixed), 158 when it was not locked, 6 for a bad handle.
bool GlobalUnlock(HGLOBAL block);
// The block's byte count; 0 with code 6 for a bad handle, 0 with code 0 for an
// empty block.
SIZE_T GlobalSize(HGLOBAL block);
// The lock count (GMEM_LOCKCOUNT bits, at most 255), or GMEM_INVALID_HANDLE with
// code 6.
UINT GlobalFlags(HGLOBAL block);

// The number of blocks allocated and not yet freed in the process, those the
// clipboard holds included (for tests that count what was freed).
std::size_t GlobalBlockCount();

} // namespace platform
