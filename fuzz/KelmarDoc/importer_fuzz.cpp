// The document importer over arbitrary bytes, into a logged-on session of the tests'
// memory store: Import either returns or raises an error of the system (never
// anything else), and the counts never describe more documents than the events were
// told of.
//
// Input: one byte choosing the file (its low seven bits modulo 3; 0: "in.xml" as
// document XML or journal by its content, 1: "in.uld", 2: "in.log" under isfXML) and,
// with its top bit, that the events ask to recover from reading errors; then the bytes
// of the file.
#include "xmldocreader_fuzz.h"

#include "kelmardoc_MemoryStore.h"

#include <kelmardoc_importers.h>
#include <kelmardoc_persistentdocument.h>

#include <Faulter_Exceptions.h>
#include <Holdwell_ComObj.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

// The whole message: a key read from the file may hold NUL characters, and the text
// after one still counts.
std::string Whole(const Textura::StringT<char>& message)
{
    return message.IsEmpty() ? std::string()
                             : std::string(message.c_str(), static_cast<std::size_t>(message.Length()));
}

class CountingEvents : public Holdwell::UnknownImplBase, public KelmarDoc::IDocumentImporterEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void OnError(const Textura::StringT<char>& message) override
    {
        if (Whole(message).find("was not saved") != std::string::npos)
            ++described;
    }
    void OnWarning(const Textura::StringT<char>&) override {}
    void OnDocument(KelmarDoc::PersistentDocumentPtr, KelmarDoc::DocumentImportResultEnum result) override
    {
        if (result != KelmarDoc::dirInvalid)
            ++described;
    }
    void OnMessage(const Textura::StringT<char>& message) override
    {
        if (Whole(message).rfind("Document delete", 0) == 0)
            ++described;
    }
    void OnProgress(std::int64_t, std::int64_t, std::int64_t) override {}
    bool OnRecoverError(const zunt::Pointers::RefPtr<Faulter::IExceptionInfo>&) override { return recover; }
    void OnDocumentExists(KelmarDoc::PersistentDocumentPtr,
                          KelmarDoc::ExistingDocumentActionEnum& action) override
    {
        action = KelmarDoc::edaOverwrite;
    }
    void OnCheckTerminate(bool&) override {}

    int described = 0;
    bool recover = false;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IDocumentImporterEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

std::filesystem::path FileOf(const char* leaf)
{
    return std::filesystem::temp_directory_path() /
           ("fuzz_importer_" + std::to_string(::getpid()) + "_" + leaf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    static const char* const kLeaves[] = {"in.xml", "in.uld", "in.log"};
    const int kind = (data[0] & 0x7F) % 3;
    const std::filesystem::path file = FileOf(kLeaves[kind]);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const Holdwell::AutoPtr<KelmarDocTest::MemorySession> session(new KelmarDocTest::MemorySession(
        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(KelmarDocFuzz::FuzzDefinitions())));
    KelmarDoc::ConnectionDef connection;
    connection.m_strName = Textura::StringT<char16_t>(u"Archiv");
    session->GetConnectionService()->Logon(connection);
    {
        const Holdwell::CoPtr<CountingEvents> events(new Holdwell::UnknownImplT<CountingEvents>);
        const Holdwell::CoPtr<KelmarDoc::IDocumentImporter> importer = KelmarDoc::CreateDocumentImporter();
        events->recover = (data[0] & 0x80) != 0;
        importer->SetSession(KelmarDoc::SessionPtr(session));
        importer->SetEvents(Holdwell::CoPtr<KelmarDoc::IDocumentImporterEvents>(events), true);
        importer->SetReportImported(true);
        importer->SetSourceFormat(kind == 2 ? KelmarDoc::isfXML : KelmarDoc::isfAuto);
        try {
            importer->Import(Textura::StringT<char16_t>(Textura::StringT<char>(file.string().c_str())));
        } catch (const Faulter::InformativeException&) {
            // A journal of another connection cancels; a file the reader cannot take raises.
        } catch (...) {
            std::abort();
        }
        if (importer->GetImportedCount() + importer->GetSkippedCount() > events->described)
            std::abort();
        importer->SetEvents(Holdwell::CoPtr<KelmarDoc::IDocumentImporterEvents>(), false);
        importer->SetSession(KelmarDoc::SessionPtr());
    }
    session->documents->Close();
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return 0;
}
