// DAVRequest: one HTTP request over the ServerXMLHTTP stand-in, and afterwards its
// response. Every send makes a new HTTP object, switched to direct connections,
// opened with the method, the URL and the user's name and password, and given every
// stored header again; only the send itself is guarded (a failure comes back as
// error information), failures while the object is prepared are raised.
#pragma once

#include "remotix_interfaces.h"

#include <Holdwell_ComObj.h>
#include <Textura_Compare.h>
#include <vosk_HashLists.h>
#include <vosk_Pairs.h>

#include <platform/xmlhttp.h>

namespace Remotix {

namespace Helpers {

// Request headers keyed by their names, matched exactly (with case).
struct HashTableTraits_HTTPHeaderItem
{
    using Item = vosk::PairT<String, String>;

    static int HashValue(const Item& item)
    {
        return Textura::_HashValue(item.first.c_str(), item.first.Length());
    }
    static bool Equal(const Item& a, const Item& b)
    {
        return Textura::StrCompare(a.first.c_str(), a.first.Length(), b.first.c_str(), b.first.Length()) == 0;
    }
};

} // namespace Helpers

class DAVRequest : public Holdwell::UnknownImplBase, public IDAVRequest, public IDAVResponse
{
public:
    using Headers = vosk::HashListT<vosk::PairT<String, String>, Helpers::HashTableTraits_HTTPHeaderItem>;

    DAVRequest(const String& type, Holdwell::CoPtrC<IDAVCredentials> pCred);

    static Holdwell::CoPtr<IDAVRequest> Create(const String& type, Holdwell::CoPtrC<IDAVCredentials> cred);

    void SetRequestHeader(const String& name, const String& value) override;
    bool GetAsync() const override { return m_bAsync; }
    bool Send(Vexbind::ComVariant body, Faulter::ExceptionInfoPtr& info) override;
    bool SendDocument(std::optional<Markwell::DOM::XMLDocument> body,
                      Faulter::ExceptionInfoPtr& info) override;
    void SetAsync(bool async) override { m_bAsync = async; }

    String GetErrorDescription() const override;
    std::optional<platform::xml::Document> GetResponseXML() const override;
    String GetResponseHeader(const String& name) const override;
    String GetResponseText() const override;
    Holdwell::CoPtr<IUnknown> GetResponseStream() const override;
    std::int32_t GetStatus() const override;
    String GetStatusText() const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    bool Send_(const Vexbind::ComVariant* body, const platform::xml::Document* document,
               Faulter::ExceptionInfoPtr& info);
    // The HTTP object of the last send; raises "Request was not sent." before one.
    platform::xmlhttp::IServerXMLHTTPRequest2* Sent_() const;

    // Released in the reverse order: the HTTP object, the headers, the credentials,
    // the method.
    String m_strType;
    Holdwell::CoPtrC<IDAVCredentials> m_pCredentials;
    bool m_bAsync = false;
    Headers m_Headers;
    Holdwell::CoPtr<platform::xmlhttp::IServerXMLHTTPRequest2> m_pRequest;
};

namespace Private {

// Checks an HRESULT of the HTTP object: a failure raises with its code and the text
// the object left in the thread's error information (else the code's own text).
HRESULT CheckHttp(HRESULT hr);

} // namespace Private

} // namespace Remotix
