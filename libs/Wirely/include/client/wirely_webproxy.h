// The description of an HTTP proxy: the HTTP client connects to the proxy's host and
// port and writes the target's absolute URL as the request URI.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Lexmoor_Url.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace Wirely {

// Immutable once made: any thread may read it.
struct IWebProxy : IUnknown
{
    // A copy of the proxy's URL.
    virtual Lexmoor::URLT<char> GetURL() const = 0;
    // Whether `target` is reached directly; this proxy takes every target.
    virtual bool IsBypassed(Lexmoor::URLT<char> target) const = 0;

protected:
    ~IWebProxy() = default;
};

// Protocol "http", `host` (narrowed) and `port`; an empty host or a port below 1 is an
// assertion failure.
Holdwell::CoPtr<IWebProxy> CreateWebProxy(Textura::StringT<char16_t> host, int port);
// A proxy holding a copy of `url`, unchecked.
Holdwell::CoPtr<IWebProxy> CreateWebProxy(Lexmoor::URLT<char> url);
// The system's proxy settings are not read: always raises "Not implemented yet.".
Holdwell::CoPtr<IWebProxy> CreateDefaultWebProxy();

} // namespace Wirely

PLATFORM_DEFINE_UUID(Wirely::IWebProxy, 0xC18BF7A0, 0xF907, 0x42E3, 0xA7, 0x97, 0x2D, 0x91, 0x81, 0xD7, 0x4B,
                     0x48);
