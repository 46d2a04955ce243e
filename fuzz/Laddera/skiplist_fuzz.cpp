// Opens a skip-list file of the by-ID binary-key kind, walks it both ways, checks its
// order, searches it, inserts and removes through it and walks a cursor: a corrupt
// file must end in an error, never in a crash, a hang or a huge allocation.
#include <Faulter_Errors.h>
#include <Laddera_Cursors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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

template <class F>
void Try(F f)
{
    try {
        f();
    } catch (const Faulter::InformativeException&) {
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
    list.SetLevelSource([] { return 0x7FFFFFFF; });
    try {
        list.SetStream(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(stream));
    } catch (const Faulter::InformativeException&) {
        return 0;
    }
    const long long limit = static_cast<long long>(size) / 256 + 1;
    Try([&] { Walk(list, limit, true); });
    Try([&] { Walk(list, limit, false); });
    Try([&] { list.CheckInvariants("fuzz"); });
    const std::int32_t id = size >= 4 ? static_cast<std::int32_t>(data[size - 1] | data[size - 2] << 8) : 1;
    Try([&] {
        vosk::BinaryKey found;
        list.FindElement(id, found);
    });
    Try([&] {
        Laddera::CursorT<Traits> cursor = Laddera::CursorT<Traits>::First(&list);
        std::vector<vosk::BinaryKey> got;
        cursor.GetAll(got, static_cast<int>(limit));
        cursor.MovePrev(static_cast<int>(limit));
    });
    Try([&] { list.Insert(id, vosk::BinaryKey("k", 1)); });
    Try([&] { list.Remove(id + 1); });
    return 0;
}
