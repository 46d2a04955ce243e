// The comparers of doc-pointer objects.
#include <KelmarIdxStream_DocPointerComparers.h>

#include <Textura_Compare.h>

namespace KelmarIdxStream {
namespace {

// Orders doc pointers handed over as plain IUnknown, with one comparer for each kind of order.
// Each Compare turns both arguments into doc pointers through DocPointerOf and reads what it needs
// from them. Orders by identifier end in Sign and orders by path in ComparePaths, so both give
// exactly -1, 0 or 1. The by-data and by-doc-key orders pass on the result of the object they ask.
int Sign(std::int32_t a, std::int32_t b)
{
    // Two tests instead of a - b, which would overflow for distant identifiers: -2147483648 and 1
    // give 0 - 1 = -1.
    return (a > b) - (a < b);
}

// The term path up to and including its first "]", found ordinally; empty without one.
Textura::StringT<char16_t> GroupPath(const Textura::StringT<char16_t>& path)
{
    for (int i = 0; i < path.Length(); ++i)
        if (path[i] == u']')
            return Textura::StringT<char16_t>(path.c_str(), i + 1);
    return {};
}

int ComparePaths(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    const int result = Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
    return (result > 0) - (result < 0);
}

} // namespace

HRESULT DocPointerComparerBase::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<vosk::ICompare>(iid, this, object) ? S_OK : E_NOINTERFACE;
}

int CoDocPointer_CompareByData::Compare(const Holdwell::CoPtrC<IUnknown>& a,
                                        const Holdwell::CoPtrC<IUnknown>& b) const
{
    return DocPointerOf(a)->Compare(DocPointerOf(b));
}

int CoDocPointer_CompareByDocKey::Compare(const Holdwell::CoPtrC<IUnknown>& a,
                                          const Holdwell::CoPtrC<IUnknown>& b) const
{
    const BlockInfoPtrC other(DocPointerOf(b)->GetBlockInfo());
    return DocPointerOf(a)->GetBlockInfo()->CompareDocKey(other);
}

int CoDocPointer_CompareByDocument::Compare(const Holdwell::CoPtrC<IUnknown>& a,
                                            const Holdwell::CoPtrC<IUnknown>& b) const
{
    return Sign(DocPointerOf(a)->GetDocInfoID(), DocPointerOf(b)->GetDocInfoID());
}

// Block first, then the group part of the term path: in one block, "A[1]B" and "A[1]C" both shrink
// to "A[1]" and compare as 0.
int CoDocPointer_CompareByGroup::Compare(const Holdwell::CoPtrC<IUnknown>& a,
                                         const Holdwell::CoPtrC<IUnknown>& b) const
{
    const DocPointerObjectPtrC x = DocPointerOf(a);
    const DocPointerObjectPtrC y = DocPointerOf(b);
    const int block = Sign(x->GetBlockInfoID(), y->GetBlockInfoID());
    if (block != 0)
        return block;
    const Textura::StringT<char16_t> pathA = x->GetZone()->GetTermPath();
    const Textura::StringT<char16_t> pathB = y->GetZone()->GetTermPath();
    const Textura::StringT<char16_t> groupA = GroupPath(pathA);
    const Textura::StringT<char16_t> groupB = GroupPath(pathB);
    // Without this case, different paths that have no "]" would both shrink to the empty text and
    // compare as equal.
    if (groupA.IsEmpty() && groupB.IsEmpty())
        return ComparePaths(pathA, pathB);
    return ComparePaths(groupA, groupB);
}

int CoDocPointer_CompareByBlock::Compare(const Holdwell::CoPtrC<IUnknown>& a,
                                         const Holdwell::CoPtrC<IUnknown>& b) const
{
    return Sign(DocPointerOf(a)->GetBlockInfoID(), DocPointerOf(b)->GetBlockInfoID());
}

int CoDocPointer_CompareByField::Compare(const Holdwell::CoPtrC<IUnknown>& a,
                                         const Holdwell::CoPtrC<IUnknown>& b) const
{
    return Sign(DocPointerOf(a)->GetZoneID(), DocPointerOf(b)->GetZoneID());
}

} // namespace KelmarIdxStream
