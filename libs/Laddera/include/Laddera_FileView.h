// FileView: the bytes of a list's file read without going through its stream.
//
// A file that can be mapped is read through a read-only shared mapping: a read is a
// bounds check and a pointer, no system call. The list writes through its stream and
// the mapping sees those writes at once (one page cache). The mapping reserves
// address space past the file's end (twice its length, 64 MiB at least), so that a
// file that grows, by the list's own commits or another writer's, is mostly read on
// in the same mapping: a read past the known length asks the file for its size once
// and maps anew only when the file has outgrown the reservation. Only bytes below the
// size the file last reported are touched (a page past a file's end faults). A file
// that cannot be mapped is read with one pread per request, never a seek.
#pragma once

#include <Textura_String.h>

#include <cstddef>

namespace Laddera {

class FileView
{
public:
    FileView() = default;
    ~FileView() { Detach(); }
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    // Reads the file of this descriptor from now on (-1 for none); the descriptor
    // stays its owner's.
    void Attach(int fd);
    void Detach();
    bool IsAttached() const { return m_nFd != -1; }
    bool IsMapped() const { return m_pData != nullptr; }
    // False once the file refused to be mapped: then only ReadAt reads it.
    bool CanMap() const { return !m_bUnmappable; }

    // The `count` bytes at `position`, in place; null when the file ends before them
    // or cannot be mapped. Valid until the next call.
    const char* Bytes(long long position, long long count)
    {
        if (position >= 0 && count >= 0 && position + count <= m_nMapped && m_pData)
            return m_pData + position;
        return Remap(position + count) ? m_pData + position : nullptr;
    }

    // A hint that the bytes at `position` will be read soon; nothing where they are
    // not mapped.
    void Prefetch(long long position) const
    {
        if (position >= 0 && position < m_nMapped)
            __builtin_prefetch(m_pData + position);
    }

    // Up to `count` bytes at `position` with one pread; the number read, short at the
    // file's end.
    int ReadAt(long long position, char* bytes, int count) const;

    // How often the file was mapped (anew): for the tests of growth.
    int GetMapCount() const { return m_nMapCount; }

private:
    // Takes the file's current length when it covers `end`, mapping it anew when it
    // outgrew the reservation; false when it does not cover `end` or the file cannot
    // be mapped.
    bool Remap(long long end);

    int m_nFd = -1;
    const char* m_pData = nullptr;
    // The bytes known to lie inside the file, and the address space reserved.
    long long m_nMapped = 0;
    long long m_nReserved = 0;
    bool m_bUnmappable = false;
    int m_nMapCount = 0;
};

} // namespace Laddera
