// The comparers of doc-pointer objects, one for each granularity at which two
// occurrences count as the same unit:
//
//   CompareByData      the same place: block, zone and adjacency, then the flags
//                      (two that differ only in a flag compare 1 both ways)
//   CompareByDocKey    the document keys of their block infos
//   CompareByDocument  the doc infos
//   CompareByGroup     the block, then the zones' term paths up to the first "]"
//                      (the whole paths when neither has one)
//   CompareByBlock     the block infos
//   CompareByField     the zones
//
// Identifiers compare by their signs, whatever their values. Both arguments must be
// doc-pointer objects; an empty one raises the null-data error, another object the
// cast error. The key and group rules look up block infos and zones in the index.
#pragma once

#include "KelmarIdxStream_DocPointerObjects.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <vosk_Compare.h>

namespace KelmarIdxStream {

// What the six share: a counted object without state answering vosk::ICompare.
class DocPointerComparerBase : public Holdwell::UnknownImplBase, public vosk::ICompare
{
public:
    // The one IUnknown of both bases.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    static DocPointerObjectPtrC DocPointerOf(const Holdwell::CoPtrC<IUnknown>& element)
    {
        return DocPointerObjectPtrC(element);
    }
};

#define KELMARIDXSTREAM_DOCPOINTER_COMPARER(Name)                                                            \
    class Name : public DocPointerComparerBase                                                               \
    {                                                                                                        \
    public:                                                                                                  \
        static Holdwell::CoPtr<Name> Create()                                                                \
        {                                                                                                    \
            return Holdwell::CoPtr<Name>(new Holdwell::UnknownImplT<Name>);                                  \
        }                                                                                                    \
        int Compare(const Holdwell::CoPtrC<IUnknown>& a,                                                     \
                    const Holdwell::CoPtrC<IUnknown>& b) const override;                                     \
    }

KELMARIDXSTREAM_DOCPOINTER_COMPARER(CoDocPointer_CompareByData);
KELMARIDXSTREAM_DOCPOINTER_COMPARER(CoDocPointer_CompareByDocKey);
KELMARIDXSTREAM_DOCPOINTER_COMPARER(CoDocPointer_CompareByDocument);
KELMARIDXSTREAM_DOCPOINTER_COMPARER(CoDocPointer_CompareByGroup);
KELMARIDXSTREAM_DOCPOINTER_COMPARER(CoDocPointer_CompareByBlock);
KELMARIDXSTREAM_DOCPOINTER_COMPARER(CoDocPointer_CompareByField);

#undef KELMARIDXSTREAM_DOCPOINTER_COMPARER

} // namespace KelmarIdxStream
