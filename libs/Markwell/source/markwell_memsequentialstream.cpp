/*
 * Serves a block of memory as a read-only ISequentialStream, with a UTF-16 byte order mark in
 * front unless the data is narrow. XMLSeqStreamSpec holds the address of a byte array and makes a
 * new stream over it on each request, so reading starts from the beginning again. Read counts down
 * m_nRemaining and uses m_bStarted to send the mark only once.
 */
#include "markwell_memsequentialstream.h"

#include "markwell_xmlspec.h"

#include <platform/oleerror.h>

#include <algorithm>
#include <climits>

namespace Markwell {

MemSequentialStream::MemSequentialStream(const void* data, int byteCount, bool narrow)
    : m_nRemaining(data && byteCount > 0 ? byteCount : 0), m_bNarrow(narrow)
{
    const char* start = static_cast<const char*>(data);
    m_pData = Streams::MemReadStream::Create(start, start + m_nRemaining);
}

Holdwell::CoPtr<ISequentialStream> MemSequentialStream::Create(const void* data, int byteCount, bool narrow)
{
    return Holdwell::CoPtr<ISequentialStream>(
        new Holdwell::UnknownImplT<MemSequentialStream>(data, byteCount, narrow));
}

HRESULT MemSequentialStream::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<ISequentialStream>(iid, this, object) ? S_OK : E_NOINTERFACE;
}

HRESULT MemSequentialStream::Read(void* buffer, ULONG count, ULONG* done)
{
    if (done)
        *done = 0;
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    if (count == 0)
        return S_OK;
    // Tested before the mark, so empty data yields no bytes at all rather than a lone mark.
    if (m_nRemaining == 0)
        return S_FALSE;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    ULONG delivered = 0;
    if (!m_bStarted && !m_bNarrow) {
        // The two mark bytes and at least one data byte must fit. m_bStarted stays false, so a
        // later, larger read still begins with the mark.
        if (count < 3)
            return S_FALSE;
        out[0] = 0xFF;
        out[1] = 0xFE;
        delivered = 2;
    }
    m_bStarted = true;
    const int wanted = static_cast<int>(std::min<ULONG>(count - delivered, static_cast<ULONG>(m_nRemaining)));
    const int read = m_pData->SoftRead(out + delivered, wanted);
    m_nRemaining -= read;
    delivered += static_cast<ULONG>(read);
    if (done)
        *done = delivered;
    // S_FALSE may come with data. Ten bytes that are not narrow, read 8 at a time, give the mark
    // and 6 bytes with S_OK, then 4 bytes with S_FALSE.
    return delivered == count ? S_OK : S_FALSE;
}

// Keeps only the address, so the array must outlive this object and must not be resized meanwhile.
XMLSeqStreamSpec::XMLSeqStreamSpec(const vosk::ArrayT<unsigned char>& bytes, bool unicode)
    : XMLSpec(tSeqStream), m_pBytes(bytes.Count() ? &bytes[0] : nullptr), m_nCount(bytes.Count()),
      m_unicode(unicode)
{}

Holdwell::CoPtr<IUnknown> XMLSeqStreamSpec::GetStreamInterface() const
{
    return Holdwell::CoPtr<IUnknown>(MemSequentialStream::Create(m_pBytes, m_nCount, !m_unicode));
}

HRESULT MemSequentialStream::Write(const void*, ULONG, ULONG* done)
{
    if (done)
        *done = 0;
    return STG_E_CANTSAVE;
}

} // namespace Markwell
