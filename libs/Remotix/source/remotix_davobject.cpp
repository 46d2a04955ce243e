#include "remotix_davobject.h"

#include "remotix_davcollection.h"
#include "remotix_davpropertycollection.h"
#include "remotix_davsession.h"
#include "remotix_factories.h"
#include "remotix_resources.h"
#include "remotix_urldecoder.h"

#include <Holdwell_Errors.h>
#include <Lexmoor_Url.h>
#include <Textura_Compare.h>

namespace Remotix {

namespace DavObjectImpl {

namespace {

constexpr const char* kFile = "source\\remotix_davobject";

constexpr const char16_t kPropfindNamespaces[] =
    u"xmlns:dav='DAV:' xmlns:S='svn:' xmlns:svn='http://subversion.tigris.org/xmlns/dav/'";
constexpr const char16_t kReportNamespaces[] =
    u"xmlns:dav='DAV:' xmlns:D='DAV:' xmlns:S='svn:' xmlns:svn='http://subversion.tigris.org/xmlns/dav/'";

int Compare(const String& a, const String& b)
{
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
}

constexpr std::int32_t kMultiStatus = 207;
constexpr std::int32_t kFirstErrorStatus = 300;

// The answer's document (an empty one for an answer that is not XML). A listing that
// was not read must not pass for an empty folder: an error status (300 and above)
// fails with the response's error description, and a multistatus answer that is no
// XML document (a body that does not parse, one the parser refused for an entity loop
// or an external entity, or one of another media type) fails with what the parser
// found. Another success status reads as the server's answer, whatever it holds.
bool AnswerOf(const Holdwell::CoPtr<IDAVRequest>& request, platform::xml::Document& answer,
              Faulter::ExceptionInfoPtr& info)
{
    const Holdwell::CoPtr<IDAVResponse> response(request);
    if (response->GetStatus() != kMultiStatus && response->GetStatus() >= kFirstErrorStatus) {
        info = Private::CreateExceptionInfo(response->GetErrorDescription());
        return false;
    }
    std::optional<platform::xml::Document> document = response->GetResponseXML();
    if (!document)
        Holdwell::ThrowError_NullData_("platform::xml::Document*");
    answer = *document;
    if (response->GetStatus() != kMultiStatus || answer.DocumentElement())
        return true;
    const platform::xml::DomParseError& error = answer.LastParseError();
    String message(u"Invalid response from WebDAV server.\r\n");
    if (error.code != 0) {
        const String reason(error.reason.c_str(), static_cast<int>(error.reason.size()));
        String where;
        if (error.line > 0)
            where.Format(u" (line %d, column %d)", error.line, error.column);
        message += u"The multistatus answer does not parse: " + reason + where + u".";
    } else {
        message += u"The multistatus answer is no XML document (Content-Type: " +
                   response->GetResponseHeader(u"Content-Type") + u").";
    }
    info = Private::CreateExceptionInfo(message);
    return false;
}

} // namespace

DAVObject::DAVObject(Holdwell::CoPtr<IUnknown> outer, Holdwell::CoPtrC<IDAVCredentials> credentials,
                     Holdwell::CoPtr<IDAVPropertyCollection> properties)
    : m_outer(outer.Get()), m_pCredentials(std::move(credentials)), m_pProperties(std::move(properties))
{
    REMOTIX_ASSERT(!m_pCredentials.IsNull(), "!m_pCredentials.IsEmpty()", kFile);
}

void Delete_DAVObject(const DAVObject* object)
{
    delete object;
}

bool DAVObject::PropFind(DAVDepthType depth, std::vector<platform::xml::Node>& nodes,
                         Faulter::ExceptionInfoPtr& info, StringPairIterator selection)
{
    const Holdwell::CoPtr<DAVSession> session = DAVSession::Create(m_pCredentials);
    const Holdwell::CoPtr<IDAVRequest> request = session->CreateRequest(u"PROPFIND");
    request->SetRequestHeader(u"Depth", DepthText(depth));
    if (session->UsesAuthorization())
        request->SetRequestHeader(u"Authorization", m_pCredentials->GetAuthorization());
    const DAVPropfindType kind = selection.AtEnd() ? propfindValues : propfindSelected;
    platform::xml::Document answer;
    if (!request->SendDocument(DAVSession::CreatePropfindXML(kind, selection), info) ||
        !AnswerOf(request, answer, info))
        return false;
    Private::SetSelectionNamespaces(answer, kPropfindNamespaces);
    nodes = Private::SelectAll(answer, u"dav:multistatus/dav:response");
    return true;
}

Holdwell::CoPtr<IDAVPropertyCollection> DAVObject::GetProperties(StringPairIterator selection)
{
    if (!m_pProperties.IsNull())
        return m_pProperties;
    std::vector<platform::xml::Node> nodes;
    Faulter::ExceptionInfoPtr info;
    if (PropFind(davDepth0, nodes, info, selection) && nodes.size() == 1)
        m_pProperties =
            DAVPropertyCollection::Create(Private::SelectSingle(nodes[0], u"dav:propstat/dav:prop"));
    return m_pProperties;
}

String DAVObject::GetPropertyValue(String name)
{
    if (m_pProperties.IsNull())
        return String();
    return m_pProperties->GetPropertyValue(name);
}

Holdwell::CoPtr<IDAVPropertyCollection> DAVObject::GetLogReport(StringPairIterator parameters)
{
    const Holdwell::CoPtr<DAVSession> session = DAVSession::Create(m_pCredentials);
    const Holdwell::CoPtr<IDAVRequest> request = session->CreateRequest(u"REPORT");
    if (session->UsesAuthorization())
        request->SetRequestHeader(u"Authorization", m_pCredentials->GetAuthorization());
    Faulter::ExceptionInfoPtr info;
    platform::xml::Document answer;
    if (!request->SendDocument(DAVSession::CreateLogReportXML(parameters), info) ||
        !AnswerOf(request, answer, info))
        return Holdwell::CoPtr<IDAVPropertyCollection>();
    Private::SetSelectionNamespaces(answer, kReportNamespaces);
    std::optional<platform::xml::Node> report = Private::SelectSingle(answer, u"S:log-report");
    if (!report)
        return Holdwell::CoPtr<IDAVPropertyCollection>();
    return DAVPropertyCollection::Create(std::move(report));
}

// The path's last name ("Root folder" for none), decoded; a root collection adds
// " on " and its host, and " (SSL)" over https.
String DAVObject::GetDisplayName()
{
    const Lexmoor::URLT<char16_t> url(GetURL());
    String suffix;
    Holdwell::CoPtr<IDAVCollection> collection;
    if (Holdwell::TryQueryInterface(collection, m_outer.GetUnknown()) >= 0 && !collection.IsNull() &&
        collection->IsRoot()) {
        suffix = String(u" on ") + url.GetHost();
        if (m_pCredentials->GetUseSSL())
            suffix += u" (SSL)";
    }
    String name = url.GetPath();
    if (!name.IsEmpty() && name[name.Length() - 1] == u'/')
        name = name.Left(name.Length() - 1);
    for (int i = name.Length() - 1; i >= 0; --i) {
        if (name[i] == u'/') {
            name = name.Right(name.Length() - i - 1);
            break;
        }
    }
    if (name.IsEmpty())
        name = u"Root folder";
    name += suffix;
    return Private::DecodeURL(name);
}

bool DAVObject::IsEqual(const Holdwell::CoPtr<IUnknown>& other) const
{
    Holdwell::CoPtr<IDAVObject> object;
    if (Holdwell::TryQueryInterface(object, other) < 0 || object.IsNull())
        return false;
    if (Compare(GetURL(), object->GetURL()) != 0)
        return false;
    return Compare(m_pCredentials->GetUserName(), object->GetCredentials()->GetUserName()) == 0;
}

int DAVObject::GetHashValue() const
{
    const String url = GetURL();
    const String user = m_pCredentials->GetUserName();
    return Textura::_HashValue(url.c_str(), url.Length(), user.c_str(), user.Length());
}

} // namespace DavObjectImpl

DAVElement::DAVElement(Holdwell::CoPtrC<IDAVCredentials> credentials,
                       Holdwell::CoPtr<IDAVPropertyCollection> properties)
    : m_pImpl(new DavObjectImpl::DAVObject(Holdwell::CoPtr<IUnknown>(GetUnknown_(), true),
                                           std::move(credentials), std::move(properties)))
{}

HRESULT DAVElement::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDAVObject>(iid, m_pImpl.Get(), object) ||
        Holdwell::AnswerInterface<vosk::IHash>(iid, m_pImpl.Get(), object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<DAVElement>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

namespace Private {

// The properties argument of the factories: empty, or a property collection.
Holdwell::CoPtr<IDAVPropertyCollection> PropertiesOf(const Holdwell::CoPtr<IUnknown>& properties)
{
    if (properties.IsNull())
        return Holdwell::CoPtr<IDAVPropertyCollection>();
    return Holdwell::CoPtr<IDAVPropertyCollection>(properties);
}

} // namespace Private

Holdwell::CoPtr<IDAVObject> CreateDAVElement(Holdwell::CoPtrC<IDAVCredentials> credentials,
                                             Holdwell::CoPtr<IUnknown> properties)
{
    Holdwell::CoPtr<IDAVPropertyCollection> collection = Private::PropertiesOf(properties);
    const Holdwell::CoPtr<IUnknown> element(
        new Holdwell::UnknownImplT<DAVElement>(std::move(credentials), std::move(collection)));
    return Holdwell::CoPtr<IDAVObject>(element);
}

} // namespace Remotix
