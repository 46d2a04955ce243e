// Any bytes as the body of the server's answer to "IndexDescriptorCursorFetchElements",
// in either encoding (the first byte's bit 0), read by a request that takes an answer
// in the server's own form without the parser and by one that parses every answer:
// every outcome is a result or an error of the system's family, and both reads end
// alike with the same descriptors and edge status.
//
// Descriptors are made only for an index with its definition, which a remote index
// gets by opening: the index is opened once through a scripted document server on
// loopback, and the reads send nothing.
#include "responsebody.h"

#include "kelmarnetcli_TestSupport.h"

#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <kelmarnetcli_netconnectionservice.h>
#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_request_indexdescriptorcursor_fetchelements.h>
#include <kelmarnetcli_session.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdx_Hits.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace R = KelmarNetCli::Requests;
using Request = R::IndexDescriptorCursorFetchElements::Request;
using Descriptors = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;

// An index "I1" of the definition "IDX" (a section "S1" and "S2" reversed to it),
// opened through the scripted server, which stays for the index's closing.
struct OpenedIndex
{
    OpenedIndex()
    {
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader(false).ReadFromString(
            Textura::LightStringT<char>(
                "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"F\">"
                "<kx:Tags><kx:Tag ID=\"NUM\"/></kx:Tags><kx:IndexDefs><kx:IndexDef "
                "ID=\"IDX\"><kx:IndexSections>"
                "<kx:IndexSection ID=\"S1\" Delimiters=\" \"/>"
                "<kx:IndexSection ID=\"S2\" Delimiters=\" \" ReversedTo=\"S1\"/>"
                "</kx:IndexSections></kx:IndexDef></kx:IndexDefs><kx:Segments>"
                "<kx:Segment ID=\"DOC\" KeyTag=\"NUM\"><kx:FieldDefs><kx:FieldDef "
                "Tag=\"NUM\"/></kx:FieldDefs>"
                "</kx:Segment></kx:Segments><kx:DocumentDefs><kx:DocumentDef SqlDest=\"T\">"
                "<kx:BlockDef ID=\"DOC\" "
                "Segment=\"DOC\"/></kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>"),
            set);
        server.SetScript(KelmarNetCliTest::AfterLogon(
            [](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
                response = KelmarTest::ScriptedKelmarServer::Success(
                    request, KelmarNetCliTest::Type(request) == "OpenIndex"
                                 ? "<Index LCID=\"1031\" IndexDefID=\"IDX\"/>"
                                 : "");
            }));
        session = KelmarNetCli::Session::CreateSession();
        session->SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set));
        session->GetConnectionService_()->SetNetConnection(KelmarNetCliTest::OpenAt(server));
        index = KelmarNetCli::NetIndex::Create();
        index->ConnectToRemoteIndex(session->GetServices(), u"I1");
    }

    KelmarTest::ScriptedKelmarServer server;
    Holdwell::AutoPtr<KelmarNetCli::Session> session;
    Holdwell::CoPtr<KelmarNetCli::NetIndex> index;
};

// The read's result or the raised message, the edge status, then every descriptor.
std::string Read(const KelmarNetCli::NetIndex& index, bool parserOnly, const char* body, int length,
                 Markwell::XMLEncoding encoding)
{
    Descriptors target;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&target);
    Holdwell::AutoObject<Request, Holdwell::RefObject> request(
        &index, u"c1", &inserter, 20, KelmarNet::cfmGet, KelmarNet::cdiForward, false);
    request.SetRequestID(KelmarNetCliFuzz::SeedRequestID());
    request.SetParserOnly(parserOnly);
    std::string read;
    try {
        read = request.DoReadResponse(body, length, encoding) ? "true" : "false";
    } catch (const Faulter::InformativeException& e) {
        read = std::string("raised: ") + e.what();
    }
    const auto add = [&read](const Textura::StringT<char16_t>& text) {
        read += '|';
        for (int i = 0; i < text.Length(); ++i)
            read += std::to_string(static_cast<unsigned>(text[i])) + ',';
    };
    read += " edge " + std::to_string(request.GetEdgeStatus());
    for (int n = 0; n < target.Count(); ++n) {
        const Holdwell::CoPtr<KelmarIdx::IDescriptor>& d = target[n];
        if (d.IsNull())
            std::abort();
        const Holdwell::CoPtr<KelmarIdx::IReliableIndexItem> reliable(d);
        read += " descriptor " + std::to_string(d->GetID()) + ' ' +
                std::to_string(d->GetParentDescriptorID()) + ' ' +
                std::to_string(d->GetTermUnit().GetTermType()) + ' ' + std::to_string(d->GetTermHitCount()) +
                ' ' + std::to_string(d->GetNestedDescriptorCount()) + (reliable->IsReliable() ? " r" : " u") +
                (d->IsReversed() ? " reversed" : "");
        add(d->GetSectionID());
        add(d->GetSectionDisplayLabel());
        add(d->GetTermUnitText());
    }
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<KelmarNetCliFuzz::ResponseBody> input =
        KelmarNetCliFuzz::ResponseBody::Of(data, size, 1);
    if (!input)
        return 0;
    const auto& [body, length, encoding] = *input;
    // Kept to the end of the process: a logoff in the static destructors would come
    // after the parser's per-thread parts have gone.
    static const OpenedIndex& opened = *new OpenedIndex;
    if (Read(*opened.index, false, body, length, encoding) !=
        Read(*opened.index, true, body, length, encoding))
        std::abort();
    return 0;
}
