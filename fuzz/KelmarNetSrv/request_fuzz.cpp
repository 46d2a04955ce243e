// Any bytes as the body of a framework request, read by the server's request reader of
// a stopped server: every outcome is a response or an error of the system's family. The
// first byte chooses the encoding and whether the calling thread has a caller (the
// reader then dispatches through the request table).
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>

namespace {

class CallerReader : public KelmarNetSrv::XMLRequestReader
{
public:
    using XMLRequestReader::XMLRequestReader;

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
        Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> reader(
            (data[0] & 1) ? new CallerReader(server) : new KelmarNetSrv::XMLRequestReader(server));
        const Holdwell::AutoPtr<KelmarNetSrv::Response> response = reader->GetResponse(body, length, encoding);
        if (response && response->GetServer() != server)
            std::abort(); // a response runs on the server that read it
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
