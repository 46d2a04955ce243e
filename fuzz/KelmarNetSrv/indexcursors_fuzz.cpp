// Any bytes as the body of an index-cursor, descriptor-lookup, section-count or
// query-cursor-close request, read by that request's body reader on a stopped server:
// every outcome is a response or an error of the system's family. The first byte
// chooses the encoding (bit 1) and the reader (the bits above it).
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_clone.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_close.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_findbytermunit.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_getedgestatus.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_move.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_open.h"
#include "indexcursors/kelmarnetsrv_response_indexfinddescriptorbyid.h"
#include "indexcursors/kelmarnetsrv_response_indexgetsectioncount.h"
#include "indexcursors/kelmarnetsrv_response_indexnesteddescriptorscursor_open.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_close.h"

#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>

namespace {

namespace R = KelmarNetSrv::Responses;

constexpr int kKinds = 11;

class CursorReader : public KelmarNetSrv::XMLRequestReader
{
public:
    CursorReader(KelmarNetSrv::Server* server, int kind) : XMLRequestReader(server), m_Kind(kind) {}
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>&) override
    {
        switch (m_Kind) {
        case 0:
            Read<R::IndexDescriptorCursorOpen::Response, R::IndexDescriptorCursorOpen::RequestReaderImpl>(
                id, token);
            break;
        case 1:
            Read<R::IndexNestedDescriptorsCursorOpen::Response,
                 R::IndexNestedDescriptorsCursorOpen::RequestReaderImpl>(id, token);
            break;
        case 2:
            Read<R::IndexDescriptorCursorClone::Response, R::IndexDescriptorCursorClone::RequestReaderImpl>(
                id, token);
            break;
        case 3:
            Read<R::IndexDescriptorCursorClose::Response, R::IndexDescriptorCursorClose::RequestReaderImpl>(
                id, token);
            break;
        case 4:
            Read<R::IndexDescriptorCursorGetEdgeStatus::Response,
                 R::IndexDescriptorCursorGetEdgeStatus::RequestReaderImpl>(id, token);
            break;
        case 5:
            Read<R::IndexDescriptorCursorMove::Response, R::IndexDescriptorCursorMove::RequestReaderImpl>(
                id, token);
            break;
        case 6:
            Read<R::IndexDescriptorCursorFetchElements::Response,
                 R::IndexDescriptorCursorFetchElements::RequestReaderImpl>(id, token);
            break;
        case 7:
            Read<R::IndexDescriptorCursorFindByTermUnit::Response,
                 R::IndexDescriptorCursorFindByTermUnit::RequestReaderImpl>(id, token);
            break;
        case 8:
            Read<R::IndexFindDescriptorByID::Response, R::IndexFindDescriptorByID::RequestReaderImpl>(id,
                                                                                                      token);
            break;
        case 9:
            Read<R::IndexGetSectionCount::Response, R::IndexGetSectionCount::RequestReaderImpl>(id, token);
            break;
        default:
            Read<R::IndexQueryCursorClose::Response, R::IndexQueryCursorClose::RequestReaderImpl>(id, token);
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
    template <class ResponseT, class ReaderT>
    void Read(const Vexbind::COMID& id, const KelmarNetSrv::NetClientTokenPtr& token)
    {
        BeginRead2<ResponseT, ReaderT>(id, token);
    }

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
            new CursorReader(server, (data[0] >> 2) % kKinds));
        const Holdwell::AutoPtr<KelmarNetSrv::Response> response =
            reader->GetResponse(body, length, encoding);
        if (response && response->GetServer() != server)
            std::abort(); // a response runs on the server that read it
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
