// What the fuzz targets of the client's answers share: the input as the body of an
// answer after its first byte, one bit of which picks UTF-16 over UTF-8; the one
// connection their requests are made on (never opened); the request id the seeds answer.
#pragma once

#include <kelmarnetcli_netconnection.h>

#include <Vexbind_COMID.h>
#include <markwell_xmlencoding.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace KelmarNetCliFuzz {

struct ResponseBody
{
    const char* body;
    int length;
    Markwell::XMLEncoding encoding;

    // Nothing for an empty input or one past 64 KiB.
    static std::optional<ResponseBody> Of(const std::uint8_t* data, std::size_t size, std::uint8_t utf16Bit)
    {
        if (size == 0 || size > 65536)
            return std::nullopt;
        return ResponseBody{reinterpret_cast<const char*>(data) + 1, static_cast<int>(size) - 1,
                            (data[0] & utf16Bit) ? Markwell::XMLUTF16 : Markwell::XMLUTF8};
    }
};

inline const KelmarNetCli::NetConnectionPtr& Connection()
{
    static const KelmarNetCli::NetConnectionPtr connection = KelmarNetCli::CreateNetConnection();
    return connection;
}

inline const Vexbind::COMID& SeedRequestID()
{
    static const Vexbind::COMID id(u"00000000-0000-0000-0000-000000000001");
    return id;
}

} // namespace KelmarNetCliFuzz
