// Any bytes as a save request, envelope and body, read by the request reader of a
// stopped server with its session, once with the request's record taken where it can be
// and once parsed element by element: whether a response comes, its document and
// status, the error with its code and the number of set-ups of the type are the same.
//
// Input: the first byte chooses the encoding (bit 1: UTF-16); the rest is the request.
#include "fuzz_definitions.h"

#include <kelmarnetsrv_response_savedocument.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Faulter_Exceptions.h>
#include <kelmardoc_persistentdocument.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

namespace Save = KelmarNetSrv::Responses::SaveDocumentResponse;

// The definitions of the saved documents: a fonds of series keyed by KEY.
const KelmarDef::DefinitionSetPtr& Definitions()
{
    static const KelmarDef::DefinitionSetPtr set = KelmarDocFuzz::ReadDefinitions(
        "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Fuzz\">"
        "<kx:Tags><kx:Tag ID=\"KEY\"/><kx:Tag ID=\"A\"/><kx:Tag ID=\"T\"/></kx:Tags><kx:Segments>"
        "<kx:Segment ID=\"ARCH\" KeyTag=\"KEY\"><kx:FieldDefs><kx:FieldDef Tag=\"KEY\"/><kx:FieldDef "
        "Tag=\"A\"/>"
        "<kx:FieldDef Tag=\"T\" "
        "Repeated=\"true\"/></kx:FieldDefs></kx:Segment></kx:Segments><kx:DocumentDefs>"
        "<kx:DocumentDef SqlDest=\"F\"><kx:BlockDef ID=\"FOND\" Segment=\"ARCH\"><kx:BlockDef ID=\"SER\" "
        "Segment=\"ARCH\"/></kx:BlockDef></kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>");
    return set;
}

// Every type a save of the definitions above, for no client; counts the set-ups.
class SaveReader : public KelmarNetSrv::XMLRequestReader
{
public:
    SaveReader(KelmarNetSrv::Server* server, int& setUps) : XMLRequestReader(server), m_SetUps(setUps) {}
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>&) override
    {
        ++m_SetUps;
        const Holdwell::AutoPtr<Save::Response> response(new Save::Response(GetServer(), token));
        response->SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(Definitions()));
        response->SetIsNewDocument(true);
        response->SetID(id);
        SetResponse_(Holdwell::AutoPtr<KelmarNetSrv::Response>(response));
        SetReaderImpl(Holdwell::AutoPtr<KelmarNetSrv::RequestReaderImplBase>(
            new Save::RequestReaderImpl(this, Holdwell::AutoPtr<KelmarNetSrv::Response>(response))));
    }

protected:
    bool FindCallerToken_(KelmarNetSrv::NetClientTokenPtr& token) override
    {
        token = nullptr;
        return true;
    }

private:
    int& m_SetUps;
};

struct Outcome
{
    bool response = false;
    std::string raised;
    int code = 0;
    std::string document;
    int status = -1;
    int setUps = 0;

    bool operator==(const Outcome&) const = default;
};

Outcome Read(KelmarNetSrv::Server* server, const char* body, int length, Markwell::XMLEncoding encoding,
             bool recorded)
{
    Outcome outcome;
    try {
        const Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> reader(
            new SaveReader(server, outcome.setUps));
        reader->SetRecordedReading(recorded);
        const Holdwell::AutoPtr<KelmarNetSrv::Response> response =
            reader->GetResponse(body, length, encoding);
        outcome.response = !response.IsNull();
        if (const auto* save = dynamic_cast<const Save::Response*>(response.Get())) {
            if (const Holdwell::AutoPtr<KelmarDoc::PersistentDocument> document = save->GetDocument()) {
                Textura::StringT<char> xml;
                document->WriteToXMLBlob(xml);
                outcome.document.assign(xml.c_str(), static_cast<std::size_t>(xml.Length()));
                // The time of writing is no part of the read.
                const std::size_t from = outcome.document.find("<kx:ContentInfo>");
                const std::size_t to = outcome.document.find("</kx:ContentInfo>");
                if (from != std::string::npos && to != std::string::npos)
                    outcome.document.erase(from, to - from);
            }
            outcome.status = static_cast<int>(save->GetDocumentStatus());
        }
    } catch (const Faulter::InformativeException& e) {
        outcome.raised = e.what();
        const zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> coded(e.GetExceptionInfo());
        outcome.code = coded ? coded->GetErrorCode() : -1;
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static const Holdwell::CoPtr<KelmarNetSrv::Server> held = [] {
        Holdwell::CoPtr<KelmarNetSrv::Server> server = KelmarNetSrv::Server::CreateServer(false);
        server->SetSession(server->CreateSession());
        return server;
    }();
    const char* body = reinterpret_cast<const char*>(data) + 1;
    const int length = static_cast<int>(size) - 1;
    const Markwell::XMLEncoding encoding = (data[0] & 2) ? Markwell::XMLUTF16 : Markwell::XMLUTF8;
    if (!(Read(held.Get(), body, length, encoding, true) == Read(held.Get(), body, length, encoding, false)))
        std::abort();
    return 0;
}
