// Any bytes as the body of a key, field-value, lookup or document-count request, read
// by that request's body reader on a stopped server: every outcome is a response or
// an error of the system's family. The first byte chooses the encoding (bit 1) and the
// reader (the bits above it).
#include <kelmarnetsrv_response_fieldvalues.h>
#include <kelmarnetsrv_response_getdocumentcountex.h>
#include <kelmarnetsrv_response_getdocumentkey.h>
#include <kelmarnetsrv_response_getkeyrange.h>
#include <kelmarnetsrv_response_lookuparray.h>
#include <kelmarnetsrv_response_mergeuserkeyranges.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>

namespace {

namespace R = KelmarNetSrv::Responses;

// Every request type is read by the reader the first byte chose.
class KeyReader : public KelmarNetSrv::XMLRequestReader
{
public:
    KeyReader(KelmarNetSrv::Server* server, int kind) : XMLRequestReader(server), m_Kind(kind) {}
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>&) override
    {
        switch (m_Kind) {
        case 0:
            BeginRead2<R::GetDocumentKey::ResponseMax, R::GetDocumentKey::RequestReaderImpl>(id, token);
            break;
        case 1:
            BeginRead2<R::GetKeyRange::Response, R::GetKeyRange::RequestReaderImpl>(id, token);
            break;
        case 2:
            BeginRead2<R::MergeUserKeyRanges::Response, R::MergeUserKeyRanges::RequestReaderImpl>(id, token);
            break;
        case 3:
            BeginRead2<R::FieldValues::Response, R::FieldValues::RequestReaderImpl>(id, token);
            break;
        case 4:
            BeginRead2<R::LookupArray::Response, R::LookupArray::RequestReaderImpl>(id, token);
            break;
        default:
            BeginRead2<R::GetDocumentCountEx::Response, R::GetDocumentCountEx::RequestReaderImpl>(id, token);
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
        const Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> reader(
            new KeyReader(server, (data[0] >> 2) % 6));
        const Holdwell::AutoPtr<KelmarNetSrv::Response> response =
            reader->GetResponse(body, length, encoding);
        if (response && response->GetServer() != server)
            std::abort(); // a response runs on the server that read it
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
