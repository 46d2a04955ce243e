// Any bytes as the body of the server's answer to "GetDocument", read into a document of
// a session of the memory store of the document library's tests, once built from the
// answer's record and once parsed element by element: the results, the errors with
// their codes, the documents and their statuses are the same, and neither reading
// leaves the target locked.
//
// Input: the first byte chooses (bit 0: UTF-16, else UTF-8; bit 1: through the
// session's document pool); the rest is the answer.
#include "responsebody.h"
#include "xmldocreader_fuzz.h"

#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_xmldocwriter.h>
#include <kelmarnetcli_request_getdocument.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using Load = KelmarNetCli::Requests::GetDocument::Request;

struct Outcome
{
    bool result = false;
    int code = 0;
    std::string raised;
    std::u16string document;
    int status = 0;
    bool pooled = false;

    bool operator==(const Outcome&) const = default;
};

int CodeOf(const Faulter::ExceptionInfoPtr& info)
{
    const zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> withCode(info);
    return withCode ? withCode->GetErrorCode() : -1;
}

std::u16string Written(const KelmarDoc::DocumentPtr& document)
{
    const Streams::DynamicMemTextWriteStreamWPtr text = Streams::DynamicMemTextWriteStreamW::Create();
    const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> writer(new KelmarDoc::XMLDocWriter(false));
    try {
        writer->Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(text), document);
    } catch (...) {
        return u"not written";
    }
    std::u16string written = Textura::ToStdString(text->GetString());
    // The time of writing is no part of the read.
    const std::size_t from = written.find(u"<kx:ContentInfo>");
    const std::size_t to = written.find(u"</kx:ContentInfo>");
    if (from != std::u16string::npos && to != std::u16string::npos)
        written.erase(from, to - from);
    return written;
}

Outcome Read(const KelmarNetCliFuzz::ResponseBody& input, bool pool, bool recorded)
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions(KelmarDocFuzz::FuzzDefinitions());
    const Holdwell::AutoPtr<KelmarDocTest::MemorySession> session(
        new KelmarDocTest::MemorySession(definitions));
    const KelmarDoc::PersistentDocumentPtr target = session->CreateDocument();
    Outcome outcome;
    {
        Holdwell::AutoObject<Load, Holdwell::RefObject> load(KelmarNetCliFuzz::Connection().Get(),
                                                             definitions);
        load.SetRequestID(KelmarNetCliFuzz::SeedRequestID());
        load.SetTargetDocument(target);
        load.SetWorkWithPoolAllowed(pool);
        load.SetRecordedReading(recorded);
        try {
            outcome.result = load.DoReadResponse(input.body, input.length, input.encoding);
        } catch (const Faulter::InformativeException& e) {
            outcome.raised = e.what();
            outcome.code = CodeOf(e.GetExceptionInfo());
        }
    }
    if (target->IsDirtyStateLocked())
        std::abort();
    if (target->HasRootBlock())
        outcome.document = Written(KelmarDoc::DocumentPtr(target));
    outcome.status = static_cast<int>(target->GetDocumentStatus());
    KelmarDoc::PersistentDocumentPtr pooled;
    outcome.pooled = session->GetDocumentService()->FindDocumentInPool(target->GetKey(), pooled) &&
                     pooled.Get() == target.Get();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<KelmarNetCliFuzz::ResponseBody> input =
        KelmarNetCliFuzz::ResponseBody::Of(data, size, 1);
    if (!input)
        return 0;
    const bool pool = data[0] & 2;
    if (!(Read(*input, pool, true) == Read(*input, pool, false)))
        std::abort();
    return 0;
}
