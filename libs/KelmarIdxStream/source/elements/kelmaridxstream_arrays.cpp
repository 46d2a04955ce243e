// The run-merge record order, the doc-pointer sort and the index-file-name inserter.
#include "kelmaridxstream_arrays.h"

#include <algorithm>
#include <cstring>

namespace KelmarIdxStream {

namespace {

// Bytes of a record in front of its key.
constexpr int kKeyOffset = 4;

int KeyLength(const ElementRef& ref)
{
    return std::max(0, ref.m_nRecordSize - kKeyOffset);
}

// Doc pointers by DocInfoID.
struct DocPointerOrder
{
    int Compare(const DocPointer& a, const DocPointer& b) const { return CompareDocPointers(a, b); }
};

} // namespace

int ElementRefCompare::Compare(const ElementRef& element, const ElementRef& value) const
{
    const int elementLength = KeyLength(element);
    const int valueLength = KeyLength(value);
    const int common = std::min(elementLength, valueLength);
    if (common > 0) {
        // memcmp compares as unsigned char.
        const int c = std::memcmp(value.m_pRecord + kKeyOffset, element.m_pRecord + kKeyOffset,
                                  static_cast<std::size_t>(common));
        if (c != 0)
            return c > 0 ? 1 : -1;
    }
    return (valueLength > elementLength) - (valueLength < elementLength);
}

ElementRef TakeSmallest(ElementRefArray& refs)
{
    const ElementRef smallest = refs.GetLast();
    refs.RemoveLast();
    return smallest;
}

void SortDocPointers(DocPointerArray& docPointers)
{
    docPointers.Sort(DocPointerOrder());
}

StringInserter CreateIndexFileNameInserter(StringArray* pNames)
{
    const StringRefInserter arrayHandle{StringArrayInserter(pNames)};
    return StringInserter{StringInserterAdapter(arrayHandle)};
}

} // namespace KelmarIdxStream
