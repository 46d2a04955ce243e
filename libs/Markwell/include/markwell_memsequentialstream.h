// A COM sequential stream over bytes it does not copy: how XML held in memory reaches
// a parser. UTF-16 data (not narrow) gets the byte-order mark FF FE in front at the
// first read, so that the parser takes it as UTF-16 whatever else it holds; narrow
// (UTF-8) data goes unchanged. The bytes must outlive the stream. Writing is refused.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Streams_MemStreams.h>

#include <platform/stream.h>

namespace Markwell {

class MemSequentialStream : public Holdwell::UnknownImplBase, public ISequentialStream
{
public:
    MemSequentialStream(const void* data, int byteCount, bool narrow);

    static Holdwell::CoPtr<ISequentialStream> Create(const void* data, int byteCount, bool narrow);

    // S_OK when `count` bytes were delivered, S_FALSE when fewer (the end of the data,
    // or a first UTF-16 read too small for the mark and a byte); STG_E_INVALIDPOINTER
    // for a null buffer.
    HRESULT Read(void* buffer, ULONG count, ULONG* done) override;
    // STG_E_CANTSAVE.
    HRESULT Write(const void* buffer, ULONG count, ULONG* done) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Holdwell::CoPtr<Streams::MemReadStream> m_pData;
    int m_nRemaining;
    bool m_bNarrow;
    bool m_bStarted = false;
};

} // namespace Markwell
