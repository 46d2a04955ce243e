// Any bytes as the body of a server's answer, read by the envelope reader (a request
// without output) and by the logon's reader: every outcome is a result or an error
// of the system's family. The first byte chooses the reader and the encoding.
#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_keepalive.h>
#include <kelmarnetcli_request_logon.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static const KelmarNetCli::NetConnectionPtr connection = KelmarNetCli::CreateNetConnection();
    // The id the seeds answer.
    const Vexbind::COMID id(u"00000000-0000-0000-0000-000000000001");
    const char* body = reinterpret_cast<const char*>(data) + 1;
    const int length = static_cast<int>(size) - 1;
    const Markwell::XMLEncoding encoding = (data[0] & 2) ? Markwell::XMLUTF16 : Markwell::XMLUTF8;
    try {
        if (data[0] & 1) {
            Holdwell::AutoObject<KelmarNetCli::Requests::Logon::Request, Holdwell::RefObject> logon(
                connection.Get());
            logon.SetRequestID(id);
            // A logon that succeeded has its session, in the 36-character form.
            if (logon.DoReadResponse(body, length, encoding) &&
                logon.GetSessionID().GetString().Length() != 36)
                std::abort();
        } else {
            Holdwell::AutoObject<KelmarNetCli::Requests::KeepAlive::Request, Holdwell::RefObject> keepAlive(
                connection.Get());
            keepAlive.SetRequestID(id);
            keepAlive.DoReadResponse(body, length, encoding);
        }
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
