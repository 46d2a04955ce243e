// Block-info, zone, descriptor and section elements read from arbitrary bytes: a read either
// raises an error or gives an element whose bytes, key and debug text can be made
// and read back to the same fields; nothing is sized by an unchecked count. A
// DocPointers file of arbitrary bytes is opened, walked and cleared of a document
// inside a transaction that is rolled back: errors, never a crash or a walk without
// end. The first byte picks the input's kind; the rest are its bytes.
#include "kelmaridxstream_TestIndex.h"

#include <KelmarIdxStream_Sections.h>

#include <Faulter_Exceptions.h>
#include <KelmarDef_XMLDefReader.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_Compare.h>

#include <cstring>

#include <cstdint>
#include <cstdlib>

#include <kelmar/testing/TreePaths.h>

namespace {

using namespace KelmarIdxStream;

bool Same(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

template <class Traits, class Same>
void RoundTrip(Traits& traits, const Textura::StringT<char>& bytes, Same same)
{
    typename Traits::Element element;
    try {
        traits.ReadElement(bytes, element);
    } catch (const Faulter::InformativeException&) {
        return;
    }
    Textura::StringT<char> written;
    traits.WriteElement(written, element);
    typename Traits::Element again;
    traits.ReadElement(written, again);
    if (!same(element, again) || written.Length() > bytes.Length())
        std::abort();
    traits.GetElementKey(element);
    DebugText(element);
}

bool SameDescriptor(const DescriptorPtr& a, const DescriptorPtr& b)
{
    const DocPointerArray& x = a->GetInlineDocPointers();
    const DocPointerArray& y = b->GetInlineDocPointers();
    return a->GetID() == b->GetID() && Same(a->GetSectionDisplayLabel(), b->GetSectionDisplayLabel()) &&
           Same(a->GetSectionID(), b->GetSectionID()) &&
           a->GetParentDescriptorID() == b->GetParentDescriptorID() &&
           Same(a->GetTermUnitText(), b->GetTermUnitText()) &&
           a->GetTermUnit().GetTermType() == b->GetTermUnit().GetTermType() &&
           a->GetNestedDescriptorCount() == b->GetNestedDescriptorCount() && a->IsInline() == b->IsInline() &&
           a->GetDocPointerCount() == b->GetDocPointerCount() && a->IsReliable() == b->IsReliable() &&
           a->GetReliableDocPointersCount() == b->GetReliableDocPointersCount() &&
           a->GetDocPointerStreamList().GetFirstPage() == b->GetDocPointerStreamList().GetFirstPage() &&
           a->GetDocPointerStreamList().GetLastPage() == b->GetDocPointerStreamList().GetLastPage() &&
           x.Count() == y.Count() &&
           (x.Count() == 0 || std::memcmp(x.GetData(), y.GetData(), sizeof(DocPointer) * x.Count()) == 0);
}

const KelmarIdxStreamTest::TestIndexPtr& IndexWithDefinitions()
{
    static const KelmarIdxStreamTest::TestIndexPtr index = [] {
        KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(KelmarIdxStreamTest::Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/index.xml"),
                           set);
        return KelmarIdxStreamTest::NewTestIndex(set);
    }();
    return index;
}

// The bytes as a DocPointers file, with a list whose first page follows the header.
// The walk is bounded: pages of a damaged file may link in a circle.
void DocPointersFile(const Textura::StringT<char>& bytes)
{
    DocPointerStreamListTraits traits(IndexWithDefinitions().Get());
    DocPointerStreamListStorage storage(&traits);
    const auto stream = Streams::DynamicMemBinaryReadWriteStream::Create();
    stream->Write(bytes.c_str(), bytes.Length());
    try {
        storage.Attach(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(stream));
        DocPointerStreamList list(&storage);
        list.Restore(1000, 30, 30);
        int steps = 0;
        for (DocPointerStreamListIterator it(&list, false); !it.AtEnd() && steps < 2000; it.Next(), ++steps)
            DebugText(it.c_At());
        storage.BeginTransaction();
        list.RemoveAll([](const DocPointer& d) { return d.DocInfoID == 1; });
        storage.RollbackTransaction();
    } catch (const Faulter::InformativeException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static const KelmarIdxStreamTest::TestIndexPtr index = KelmarIdxStreamTest::NewTestIndex();
    static const BlockInfoSkipListTraitsPtr blockInfos = BlockInfoSkipListTraits::Create(index.Get());
    static const ZoneSkipListTraitsPtr zones = ZoneSkipListTraits::Create(index.Get());
    const Textura::StringT<char> bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    if ((data[0] & 7) == 4) {
        static const SectionSkipListTraitsPtr sections = SectionSkipListTraits::Create(index.Get());
        RoundTrip(*sections, bytes, [](const auto& a, const auto& b) {
            return Same(a->GetSectionSpec().GetDisplayLabel(), b->GetSectionSpec().GetDisplayLabel()) &&
                   Same(a->GetID(), b->GetID()) && a->GetDescriptorCount() == b->GetDescriptorCount();
        });
    } else if ((data[0] & 3) == 2) {
        static const DescriptorSkipListTraitsPtr descriptors =
            DescriptorSkipListTraits::Create(IndexWithDefinitions().Get());
        RoundTrip(*descriptors, bytes, SameDescriptor);
    } else if ((data[0] & 3) == 3) {
        DocPointersFile(bytes);
    } else if (data[0] & 1) {
        RoundTrip(*zones, bytes, [](const ZonePtr& a, const ZonePtr& b) {
            return a->GetID() == b->GetID() && Same(a->GetTermPath(), b->GetTermPath()) &&
                   Same(a->GetTagDisplayLabel(), b->GetTagDisplayLabel());
        });
    } else {
        RoundTrip(*blockInfos, bytes, [](const BlockInfoPtr& a, const BlockInfoPtr& b) {
            return a->GetID() == b->GetID() && a->GetRelativePos() == b->GetRelativePos() &&
                   Same(a->GetDocKey(), b->GetDocKey()) && Same(a->GetBlockKey(), b->GetBlockKey()) &&
                   Same(a->GetDisplayLabel(), b->GetDisplayLabel()) && a->GetDeleted() == b->GetDeleted();
        });
        // The search key against a damaged element key: an answer or an assertion.
        try {
            BlockInfo_Tip_Key(Textura::StringT<char16_t>(u"D"), Textura::StringT<char16_t>(u"B"))
                .CompareBinaryKey(vosk::BinaryKey(bytes));
        } catch (const Faulter::InformativeException&) {
        }
    }
    return 0;
}
