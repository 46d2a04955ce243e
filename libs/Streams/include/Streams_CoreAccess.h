// How the typed and text layers reach a core.
//
// The memory cores (block and growing) keep their data in one piece of memory and
// offer it in place (ReadPtr_, BytesLeft_, Advance_, WritePtr_); the layers then
// test and copy bytes directly and move the position once. Every other core (file,
// console, or a core of another library) is reached through the core protocol only:
// a trial read is a soft read followed by a relative seek back over what came.
#pragma once

#include "Streams_Errors.h"
#include "Streams_Interfaces.h"

#include <Textura_String.h>

#include <climits>
#include <cstring>
#include <type_traits>

namespace Streams {

template <class Core>
concept InPlaceCore = requires(Core& core, const Core& constCore)
{
    {
        constCore.ReadPtr_()
        } -> std::convertible_to<const char*>;
    {
        constCore.BytesLeft_()
        } -> std::convertible_to<long long>;
    core.Advance_(0LL);
    {
        core.WritePtr_(0LL)
        } -> std::convertible_to<char*>;
};

namespace Private {

// Reads up to n bytes through the core protocol, repeating short soft reads until
// the data ends; returns the bytes delivered.
template <class Core>
int SoftReadAll(Core* core, char* dst, int n)
{
    int got = 0;
    while (got < n && !core->AtEnd()) {
        const int k = core->SoftReadBytes(dst + got, n - got);
        if (k <= 0)
            break;
        got += k;
    }
    return got;
}

// Gives back the last n bytes read.
template <class Core>
void Unread(Core* core, int n)
{
    if (n > 0)
        core->SeekByte32(-n, dirCur);
}

// Exactly n bytes into dst, or false with the position unchanged. dst may then hold
// part of the bytes on a core that is not in place.
template <class Core>
bool ReadExact(Core* core, void* dst, int n)
{
    if constexpr (InPlaceCore<Core>) {
        if (core->BytesLeft_() < n)
            return false;
        std::memcpy(dst, core->ReadPtr_(), static_cast<std::size_t>(n));
        core->Advance_(n);
        return true;
    } else {
        if (n == 0)
            return true;
        const int got = SoftReadAll(core, static_cast<char*>(dst), n);
        if (got == n)
            return true;
        Unread(core, got);
        return false;
    }
}

// Copies the next n bytes into dst without moving; false when fewer are left.
template <class Core>
bool PeekExact(Core* core, void* dst, int n)
{
    if constexpr (InPlaceCore<Core>) {
        if (core->BytesLeft_() < n)
            return false;
        std::memcpy(dst, core->ReadPtr_(), static_cast<std::size_t>(n));
        return true;
    } else {
        const int got = SoftReadAll(core, static_cast<char*>(dst), n);
        Unread(core, got);
        return got == n;
    }
}

// count copies of the element ch laid out at `at`; answers the byte after them.
template <class T>
char* FillElements(char* at, T ch, long long count)
{
    if constexpr (sizeof(T) == 1) {
        std::memset(at, static_cast<unsigned char>(ch), static_cast<std::size_t>(count));
    } else {
        for (long long i = 0; i < count; ++i)
            std::memcpy(at + i * static_cast<long long>(sizeof(T)), &ch, sizeof(T));
    }
    return at + count * static_cast<long long>(sizeof(T));
}

// count copies of the element ch at the position, as one write.
template <class Core, class T>
void WriteRepeatedElements(Core* core, T ch, int count)
{
    if (count <= 0)
        return;
    const long long bytes = static_cast<long long>(count) * static_cast<long long>(sizeof(T));
    if constexpr (InPlaceCore<Core>) {
        FillElements(core->WritePtr_(bytes), ch, count);
        core->Advance_(bytes);
    } else {
        STREAMS_CHECK(bytes <= INT_MAX, "Streams_CoreAccess");
        // Runs below 1024 elements are built on the stack, longer ones on the heap.
        constexpr int kLocal = 1024;
        T local[kLocal];
        Textura::StringT<char> heap;
        T* run = local;
        if (count >= kLocal) {
            heap.Alloc(static_cast<int>(bytes));
            run = reinterpret_cast<T*>(heap.str());
        }
        for (int i = 0; i < count; ++i)
            std::memcpy(reinterpret_cast<char*>(run) + i * sizeof(T), &ch, sizeof(T));
        core->WriteBytes(reinterpret_cast<const char*>(run), static_cast<int>(bytes));
    }
}

} // namespace Private

} // namespace Streams
