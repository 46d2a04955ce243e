// Opens a skip-list file of the by-ID binary-key kind, walks it both ways, reads every
// element and commits one more node: a corrupt file must end in an error, never in a
// crash, a hang or a huge allocation.
#include <Faulter_Errors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <cstddef>
#include <cstdint>

namespace {

using Traits = KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>;
using List = Laddera::SkipListT<Traits>;

// A damaged file may link its nodes in a circle; the walks here stop after as many
// steps as any file of this size could hold nodes.
void Walk(List& list, long long limit, bool forward)
{
    auto* node = forward ? list.GetHead_()->GetNext(0) : list.GetTail_()->GetPrev(0);
    for (long long steps = 0; node && !node->IsTerminator() && steps < limit; ++steps) {
        List::NodeRef held(node, true);
        held->GetElement();
        node = forward ? held->GetNext(0) : held->GetPrev(0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 20))
        return 0;
    auto stream = Streams::DynamicMemBinaryReadWriteStream::Create();
    Textura::StringT<char> bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    stream->SwapBuffer(bytes);
    Traits traits;
    List list(&traits);
    try {
        list.SetStream(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(stream));
        const long long limit = static_cast<long long>(size) / 256 + 1;
        Walk(list, limit, true);
        Walk(list, limit, false);
        Laddera::TransactionT<Traits> t(&list);
        auto node = list.CreateNode(1);
        node->SetElement(1, vosk::BinaryKey("k", 1));
        list.PlaceNode_(node.Get());
        list.WriteNode(node.Get());
        t.Commit();
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
