/*
 * Turns host names into IPv4 addresses, splits host strings and raises network errors.
 * ResolveAddress tries the dotted form first and only then calls the resolver held in an atomic
 * pointer, which SetHostResolver can swap while other threads resolve. Both ThrowNetError forms
 * end in one NetworkErrorInfo, the shorter one fetching the system's text for the code first.
 */
#include "wirely_nethelpers.h"

#include "wirely_netsocket.h"

#include <Faulter_Errors.h>

#include <arpa/inet.h>
#include <atomic>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Wirely {

namespace {

bool PlatformResolve(const char* name, std::uint32_t& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &answer) != 0 || !answer)
        return false;
    // The AF_INET hint makes this cast valid; only the first answer is used, and it is copied out
    // before the list is freed.
    address = reinterpret_cast<const sockaddr_in*>(answer->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(answer);
    return true;
}

std::atomic<HostResolver> g_resolver{&PlatformResolve};

} // namespace

HostResolver SetHostResolver(HostResolver resolver)
{
    // Null puts the platform resolver back, so the pointer is never null when called; the previous
    // resolver is returned for the caller to restore.
    return g_resolver.exchange(resolver ? resolver : &PlatformResolve);
}

std::uint32_t ResolveAddress(const char* name, bool raise)
{
    // No host (an address without one) names no machine.
    if (!name || !*name) {
        if (raise)
            Faulter::ThrowException("Cannot resolve address %s", Textura::StringT<char>().SQuote().c_str());
        return INADDR_NONE;
    }
    in_addr dotted{};
    if (::inet_pton(AF_INET, name, &dotted) == 1 && dotted.s_addr != INADDR_NONE)
        return dotted.s_addr;
    std::uint32_t address = 0;
    if (g_resolver.load()(name, address))
        return address;
    if (raise)
        Faulter::ThrowException("Cannot resolve address %s", Textura::StringT<char>(name).SQuote().c_str());
    return INADDR_NONE;
}

void SeparateHostAndPort(Textura::StringT<char> fullHostString, Textura::StringT<char>& host,
                         Textura::StringT<char>& port)
{
    // The first colon splits: "host:80" gives pos 4 and a port of 7 - 4 - 1 = 2 characters. The
    // input is taken by value, so `host` may be the caller's own source string.
    const char* chars = fullHostString.c_str();
    int pos = 0;
    while (pos < fullHostString.Length() && chars[pos] != ':')
        ++pos;
    // Without a colon, or with one in front as in ":80", the whole string becomes the host and the
    // port is empty.
    if (pos == fullHostString.Length() || pos == 0) {
        host = fullHostString;
        port.Empty();
        return;
    }
    FAULTER_ASSERT(pos < fullHostString.Length(), "wirely_nethelpers", __LINE__);
    host = fullHostString.Left(pos);
    port = Textura::StringT<char>(chars + pos + 1, fullHostString.Length() - pos - 1);
}

Textura::StringT<char> GetSysErrorMessage(int code)
{
    char buffer[10240];
    const int length = Faulter::GetSysMessage(buffer, sizeof buffer, static_cast<std::uint32_t>(code));
    return Textura::StringT<char>(buffer, length);
}

void ThrowNetError(int code)
{
    ThrowNetError(code, GetSysErrorMessage(code));
}

void ThrowNetError(int code, const Textura::StringT<char>& message)
{
    auto* info = new NetworkErrorInfo(code, message, Textura::StringT<char>());
    Faulter::ThrowInformativeException(
        Faulter::ExceptionInfoPtr(static_cast<Faulter::IExceptionInfo*>(info)));
}

} // namespace Wirely
