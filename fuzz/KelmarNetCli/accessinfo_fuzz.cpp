// Any bytes as the body of the server's answer to "GetDocumentAccessInfo", in either
// encoding (the first byte's bit 0), read by a request that takes an answer in the
// server's own form without the parser and by one that parses every answer: every
// outcome is a result or an error of the system's family, and both reads end alike
// with the same lock record and permissions.
#include "responsebody.h"

#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_getdocumentaccessinfo.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using Request = KelmarNetCli::Requests::GetDocumentAccessInfo::Request;

std::string Units(const Textura::StringT<char16_t>& text)
{
    std::string units;
    for (int i = 0; i < text.Length(); ++i)
        units += std::to_string(static_cast<unsigned>(text[i])) + ',';
    return units;
}

// The read's result or the raised message, then the lock record and the permissions.
std::string Read(Request& request, const char* body, int length, Markwell::XMLEncoding encoding)
{
    std::string read;
    try {
        read = request.DoReadResponse(body, length, encoding) ? "true" : "false";
    } catch (const Faulter::InformativeException& e) {
        read = std::string("raised: ") + e.what();
    }
    KelmarDoc::DocumentLockInfo lock;
    request.GetLockInfo(lock);
    read += " lock " + std::to_string(lock.GetLockState()) + " " + Units(lock.GetUserID().Get()) + " " +
            Units(lock.GetDocKey().GetText()) + " " + std::to_string(lock.GetCreationDate().GetValue());
    const Request::PermissionsPtr permissions = request.GetPermissions();
    if (!permissions.IsNull())
        read += std::string(" rights ") + (permissions->CanRead() ? "R" : "-") +
                (permissions->CanWrite() ? "W" : "-") + (permissions->CanEveryoneRead() ? "r" : "-") +
                (permissions->CanEveryoneWrite() ? "w" : "-") +
                (permissions->CanChangePermission() ? "C" : "-");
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
    const KelmarNetCli::NetConnectionPtr& connection = KelmarNetCliFuzz::Connection();
    const Request::DocKey key(u"DOC     00000001");
    Holdwell::AutoObject<Request, Holdwell::RefObject> parsed(connection.Get(), key);
    Holdwell::AutoObject<Request, Holdwell::RefObject> direct(connection.Get(), key);
    parsed.SetRequestID(KelmarNetCliFuzz::SeedRequestID());
    direct.SetRequestID(KelmarNetCliFuzz::SeedRequestID());
    parsed.SetParserOnly(true);
    if (Read(direct, body, length, encoding) != Read(parsed, body, length, encoding))
        std::abort();
    return 0;
}
