// Any bytes as the local result file of a document selection, read by the request of
// its second phase into documents of a client session that has never logged on (its
// document service makes and pools the documents; nothing goes to a server), once
// built from records of the file and once parsed element by element: the results, the
// errors with their codes, the documents and skipped keys handed on, in order, with
// their statuses, insert information and contents, and the pool afterwards are the
// same, and no document is left locked.
//
// Input: the first byte chooses (bit 0: adding to the pool allowed; bit 1: a dirty
// document of the key "FOND    00000001" in the pool beforehand, bit 2: a clean one,
// either held by the target while the file is read; bit 3: the inserter holds what it
// gets; bit 4: it asks to stop after the first document; bit 5: its Add fails once, at
// the second document); the rest is the file.
#include "responsebody.h"
#include "xmldocreader_fuzz.h"

#include <Faulter_Errors.h>
#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <kelmardoc_block.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_xmldocwriter.h>
#include <kelmarnetcli_request_selectdocumentsphase2.h>
#include <kelmarnetcli_session.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Phase2 = KelmarNetCli::Requests::SelectDocumentsPhase2::Request;
using WStr = Textura::StringT<char16_t>;

enum Choice : std::uint8_t
{
    kPool = 1,
    kPooledDirty = 2,
    kPooledClean = 4,
    kHold = 8,
    kStop = 16,
    kFailOnce = 32,
};

// The text as its code points, so that any text compares and prints alike.
std::string CodePoints(const WStr& text)
{
    std::string out;
    for (int i = 0; i < text.Length(); ++i)
        out += std::to_string(static_cast<unsigned>(text[i])) + ',';
    return out;
}

int CodeOf(const Faulter::ExceptionInfoPtr& info)
{
    const zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> withCode(info);
    return withCode ? withCode->GetErrorCode() : -1;
}

// The document in the document XML format, without the time of writing.
std::string Written(const KelmarDoc::DocumentPtr& document)
{
    if (!document->HasRootBlock())
        return "no root";
    const Streams::DynamicMemTextWriteStreamWPtr text = Streams::DynamicMemTextWriteStreamW::Create();
    const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> writer(new KelmarDoc::XMLDocWriter(false));
    try {
        writer->Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(text), document);
    } catch (...) {
        return "not written";
    }
    std::u16string written = Textura::ToStdString(text->GetString());
    const std::size_t from = written.find(u"<kx:ContentInfo>");
    const std::size_t to = written.find(u"</kx:ContentInfo>");
    if (from != std::u16string::npos && to != std::u16string::npos)
        written.erase(from, to - from);
    return CodePoints(WStr(written.c_str()));
}

// Writes down each document and skipped key; asks to stop, fails once or holds the
// documents as the input chooses.
class Log : public KelmarDoc::DocumentInserter, public Holdwell::RefObject
{
public:
    explicit Log(std::uint8_t choice, const KelmarDoc::PersistentDocument* pooled)
        : m_Choice(choice), m_pPooled(pooled)
    {
        OnDocumentSkipped.Bind<Log, &Log::Skipped>(this);
        OnQueryTerminateStatus.Bind<Log, &Log::Terminate>(this);
    }
    void Add(KelmarDoc::PersistentDocumentPtr document, DocumentInfoPtr info) override
    {
        if ((m_Choice & kFailOnce) && m_nAdded == 1 && !m_bFailed) {
            m_bFailed = true;
            Faulter::ThrowAssertException("the inserter's own failure", "fuzz", 1);
        }
        ++m_nAdded;
        if (document->IsDirtyStateLocked())
            std::abort();
        text += " add " + CodePoints(document->GetKey().GetText()) + " " +
                std::to_string(static_cast<int>(document->GetDocumentStatus())) +
                (document->IsNew() ? " new" : "") + (document->IsDirty() ? " dirty" : "") +
                (document.Get() == m_pPooled ? " the pooled one" : "") +
                (info ? " [" + CodePoints(info->GetMessage()) + "]" : "") + " " +
                Written(KelmarDoc::DocumentPtr(document));
        if (m_Choice & kHold)
            held.push_back(document);
    }
    void Alloc(int) override {}
    void Reset() override {}
    void Skipped(const KelmarDoc::DocumentInserter*, const WStr& key) { text += " skip " + CodePoints(key); }
    void Terminate(const KelmarDoc::DocumentInserter*, bool& stop)
    {
        stop = (m_Choice & kStop) && m_nAdded >= 1;
    }

    std::string text;
    std::vector<KelmarDoc::PersistentDocumentPtr> held;

private:
    std::uint8_t m_Choice;
    const KelmarDoc::PersistentDocument* m_pPooled;
    int m_nAdded = 0;
    bool m_bFailed = false;
};

const KelmarDef::DocKey& PooledKey()
{
    static const KelmarDef::DocKey key(WStr(u"FOND    00000001"));
    return key;
}

// The file the inputs are written to, one of this process's own, removed at its end.
const std::filesystem::path& ResultFile()
{
    static const struct File
    {
        File()
            : path(std::filesystem::temp_directory_path() /
                   ("kelmarnetcli_phase2_fuzz_" + std::to_string(::getpid()) + ".xml"))
        {}
        ~File()
        {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        std::filesystem::path path;
    } file;
    return file.path;
}

// A pooled document of the key "FOND    00000001", its field "A" its own, which the
// pool keeps while the caller holds it. Its blocks are made without their creator,
// whom only a logged-on session knows.
KelmarDoc::PersistentDocumentPtr FillPool(KelmarNetCli::Session& session, bool dirty)
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions(KelmarDocFuzz::FuzzDefinitions());
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    if (!definitions->FindDocumentDef(WStr(u"FOND"), def))
        std::abort();
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session.GetDocumentService();
    const KelmarDoc::PersistentDocumentPtr document = service->CreateDocument();
    {
        const KelmarDoc::Document::LockDirtyState lock{KelmarDoc::DocumentPtr(document)};
        document->LockAutoSetBlockCreator();
        const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = def->GetRootBlockDef();
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(rootDef);
        root->CreateChildField(rootDef->GetKeyTagID(), WStr(u"1"));
        root->CreateChildField(u"A", WStr(u"client"));
        document->UnLockAutoSetBlockCreator();
        document->SetDocumentStatus(KelmarDoc::dsPublished);
    }
    document->SetIsNew(false);
    service->RemoveDocumentFromPool(document->GetKey());
    service->RemoveDocumentFromPoolReferencedObjects(document->GetKey());
    service->AddDocumentToPool(document);
    if (dirty)
        document->GetRootBlock()->SetChildFieldValue(u"A", WStr(u"client, changed"));
    return document;
}

std::string Read(std::uint8_t choice, bool recorded)
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions(KelmarDocFuzz::FuzzDefinitions());
    const Holdwell::AutoPtr<KelmarNetCli::Session> session = KelmarNetCli::Session::CreateSession();
    session->SetDefinitionSet(definitions);
    KelmarDoc::PersistentDocumentPtr pooled;
    if (choice & (kPooledDirty | kPooledClean))
        pooled = FillPool(*session, choice & kPooledDirty);
    std::string read;
    {
        Log log(choice, pooled.Get());
        {
            const Holdwell::AutoPtr<Phase2> request(new Holdwell::AutoObject<Phase2, Holdwell::RefObject>(
                KelmarNetCliFuzz::Connection().Get(), log,
                Vexbind::COMID(WStr(u"0A1B2C3D-0000-1111-2222-333344445555")), definitions,
                Holdwell::AutoPtr<KelmarDoc::Session>(session), choice & kPool));
            request->SetRequestID(KelmarNetCliFuzz::SeedRequestID());
            request->SetResultFilePath(WStr(ResultFile().u16string().c_str()));
            request->SetRecordedReading(recorded);
            try {
                read = request->DoReadResponse(nullptr, 0, Markwell::XMLUTF8) ? "true" : "false";
            } catch (const Faulter::InformativeException& e) {
                read =
                    std::string("raised ") + std::to_string(CodeOf(e.GetExceptionInfo())) + ": " + e.what();
            }
        }
        read += log.text;
        for (const KelmarDoc::PersistentDocumentPtr& document : log.held) {
            if (document->IsDirtyStateLocked())
                std::abort();
        }
    }
    // What the pool holds of the key afterwards.
    KelmarDoc::PersistentDocumentPtr found;
    if (session->GetDocumentService()->FindDocumentInPool(PooledKey(), found)) {
        if (found->IsDirtyStateLocked())
            std::abort();
        read += std::string(" pooled") + (found.Get() == pooled.Get() ? " the pooled one " : " ") +
                Written(KelmarDoc::DocumentPtr(found));
    }
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<KelmarNetCliFuzz::ResponseBody> input =
        KelmarNetCliFuzz::ResponseBody::Of(data, size, 0);
    if (!input)
        return 0;
    {
        std::ofstream out(ResultFile(), std::ios::binary | std::ios::trunc);
        out.write(input->body, input->length);
        if (!out)
            std::abort();
    }
    if (Read(data[0], true) != Read(data[0], false))
        std::abort();
    return 0;
}
