// The run merge's smallest record, the doc-pointer sort and the index-file-name inserter.
#include "kelmaridxstream_arrays.h"

#include <algorithm>
#include <cstring>

namespace KelmarIdxStream {

namespace {

// Doc pointers by DocInfoID.
struct DocPointerOrder
{
    int Compare(const DocPointer& a, const DocPointer& b) const { return CompareDocPointers(a, b); }
};

} // namespace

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
