// Block-info and zone elements read from arbitrary bytes: a read either raises the
// stream's read error or gives an element whose bytes, key and debug text can be
// made and read back to the same fields; nothing is sized by an unchecked count.
// The first byte picks the element type; the rest are its bytes.
#include "kelmaridxstream_TestIndex.h"

#include <Faulter_Exceptions.h>
#include <Textura_Compare.h>

#include <cstdint>
#include <cstdlib>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static const KelmarIdxStreamTest::TestIndexPtr index = KelmarIdxStreamTest::NewTestIndex();
    static const BlockInfoSkipListTraitsPtr blockInfos = BlockInfoSkipListTraits::Create(index.Get());
    static const ZoneSkipListTraitsPtr zones = ZoneSkipListTraits::Create(index.Get());
    const Textura::StringT<char> bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    if (data[0] & 1) {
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
