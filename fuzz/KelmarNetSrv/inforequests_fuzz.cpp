// Any bytes as the body of a key-range return, document-information, upload, bulk
// update, SQL-data or table-existence request, read by that request's body reader on
// a stopped server: every outcome is a response or an error of the system's family.
// The first byte chooses the encoding (bit 1) and the reader (the bits above it).
#include <kelmarnetsrv_response_getdocumentinfo.h>
#include <kelmarnetsrv_response_getsqldata.h>
#include <kelmarnetsrv_response_returnkeyranges.h>
#include <kelmarnetsrv_response_tableexists.h>
#include <kelmarnetsrv_response_uploaddocument.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_updatedocumentstasks.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>

namespace {

namespace R = KelmarNetSrv::Responses;

// Every request type is read by the reader the first byte chose.
class InfoReader : public KelmarNetSrv::XMLRequestReader
{
public:
    InfoReader(KelmarNetSrv::Server* server, int kind) : XMLRequestReader(server), m_Kind(kind) {}
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>&) override
    {
        switch (m_Kind) {
        case 0:
            BeginRead2<R::ReturnKeyRange::Response, R::ReturnKeyRange::RequestReaderImpl>(id, token);
            break;
        case 1:
            BeginRead2<R::GetDocumentInfo::Response, R::GetDocumentInfo::RequestReaderImpl>(id, token);
            break;
        case 2:
            BeginRead2<R::UploadDocument::Response, R::UploadDocument::RequestReaderImpl>(id, token);
            break;
        case 3:
            BeginRead2<KelmarNetSrv::UpdateDocumentsResponse, KelmarNetSrv::UpdateDocumentsRequestReaderImpl>(id,
                                                                                                          token);
            break;
        case 4:
            BeginRead2<KelmarNetSrv::UpdateSqlDestsResponse, KelmarNetSrv::UpdateSqlDestsRequestReaderImpl>(id,
                                                                                                        token);
            break;
        case 5:
            BeginRead2<KelmarNetSrv::SQLDataResponse, KelmarNetSrv::SQLDataRequestReaderImpl>(id, token);
            break;
        default:
            BeginRead2<R::TableExists::Response, R::TableExists::RequestReaderImpl>(id, token);
            break;
        }
    }

protected:
    bool FindCallerToken_(KelmarNetSrv::NetClientTokenPtr& token) override
    {
        token = nullptr;
        return true;
    }

private:
    int m_Kind;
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
        const Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> reader(new InfoReader(server, (data[0] >> 2) % 7));
        const Holdwell::AutoPtr<KelmarNetSrv::Response> response = reader->GetResponse(body, length, encoding);
        if (response && response->GetServer() != server)
            std::abort(); // a response runs on the server that read it
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
