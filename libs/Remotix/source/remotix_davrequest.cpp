#include "remotix_davrequest.h"

#include "remotix_davpropertycollection.h"
#include "remotix_resources.h"

#include <Faulter_Errors.h>
#include <vosk_ComErrors.h>
#include <vosk_ComString.h>
#include <zunt_Functor.h>

#include <platform/errorinfo.h>

namespace Remotix {

namespace {

constexpr const char* kFile = "source\\remotix_davrequest";

// What a send hands to the HTTP object: a document, or a VARIANT (VT_EMPTY: none).
struct SendBody
{
    const Vexbind::ComVariant* variant;
    const platform::xml::Document* document;
};

// VT_STREAM, which the variant layer does not name.
constexpr VARTYPE kVtStream = 66;

using HttpPtr = Holdwell::CoPtr<platform::xmlhttp::IServerXMLHTTPRequest2>;

void SendStep(const HttpPtr& pRequest, const SendBody& body)
{
    REMOTIX_ASSERT(!pRequest.IsNull(), "!pRequest.IsEmpty()", kFile);
    if (body.document) {
        Private::CheckHttp(pRequest->sendDocument(*body.document));
    } else if (!body.variant || body.variant->IsEmpty()) {
        Vexbind::ComVariant none;
        Private::CheckHttp(pRequest->send(none));
    } else {
        Private::CheckHttp(pRequest->send(*body.variant));
    }
}

String Taken(BSTR text)
{
    vosk::ComString owned;
    owned.Attach(text);
    return owned.ToStringW();
}

} // namespace

namespace Private {

HRESULT CheckHttp(HRESULT hr)
{
    if (SUCCEEDED(hr))
        return hr;
    IErrorInfo* error = nullptr;
    if (GetErrorInfo(0, &error) == S_OK && error) {
        BSTR description = nullptr;
        error->GetDescription(&description);
        error->Release();
        const String text = Taken(description);
        if (!text.IsEmpty())
            Faulter::ThrowExceptionWithCode_(hr, text.c_str(), text.Length());
    }
    return vosk::CheckComError(hr);
}

} // namespace Private

DAVRequest::DAVRequest(const String& type, Holdwell::CoPtrC<IDAVCredentials> pCred)
    : m_strType(type), m_pCredentials(std::move(pCred))
{
    REMOTIX_ASSERT(!m_strType.IsEmpty(), "!m_strType.IsEmpty()", kFile);
    REMOTIX_ASSERT(!m_pCredentials.IsNull(), "!pCred.IsEmpty()", kFile);
}

Holdwell::CoPtr<IDAVRequest> DAVRequest::Create(const String& type, Holdwell::CoPtrC<IDAVCredentials> cred)
{
    return Holdwell::CoPtr<IDAVRequest>(new Holdwell::UnknownImplT<DAVRequest>(type, std::move(cred)));
}

void DAVRequest::SetRequestHeader(const String& name, const String& value)
{
    // A name present keeps its value and moves to the end.
    m_Headers.AddTail(vosk::PairT<String, String>(name, value));
}

bool DAVRequest::Send(Vexbind::ComVariant body, Faulter::ExceptionInfoPtr& info)
{
    return Send_(&body, nullptr, info);
}

bool DAVRequest::SendDocument(std::optional<Markwell::DOM::XMLDocument> body, Faulter::ExceptionInfoPtr& info)
{
    REMOTIX_ASSERT(!m_pCredentials.IsNull(), "!m_pCredentials.IsEmpty()", kFile);
    if (!body)
        return Send_(nullptr, nullptr, info);
    const platform::xml::Document document = body->GetDocument();
    return Send_(nullptr, &document, info);
}

bool DAVRequest::Send_(const Vexbind::ComVariant* body, const platform::xml::Document* document,
                       Faulter::ExceptionInfoPtr& info)
{
    using namespace platform::xmlhttp;
    REMOTIX_ASSERT(!m_pCredentials.IsNull(), "!m_pCredentials.IsEmpty()", kFile);
    void* object = nullptr;
    Private::CheckHttp(
        CreateServerXMLHTTPRequest(CLSID_ServerXMLHTTP40, uuidT<IServerXMLHTTPRequest2>::uuid(), &object));
    HttpPtr request(static_cast<IServerXMLHTTPRequest2*>(object));
    {
        Vexbind::ComVariant server;
        Vexbind::ComVariant bypass;
        Private::CheckHttp(request->setProxy(SXH_PROXY_SET_DIRECT, server, bypass));
    }
    m_pRequest = request;

    const vosk::ComString method(m_strType);
    const vosk::ComString url(m_pCredentials->GetURL());
    const Vexbind::ComVariant async(m_bAsync);
    const Vexbind::ComVariant user(m_pCredentials->GetUserName());
    const Vexbind::ComVariant password(m_pCredentials->GetPassword());
    Private::CheckHttp(request->open(method, url, async, user, password));
    for (Headers::Iterator it = m_Headers.GetFirst(); it.IsValid(); ++it) {
        const vosk::ComString name(it.cref_At().first);
        const vosk::ComString value(it.cref_At().second);
        Private::CheckHttp(request->setRequestHeader(name, value));
    }

    using Traits = zunt::ParamTraitsT<HttpPtr, SendBody>;
    const SendBody sent{body, document};
    Traits::Holder holder{&m_pRequest, &sent};
    const zunt::FunctorT<void (*)(const HttpPtr&, const SendBody&), Traits> step(&SendStep);
    info = nullptr;
    Faulter::SafeExecute_(&step, &holder, info);
    return info.IsNull();
}

platform::xmlhttp::IServerXMLHTTPRequest2* DAVRequest::Sent_() const
{
    if (m_pRequest.IsNull())
        Faulter::ThrowException("Request was not sent.");
    return m_pRequest.Get();
}

std::int32_t DAVRequest::GetStatus() const
{
    LONG status = 0;
    Private::CheckHttp(Sent_()->get_status(&status));
    return static_cast<std::int32_t>(status);
}

String DAVRequest::GetStatusText() const
{
    BSTR text = nullptr;
    Private::CheckHttp(Sent_()->get_statusText(&text));
    return Taken(text);
}

String DAVRequest::GetResponseText() const
{
    BSTR text = nullptr;
    Private::CheckHttp(Sent_()->get_responseText(&text));
    return Taken(text);
}

String DAVRequest::GetResponseHeader(const String& name) const
{
    platform::xmlhttp::IServerXMLHTTPRequest2* request = Sent_();
    const String& strName = name;
    REMOTIX_ASSERT(!strName.IsEmpty(), "!strName.IsEmpty()", kFile);
    const vosk::ComString header(strName);
    BSTR value = nullptr;
    Private::CheckHttp(request->getResponseHeader(header, &value));
    return Taken(value);
}

std::optional<platform::xml::Document> DAVRequest::GetResponseXML() const
{
    // An answer that is no XML document gives an empty document (S_FALSE), in which
    // every selection finds nothing; its LastParseError() says why a body of an XML
    // media type did not parse.
    platform::xml::Document document;
    Private::CheckHttp(Sent_()->get_responseXML(&document));
    return document;
}

Holdwell::CoPtr<IUnknown> DAVRequest::GetResponseStream() const
{
    Vexbind::ComVariant stream;
    Private::CheckHttp(Sent_()->get_responseStream(&stream));
    if ((stream.vt == VT_UNKNOWN || stream.vt == kVtStream) && stream.punkVal)
        return Holdwell::CoPtr<IUnknown>(stream.punkVal, true);
    return Holdwell::CoPtr<IUnknown>();
}

String DAVRequest::GetErrorDescription() const
{
    Sent_();
    String description;
    description.Format(u"Response code: %u\r\nResponse status: %s", static_cast<unsigned>(GetStatus()),
                       GetStatusText());
    if (const std::optional<String> message = Private::StatusMessage(GetStatus())) {
        description += u"\r\n\r\n";
        description += *message;
    }
    return description;
}

HRESULT DAVRequest::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDAVRequest>(iid, this, object) ||
        Holdwell::AnswerInterface<IDAVResponse>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace Remotix
