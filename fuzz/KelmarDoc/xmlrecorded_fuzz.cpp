// Arbitrary bytes read as one document into a target, built from a record of the
// parse, against the same bytes parsed and built element by element (a reader with
// an OnBegin handler never records): the answers, the errors and warnings with their
// places, the documents announced and the target's content are the same, and
// neither leaves the target locked.
//
// Input: the first byte chooses (bit 0: UTF-16, else UTF-8; bit 1: with a session of
// the memory store, whose documents are persistent, pooled and keyed by it, else
// plain documents); the rest are the bytes.
#include "xmldocreader_fuzz.h"

#include <kelmardoc_xmldocwriter.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Outcome
{
    bool read = false;
    std::vector<std::string> log;
    std::u16string document;

    bool operator==(const Outcome&) const = default;
};

struct Logger
{
    void Error(Lexmoor::ReaderBase*, int line, int column, const Lexmoor::ReaderBase::InfoPtr& info)
    {
        log->push_back(std::to_string(line) + ":" + std::to_string(column) + " " + info->GetMessage());
    }
    void Warning(Lexmoor::ReaderBase*, int line, int column, const Textura::StringT<char16_t>& message)
    {
        log->push_back(std::to_string(line) + ":" + std::to_string(column) + " " +
                       Textura::StringT<char>(message).c_str());
    }
    void Got(const KelmarDoc::IDocReader*, const KelmarDoc::DocumentPtr&) { log->push_back("got"); }
    void Invalid(const KelmarDoc::IDocReader*, const KelmarDoc::DocumentPtr&) { log->push_back("invalid"); }
    void Begin(Lexmoor::ReaderBase*) {}
    std::vector<std::string>* log;
};

Outcome Read(const std::uint8_t* data, int size, bool session, bool recorded)
{
    Holdwell::AutoPtr<KelmarDocTest::MemorySession> memory;
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader(new KelmarDoc::XMLDocReader(false));
    KelmarDoc::DocumentPtr target(new KelmarDoc::Document(false));
    if (session) {
        memory = Holdwell::AutoPtr<KelmarDocTest::MemorySession>(new KelmarDocTest::MemorySession(
            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(KelmarDocFuzz::FuzzDefinitions())));
        reader->SetSession(memory);
        target = KelmarDoc::DocumentPtr(memory->CreateDocument());
    }
    Outcome outcome;
    Logger logger{&outcome.log};
    reader->OnError.Bind<Logger, &Logger::Error>(&logger);
    reader->OnWarning.Bind<Logger, &Logger::Warning>(&logger);
    reader->OnGotDocument.Bind<Logger, &Logger::Got>(&logger);
    reader->OnGotInvalidDocument.Bind<Logger, &Logger::Invalid>(&logger);
    if (!recorded)
        reader->OnBegin.Bind<Logger, &Logger::Begin>(&logger);
    const auto encoding = data[0] & 1 ? Markwell::XMLUTF16 : Markwell::XMLUTF8;
    outcome.read = reader->ReadSingleDocumentFromByteArray(
        data + 1, size - 1, Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(KelmarDocFuzz::FuzzDefinitions()),
        target, encoding);
    if (target->IsDirtyStateLocked() || reader->GetReaderImpl()->GetOpenedXMLElementsCount() != 0)
        std::abort();
    if (outcome.read && target->HasRootBlock()) {
        const Streams::DynamicMemTextWriteStreamWPtr text = Streams::DynamicMemTextWriteStreamW::Create();
        const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> writer(new KelmarDoc::XMLDocWriter(false));
        try {
            writer->Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(text), target);
            outcome.document = Textura::ToStdString(text->GetString());
            // The time of writing is no part of the read.
            const std::size_t from = outcome.document.find(u"<kx:ContentInfo>");
            const std::size_t to = outcome.document.find(u"</kx:ContentInfo>");
            if (from != std::u16string::npos && to != std::u16string::npos)
                outcome.document.erase(from, to - from);
        } catch (...) {
            outcome.document = u"not written";
        }
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    const bool session = data[0] & 2;
    if (!(Read(data, static_cast<int>(size), session, true) ==
          Read(data, static_cast<int>(size), session, false)))
        std::abort();
    return 0;
}
