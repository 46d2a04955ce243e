// What the fuzz targets of the requests' body readers share: any bytes read as the body
// of one request type on a stopped server, with the reader a table of the target
// chooses. Every outcome is a response or an error of the system's family. The first
// byte chooses the encoding (bit 1) and the reader (the bits above it, modulo the
// table's size).
#pragma once

#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Faulter_Exceptions.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace KelmarNetSrvFuzz {

// Begins the read of one request type: its response and its body reader.
using BeginRead = void (*)(KelmarNetSrv::XMLRequestReader&, const KelmarNetSrv::NetClientTokenPtr&,
                           const Vexbind::COMID&);

template <class ResponseT, class ReaderT>
void Begin(KelmarNetSrv::XMLRequestReader& reader, const KelmarNetSrv::NetClientTokenPtr& token,
           const Vexbind::COMID& id)
{
    reader.BeginRead2<ResponseT, ReaderT>(id, token);
}

// Reads every request type with the chosen reader, for no client.
class BodyReader : public KelmarNetSrv::XMLRequestReader
{
public:
    BodyReader(KelmarNetSrv::Server* server, BeginRead begin) : XMLRequestReader(server), m_Begin(begin) {}
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>&) override
    {
        m_Begin(*this, token, id);
    }

protected:
    bool FindCallerToken_(KelmarNetSrv::NetClientTokenPtr& token) override
    {
        token = nullptr;
        return true;
    }

private:
    BeginRead m_Begin;
};

template <std::size_t N>
int ReadBody(const std::uint8_t* data, std::size_t size, const BeginRead (&readers)[N])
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
            new BodyReader(server, readers[(data[0] >> 2) % N]));
        const Holdwell::AutoPtr<KelmarNetSrv::Response> response =
            reader->GetResponse(body, length, encoding);
        if (response && response->GetServer() != server)
            std::abort(); // a response runs on the server that read it
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}

} // namespace KelmarNetSrvFuzz
