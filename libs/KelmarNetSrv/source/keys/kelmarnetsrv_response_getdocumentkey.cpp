#include "documents/kelmarnetsrv_clientchecks.h"
#include "documents/kelmarnetsrv_queryparams.h"
#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_getdocumentkey.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentservice.h>

#include <Askwell_XMLConstants.h>
#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentKey {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_getdocumentkey";

using String = Textura::StringT<char16_t>;
namespace RC = KelmarNet::RequestConstants;
namespace KC = KelmarNet::RequestConstants::GetDocumentKey;
namespace XC = Askwell::XMLConstants;

String Text(const Markwell::XMLView& view)
{
    return String(view.c_str(), view.Length());
}

} // namespace

ResponseBase::ResponseBase(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

ResponseBase::~ResponseBase() = default;

void ResponseBase::Execute_(bool greatest)
{
    if (m_DocumentDefID.IsEmpty())
        Faulter::ThrowAssertException("!m_DocumentDefID.IsEmpty()", kFile, __LINE__);
    // The condition is the client's SQL: refused unless the server takes SQL from
    // clients, and then only as a plain condition.
    if (m_pFilter)
        CheckClientSqlCondition(*GetServer(), m_pFilter->GetSQL(),
                                greatest ? RC::REQUEST_W_GET_DOCUMENT_MAX_KEY
                                         : RC::REQUEST_W_GET_DOCUMENT_MIN_KEY);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session->GetDocumentService();
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = GetDocumentDef(m_DocumentDefID);
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    m_DocKey = KelmarDef::DocKey();
    if (greatest)
        service->FindMaxDocKey(documentDef, m_pFilter, m_DocKey);
    else
        service->FindMinDocKey(documentDef, m_pFilter, m_DocKey);
}

void ResponseBase::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(KC::XML_ELEM_W_GET_DOCUMENT_KEY);
    writer.WriteAttribute(KC::XML_ATTR_W_DOCKEY, m_DocKey.GetText());
    writer.EndWriteElement(KC::XML_ELEM_W_GET_DOCUMENT_KEY);
}

void ResponseMax::Execute()
{
    Execute_(true);
}

void ResponseMin::Execute()
{
    Execute_(false);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    ResponseBase& response = static_cast<ResponseBase&>(*m_pResponse);
    const int count = attributes ? attributes->Count() : 0;
    Holdwell::CoPtr<Askwell::ParametrizedFilter> filter;
    if (Private::IsName(qName, KC::XML_ELEM_W_GET_DOCUMENT_KEY)) {
        Markwell::XMLView id;
        for (int i = 0; i < count; ++i) {
            Markwell::XMLView name;
            Markwell::XMLView value;
            attributes->Get(i, name, value);
            if (!Private::IsName(name, KC::XML_ATTR_W_DOCUMENT_DEF_ID))
                Markwell::ErrUnrecognizedAttribute(KC::XML_ELEM_W_GET_DOCUMENT_KEY, name);
            id = value;
        }
        if (id.IsEmpty())
            Markwell::ErrAttributeMissing(KC::XML_ELEM_W_GET_DOCUMENT_KEY, KC::XML_ATTR_W_DOCUMENT_DEF_ID);
        response.SetDocumentDefID(Text(id));
    } else if (Private::IsName(qName, XC::XML_ELEM_W_FILTER)) {
        Markwell::XMLView sql;
        for (int i = 0; i < count; ++i) {
            Markwell::XMLView name;
            Markwell::XMLView value;
            attributes->Get(i, name, value);
            if (!Private::IsName(name, XC::XML_ATTR_W_SQL))
                Markwell::ErrUnrecognizedAttribute(XC::XML_ELEM_W_FILTER, name);
            sql = value;
        }
        filter = Askwell::ParametrizedFilter::Create(Text(sql));
        response.SetFilter(Holdwell::CoPtrC<Askwell::IFilter>(filter));
    } else if (Private::IsName(qName, XC::XML_ELEM_W_PARAM)) {
        if (m_OpenElements.empty())
            Markwell::ErrInvalidRootElement(XC::XML_ELEM_W_PARAM);
        const Askwell::QueryParam param = ReadQueryParamElement(attributes);
        if (!m_OpenFilters.empty() && m_OpenFilters.back())
            m_OpenFilters.back()->AddParam(param);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_OpenFilters.push_back(filter);
    PushElement(qName);
}

void RequestReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                     const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    RequestReaderImplBase::DoEndElement(namespaceURI, localName, qName);
    m_OpenFilters.pop_back();
}

} // namespace GetDocumentKey
} // namespace Responses
} // namespace KelmarNetSrv
