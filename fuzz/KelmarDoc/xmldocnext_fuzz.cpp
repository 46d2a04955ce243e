// Arbitrary bytes as the stream of a streaming read through a session of the memory
// store: GetNextDocument hands out documents until it answers empty, then stays
// empty; no document is left locked, and nothing crashes or hangs.
//
// Input: the bytes of the stream.
#include "xmldocreader_fuzz.h"

#include <Holdwell_ComObj.h>
#include <Streams_MemTypedStreams.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class BytesSource : public Holdwell::UnknownImplBase, public KelmarDoc::IDocReaderSource
{
public:
    std::string text;

    Holdwell::CoPtr<Streams::TextReadStreamT<char>> GetStream() override
    {
        return Holdwell::CoPtr<Streams::TextReadStreamT<char>>(
            Streams::MemTextReadStreamT<char>::Create(text.data(), text.data() + text.size()));
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<KelmarDoc::IDocReaderSource>(iid, this, object) ? S_OK
                                                                                         : E_NOINTERFACE;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    KelmarDocFuzz::ReaderCase read(true);
    auto* source = new Holdwell::UnknownImplT<BytesSource>();
    const Holdwell::CoPtr<KelmarDoc::IDocReaderSource> holder(source);
    source->text.assign(reinterpret_cast<const char*>(data), size);
    read.reader->SetSource(holder);
    // Each document costs at least its start and end texts.
    for (std::size_t i = 0; i <= size / 26 + 1; ++i) {
        KelmarDoc::DocumentPtr document;
        try {
            document = read.reader->GetNextDocument();
        } catch (...) {
            std::abort(); // errors go to the reader's error event
        }
        if (document.IsNull()) {
            if (!read.reader->GetNextDocument().IsNull())
                std::abort();
            read.Check();
            return 0;
        }
        read.Keep(document);
    }
    std::abort(); // more documents than the bytes can hold
}
