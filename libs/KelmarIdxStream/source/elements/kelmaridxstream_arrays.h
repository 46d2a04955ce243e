// The index engine's arrays, iterators and inserters over its own element types, and
// the three that behave in a way of their own: the record array that drives a merge
// of sorted runs, the in-place sort of doc-pointer arrays, and the inserter chain
// through which index file names reach an array of strings.
//
// Ownership follows the element type: streams and objects are counted references,
// record buffers are owned char arrays, strings and doc pointers are values, and an
// ElementRef is a plain record that points into a buffer it does not own.
#pragma once

#include "KelmarIdxStream_DocPointers.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_DPtr.h>
#include <Streams_FileTypedStreams.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <cstdint>
#include <cstring>

namespace KelmarIdxStream {

// ---- the run merge ---------------------------------------------------------------------

// The current record of one run of a merge. The record's first 4 bytes are not part
// of its key; the key is bytes 4 to m_nRecordSize - 1.
struct ElementRef
{
    std::int32_t m_nRecordSize = 0;
    std::int32_t m_nRun = 0; // index into the merge's stream, buffer and size arrays
    char* m_pRecord = nullptr;
};

// The three-way comparison of the probe's key with the element's key: bytes as
// unsigned, a key that is the start of a longer one smaller. With the probe on the
// left, an array ascending under it holds its keys descending, the smallest last.
struct ElementRefCompare
{
    // Inline, eight bytes at a time: a merge compares its records once or twice each.
    int Compare(const ElementRef& element, const ElementRef& value) const
    {
        constexpr int kKeyOffset = 4;
        const int elementLength = element.m_nRecordSize > kKeyOffset ? element.m_nRecordSize - kKeyOffset : 0;
        const int valueLength = value.m_nRecordSize > kKeyOffset ? value.m_nRecordSize - kKeyOffset : 0;
        const int common = elementLength < valueLength ? elementLength : valueLength;
        const char* const a = value.m_pRecord + kKeyOffset;
        const char* const b = element.m_pRecord + kKeyOffset;
        int i = 0;
        for (; i + 8 <= common; i += 8) {
            std::uint64_t x = 0, y = 0;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) // the first differing byte decides, as unsigned
                return __builtin_bswap64(x) > __builtin_bswap64(y) ? 1 : -1;
        }
        for (; i < common; ++i) {
            const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if (x != y)
                return x > y ? 1 : -1;
        }
        return (valueLength > elementLength) - (valueLength < elementLength);
    }
};

using ElementRefArray = vosk::ArrayT<ElementRef>;

// Inserts in front of an element with an equal key, so that the one already present
// is taken first.
inline void AddSorted(ElementRefArray& refs, const ElementRef& ref)
{
    refs.AddSorted(ElementRefCompare(), ref);
}

// Removes and returns the record with the smallest key; raises "m_nCount > 0" on an
// empty array. Never shifts: it is the last element.
ElementRef TakeSmallest(ElementRefArray& refs);

// The merge's other arrays, each indexed by run number: the run files' read streams,
// the runs' record buffers (sized with SetCount, so every slot starts empty) and the
// record size of each run.
using RunStreamArray = vosk::ArrayT<Holdwell::CoPtr<Streams::FileBinaryReadStream>>;
using RecordBuffer = Holdwell::DPtr<char, Holdwell::ArrayDeleteTraits<char>>;
using RecordBufferArray = vosk::ArrayT<RecordBuffer>;
using RecordSizeArray = vosk::ArrayT<int>;

// ---- doc pointers ----------------------------------------------------------------------

// Sorts in place, ascending by DocInfoID; doc pointers of one document keep no order
// among themselves. Allocates nothing; the recursion depth stays below the logarithm
// of the count.
void SortDocPointers(DocPointerArray& docPointers);

// ---- strings ---------------------------------------------------------------------------

using StringArray = vosk::ArrayT<Textura::StringT<char16_t>>;
using StringArrayIterator = vosk::ArrayIteratorT<Textura::StringT<char16_t>>;
using StringIterator = vosk::IteratorT_<Textura::StringT<char16_t>>;

// Inserters of strings by value (what GetIndexFileNames fills) and by constant
// reference (what an array inserter takes), and the adapter between them.
using StringInserter = vosk::InserterT_<Textura::StringT<char16_t>>;
using StringRefInserter = vosk::InserterT_<const Textura::StringT<char16_t>&>;
using StringArrayInserter = vosk::ArrayInserterT<Textura::StringT<char16_t>>;
using StringInserterAdapter = vosk::InserterAdapterT<
    StringRefInserter, Textura::StringT<char16_t>,
    vosk::DefaultInserterAdapterTraitsT<Textura::StringT<char16_t>, Textura::StringT<char16_t>>>;

// The by-value handle whose strings arrive, each as a copy of its own, at the end of
// *pNames: an array inserter, held by a constant-reference handle inside an adapter.
StringInserter CreateIndexFileNameInserter(StringArray* pNames);

} // namespace KelmarIdxStream
