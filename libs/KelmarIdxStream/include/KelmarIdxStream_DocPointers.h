// Doc pointers: one occurrence of an index term, and the DocPointers file in which
// the descriptors that outgrow their own record keep theirs.
//
// A doc pointer is 22 bytes, packed, little-endian; its memory image is its stored
// form in a descriptor's record and in the file:
//
//   offset  width  field
//   0       4      DescriptorID   (sint32)
//   4       4      DocInfoID      (sint32)
//   8       4      BlockInfoID    (sint32)
//   12      4      ZoneID         (sint32)
//   16      4      TermAdjacency  (sint32), the position within the zone
//   20      1      IsReliable     1 or 0
//   21      1      IsRemoved      0; cursors pass over a doc pointer marked otherwise
//
// The DocPointers file of an index is a stream-list storage (Laddera_StreamLists.h)
// whose service data is the 17 bytes "DocPointerStorage" after the 13 header bytes,
// so a new file is 30 bytes; pages of 1 to 1000 doc pointers follow, appended and
// relinked, never reused.
#pragma once

#include "KelmarIdxStream_Index.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Laddera_StreamLists.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Streams_Interfaces.h>
#include <Streams_TextDebug.h>
#include <Textura_String.h>
#include <platform/com.h>
#include <vosk_Arrays.h>
#include <vosk_HashTables.h>
#include <vosk_HashTraits.h>

#include <cstdint>
#include <string>

namespace KelmarIdxStream {

// Packed, its fields are unaligned: read one into a value before a reference is
// bound to it (a const T& parameter), which would be undefined behaviour.
#pragma pack(push, 1)
struct DocPointer
{
    // All five identifiers 0, reliable, not removed.
    DocPointer() = default;
    DocPointer(std::int32_t descriptorID, std::int32_t docInfoID, std::int32_t blockInfoID,
               std::int32_t zoneID, std::int32_t termAdjacency, bool isReliable)
        : DescriptorID(descriptorID), DocInfoID(docInfoID), BlockInfoID(blockInfoID), ZoneID(zoneID),
          TermAdjacency(termAdjacency), IsReliable(isReliable ? 1 : 0)
    {}

    std::int32_t DescriptorID = 0;
    std::int32_t DocInfoID = 0;
    std::int32_t BlockInfoID = 0;
    std::int32_t ZoneID = 0;
    std::int32_t TermAdjacency = 0;
    std::uint8_t IsReliable = 1;
    std::uint8_t IsRemoved = 0;
};
#pragma pack(pop)

static_assert(sizeof(DocPointer) == 22, "a doc pointer is stored as its 22 bytes");

// Doc pointers order by DocInfoID alone; those of one document keep no order among
// themselves. Negative, 0 or positive.
inline int CompareDocPointers(const DocPointer& a, const DocPointer& b)
{
    return (a.DocInfoID > b.DocInfoID) - (a.DocInfoID < b.DocInfoID);
}

// "DocPointer(DescriptorID=1, DocInfoID=2, BlockInfoID=3, TermAdjacency=5, ZoneID=4,
// IsReliable=true)": the adjacency before the zone, IsRemoved not shown.
void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream, const DocPointer& docPointer);
std::string DebugText(const DocPointer& docPointer);

// The index's cursor over one descriptor's doc pointers, in its record or in its
// page chain (KelmarIdxStream_DocPointerCursors.h).
struct IDocPointerCursor;

using DocPointerArray = vosk::ArrayT<DocPointer>;
using DocPointerArrayIterator = vosk::ArrayIteratorT<DocPointer>;

// Doc pointers as one entry per document: hashed and compared by DocInfoID alone, so
// a set keeps the first doc pointer inserted of each document. An array made from a
// set (DocPointerArray(set), or Append) reserves the set's count and takes its doc
// pointers in the set's order.
struct HashTableTraits_DocPointers_ByDocInfoID
{
    static int HashValue(const DocPointer& docPointer)
    {
        return vosk::HashTraits<unsigned int>::HashValue(static_cast<unsigned int>(docPointer.DocInfoID));
    }
    static bool Equal(const DocPointer& a, const DocPointer& b) { return a.DocInfoID == b.DocInfoID; }
};

using HashTable_DocPointers_ByDocInfoID =
    vosk::HashTableT<DocPointer, HashTableTraits_DocPointers_ByDocInfoID>;

// The service data of a DocPointers file.
extern const Textura::StringT<char> g_strDocPointerStorageSignature;

// Binds the stream-list templates to one index. Its one mutex serves both the
// storage's lock (every page read and write, and an update for its whole life) and
// the service data's own; it is re-entrant, so the header read under the storage
// lock takes it again.
class DocPointerStreamListTraits
{
public:
    explicit DocPointerStreamListTraits(Index* pIndex);
    DocPointerStreamListTraits(const DocPointerStreamListTraits&) = delete;
    DocPointerStreamListTraits& operator=(const DocPointerStreamListTraits&) = delete;

    Holdwell::CoPtr<Index> GetIndex() const;
    Index* GetIndex_() const { return m_pIndex; }

    // Reads up to 17 bytes and raises "DocPointer Storage File has invalid
    // signature" unless they are the signature.
    void ReadServiceData(Holdwell::CoPtr<Streams::IBinaryReadStream> stream);
    void WriteServiceData(Holdwell::CoPtr<Streams::IBinaryWriteStream> stream);

    // The storage's scoped lock, naming where it was taken.
    class StreamLock
    {
    public:
        StreamLock(DocPointerStreamListTraits* pTraits, const char* file, int line)
            : m_Lock(&pTraits->m_Mutex, file, line)
        {}

    private:
        Loomtrace::DbgThreadMutexLock m_Lock;
    };

private:
    Index* m_pIndex;
    Holdwell::ThreadMutex m_Mutex;
};

using DocPointerStreamList = ZEPT::StreamListT<DocPointer, DocPointerStreamListTraits>;
using DocPointerStreamListStorage = ZEPT::StreamListStorageT<DocPointer, DocPointerStreamListTraits>;
using DocPointerStreamListUpdate = ZEPT::StreamListUpdateT<DocPointer, DocPointerStreamListTraits>;
using DocPointerStreamListIterator = ZEPT::StreamListIteratorT<DocPointer, DocPointerStreamListTraits>;

} // namespace KelmarIdxStream
