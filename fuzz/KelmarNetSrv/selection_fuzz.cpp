// Any bytes as the body of a selection request, read by the selection requests' body
// reader on a stopped server for a caller that is no administrator: every outcome is a
// response or an error of the system's family, and a query read whole belongs to the
// response. The first byte chooses the encoding.
#include <kelmarnetsrv_response_selectdocumentsbase.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>

namespace {

namespace Select = KelmarNetSrv::Responses::SelectDocumentsBase;

class FuzzResponse : public Select::Response
{
public:
    FuzzResponse(KelmarNetSrv::Server* server, KelmarNetSrv::NetClientTokenPtr token)
        : Select::Response(server, token, u"SelectDocumentProxies")
    {}
    void Execute() override {}
};

// Every request type is read as a selection.
class SelectionReader : public KelmarNetSrv::XMLRequestReader
{
public:
    using XMLRequestReader::XMLRequestReader;
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>&) override
    {
        BeginRead2<FuzzResponse, Select::RequestReaderImpl>(id, token);
    }

protected:
    bool FindCallerToken_(KelmarNetSrv::NetClientTokenPtr& token) override
    {
        token = nullptr;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static const Holdwell::CoPtr<KelmarNetSrv::Server> held = KelmarNetSrv::Server::CreateServer(false);
    KelmarNetSrv::Server* const server = held.Get();
    const char* body = reinterpret_cast<const char*>(data) + 1;
    const int length = static_cast<int>(size) - 1;
    const Markwell::XMLEncoding encoding = (data[0] & 2) ? Markwell::XMLUTF16 : Markwell::XMLUTF8;
    try {
        const Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> reader(new SelectionReader(server));
        const Holdwell::AutoPtr<KelmarNetSrv::Response> response = reader->GetResponse(body, length, encoding);
        if (response && response->GetServer() != server)
            std::abort(); // a response runs on the server that read it
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
