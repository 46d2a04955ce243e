// Arbitrary bytes as a ULD file, read twice over the small definition set of the
// document reader's targets: whole, call by call into one target, and pulled with
// GetNextDocument through a session of the memory store. Every call consumes at
// least one line (a line pushed back is read by the next call), no document is
// left locked, GetNextDocument stays empty after its end, and nothing crashes,
// leaks or hangs.
//
// Input: the bytes of the file.
#include "kelmardoc_TextSource.h"
#include "xmldocreader_fuzz.h"

#include <kelmardoc_ulddocreader.h>

#include <Streams_MemTypedStreams.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Events
{
    void Error(Lexmoor::ReaderBase*, int, int, const Lexmoor::ReaderBase::InfoPtr&) {}
    void Warning(Lexmoor::ReaderBase*, int, int, const Textura::StringT<char16_t>&) {}
};

void Unlocked(const KelmarDoc::DocumentPtr& document)
{
    if (document->IsDirtyStateLocked())
        std::abort();
    auto* persistent = dynamic_cast<KelmarDoc::PersistentDocument*>(document.Get());
    if (persistent && persistent->IsAutoSetBlockCreatorLocked())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Events events;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions(KelmarDocFuzz::FuzzDefinitions());

    {
        const Holdwell::AutoPtr<KelmarDoc::ULDDocReader> reader(new KelmarDoc::ULDDocReader(false));
        reader->OnError.Bind<Events, &Events::Error>(&events);
        reader->OnWarning.Bind<Events, &Events::Warning>(&events);
        const auto stream = Streams::MemTextReadStreamT<char>::Create(text.data(), text.data() + text.size());
        const KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
        try {
            reader->BeginRead(KelmarDoc::ULDDocReader::ReadStreamPtr(stream), definitions);
            while (!reader->AtEnd()) {
                const long long before = stream->Pos64();
                reader->ReadDocument(document);
                if (stream->Pos64() <= before)
                    std::abort(); // the call read nothing: the next would do the same
                Unlocked(document);
            }
            reader->EndRead();
        } catch (...) {
            std::abort(); // errors go to the handler
        }
    }

    KelmarDocFuzz::ReaderCase pull(true);
    const Holdwell::AutoPtr<KelmarDoc::ULDDocReader> reader(new KelmarDoc::ULDDocReader(false));
    reader->OnError.Bind<Events, &Events::Error>(&events);
    reader->OnWarning.Bind<Events, &Events::Warning>(&events);
    reader->SetSession(pull.session);
    reader->SetSource(KelmarDocTest::TextSource::Create(text));
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    for (std::size_t i = 0; i <= lines; ++i) {
        KelmarDoc::DocumentPtr document;
        try {
            document = reader->GetNextDocument();
        } catch (...) {
            std::abort();
        }
        if (document.IsNull()) {
            if (!reader->GetNextDocument().IsNull())
                std::abort();
            return 0;
        }
        Unlocked(document);
    }
    std::abort(); // more documents than lines
}
