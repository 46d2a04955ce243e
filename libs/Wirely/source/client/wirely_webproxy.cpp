/*
 * Provides a proxy object that holds one fixed URL and bypasses no host, so an HttpClient that
 * uses it sends its requests to that URL.
 */
#include "wirely_webproxy.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>

namespace Wirely_WebProxy_Impl {

using Url = Lexmoor::URLT<char>;

class WebProxy : public Holdwell::AggregatableUnknownImplBase, public Wirely::IWebProxy
{
public:
    explicit WebProxy(const Url& url) : AggregatableUnknownImplBase(nullptr), m_Url(url) {}

    Url GetURL() const override { return m_Url; }
    // The target is not looked at, so HttpClient::Exchange_ takes the proxy's way for local hosts
    // too.
    bool IsBypassed(Url /*target*/) const override { return false; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<Wirely::IWebProxy>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    // Set once and const, so the getter needs no lock.
    const Url m_Url;
};

} // namespace Wirely_WebProxy_Impl

namespace Wirely {

Holdwell::CoPtr<IWebProxy> CreateWebProxy(Textura::StringT<char16_t> host, int port)
{
    // Host and port are checked only in this overload; the one that takes a URL uses it as given.
    FAULTER_ASSERT(!host.IsEmpty(), "wirely_webproxy", __LINE__);
    FAULTER_ASSERT(port > 0, "wirely_webproxy", __LINE__);
    Lexmoor::URLT<char> url;
    url.SetProtocol("http");
    url.SetHost(Textura::StringT<char>(host));
    url.SetPort(port);
    return CreateWebProxy(url);
}

Holdwell::CoPtr<IWebProxy> CreateWebProxy(Lexmoor::URLT<char> url)
{
    return Holdwell::CoPtr<IWebProxy>(new Holdwell::UnknownImplT<Wirely_WebProxy_Impl::WebProxy>(url));
}

Holdwell::CoPtr<IWebProxy> CreateDefaultWebProxy()
{
    Faulter::ThrowException(u"Not implemented yet.");
}

} // namespace Wirely
