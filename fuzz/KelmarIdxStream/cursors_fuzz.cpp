// Doc-pointer and term-hit cursors over a DocPointers file of arbitrary bytes. The
// input is the positions of a descriptor's first and last page (8 bytes each,
// little-endian), then the file. The cursors walk the chain both ways, step by step
// and in batches: errors, never a crash or a walk without end (pages of a damaged
// file may link in a circle).
#include "kelmaridxstream_TestIndex.h"

#include <Faulter_Exceptions.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdxStream_TermHitCursors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>
#include <vosk_Arrays.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace KelmarIdxStream;

// Built on the first call and shared by every later input, so what an input changes in the index
// stays for the next one unless it is undone.
const KelmarIdxStreamTest::TestIndexPtr& FuzzIndex()
{
    // Declared before the index so that it is destroyed after it: statics go in reverse order, and
    // the index is opened on this folder.
    static KelmarTest::TemporaryFolder folder("kelmaridxstream_cursors_fuzz");
    static const KelmarIdxStreamTest::TestIndexPtr index = [] {
        KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(KelmarIdxStreamTest::Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/index.xml"),
                           set);
        auto made = KelmarIdxStreamTest::NewTestIndex(set);
        made->Open(folder.Root());
        made->MarkDocInfoDeleted(2);
        return made;
    }();
    return index;
}

// A paged descriptor whose chain runs from `first` to `last`.
DescriptorPtr PagedDescriptor(long long first, long long last)
{
    // The bytes come from writing a model descriptor, patching its page positions and reading the
    // result back, so the chain's ends take any value the input holds. Reading may raise an error,
    // so the caller needs a guard.
    const auto& index = FuzzIndex();
    DescriptorPtr model(new Holdwell::UnknownImplT<Descriptor>(
        index.Get(),
        KelmarIdx::DescriptorLocation(
            KelmarIdx::SectionSpec(Textura::StringT<char16_t>(u"Titel"), Textura::StringT<char16_t>(u"TI")),
            0),
        KelmarIdx::TermUnit(Textura::StringT<char16_t>(u"Abbey"), KelmarDef::ttText)));
    Textura::StringT<char> content;
    index->DescriptorTraits().WriteElement(content, model);
    std::string bytes(content.c_str(), static_cast<std::size_t>(content.Length()));
    // The patches below count from the end of the written bytes, which holds only while the
    // doc-pointer area is the last thing an element writes.
    const std::size_t area = bytes.size() - Descriptor::kDocPointerAreaSize;
    bytes[area - 10] = 0;
    std::memcpy(&bytes[area], &first, 8);
    std::memcpy(&bytes[area + 8], &last, 8);
    DescriptorPtr read;
    index->DescriptorTraits().ReadElement(
        Textura::StringT<char>(bytes.data(), static_cast<int>(bytes.size())), read);
    return read;
}

template <class F>
void Guarded(F f)
{
    try {
        f();
    } catch (const Faulter::InformativeException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exactly 16 bytes pass and give an empty file; at the upper limit the file has 65520 bytes.
    if (size < 16 || size > 65536)
        return 0;
    long long pages[2];
    std::memcpy(pages, data, 16);
    const auto& index = FuzzIndex();
    const auto stream = Streams::DynamicMemBinaryReadWriteStream::Create();
    stream->Write(reinterpret_cast<const char*>(data + 16), static_cast<int>(size - 16));
    Guarded([&] {
        // If attaching raises an error, the walks are skipped, but the detach at the end still
        // runs.
        index->DocPointers().Attach(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(stream));
        const DescriptorPtr d = PagedDescriptor(pages[0], pages[1]);
        DocPointer buffer[64];
        for (bool atLast : {false, true}) {
            // Each walk has its own guard, so an error in one does not keep the others from
            // running.
            Guarded([&] {
                const DocPointerCursorPtr c = d->GetDocPointersBegin();
                if (atLast)
                    c->MoveLast();
                // An empty batch ends the loop too, even if the cursor does not report its end.
                // The backward loop then starts wherever this one stopped.
                while (!c->AtEnd() && c->GetNextElements(buffer, 64) > 0)
                    c->AtFirst();
                while (!c->AtStart() && c->GetPrevElements(buffer, 64) > 0)
                    c->AtLast();
            });
            Guarded([&] {
                const DocPointerCursorPtr c = atLast ? d->GetDocPointersEnd() : d->GetDocPointersBegin();
                // No step count bounds these loops: on a circular chain they end only if the
                // cursor itself reaches an end or raises an error.
                while (!c->AtEnd()) {
                    c->PeekThisOrNextDocPointer();
                    c->MoveNext(1);
                }
                while (!c->AtStart()) {
                    c->GetThisOrPrevDocPointer();
                    c->MovePrev(1);
                }
            });
        }
        Guarded([&] {
            vosk::ArrayT<KelmarIdx::TermHitPtr> hits;
            vosk::ArrayInserterT<KelmarIdx::TermHitPtr> inserter(&hits);
            d->GetTermHitsBegin()->GetNextElements(inserter, 2000);
            d->GetTermHitsEnd()->GetPrevElements(inserter, 2000);
        });
    });
    // The index outlives this input, so its stream is replaced by an empty pointer, whatever
    // happened above.
    Guarded([&] { index->DocPointers().Attach(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>()); });
    return 0;
}
