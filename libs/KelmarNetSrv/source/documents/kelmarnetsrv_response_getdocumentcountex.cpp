#include "documents/kelmarnetsrv_clientchecks.h"
#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_getdocumentcountex.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentservice.h>

#include <Askwell_XMLConstants.h>
#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentCountEx {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_getdocumentcountex";

namespace RC = KelmarNet::RequestConstants;
namespace CC = KelmarNet::RequestConstants::GetDocumentCountEx;
namespace XC = Askwell::XMLConstants;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const Textura::LightStringT<char16_t>& requestType = RC::REQUEST_W_GET_DOCUMENT_COUNT_EX;
    if (m_pQuery.IsNull())
        Faulter::ThrowException(KelmarNet::ERROR_BAD_REQUEST.c_str(),
                                Textura::StringT<char>(RC::REQUEST_A_GET_DOCUMENT_COUNT_EX).SQuote());
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session->GetDocumentService();
    const NetClientTokenPtr token = GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    // What the client asks the server to run on its behalf, checked before anything
    // runs: the statement of an SQL query, the table it names, the right it counts by.
    Server& server = *GetServer();
    if (const auto* sql = dynamic_cast<const KelmarDoc::DocumentSQLQuery*>(m_pQuery.Get()))
        CheckClientSqlStatement(server, sql->GetRawCommandText(), requestType);
    CheckClientTableName(server, m_pQuery->GetTableName(), requestType);
    m_pQuery->SetAccessRight(
        CheckClientAccessRight(NetClientTokenPtrC(token), m_pQuery->GetAccessRight(), requestType));
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    m_nCount = service->GetDocumentCount(*m_pQuery);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(CC::XML_ELEM_W_GET_DOCUMENT_COUNT_EX);
    writer.WriteAttribute(CC::XML_ATTR_W_COUNT, m_nCount);
    writer.EndWriteElement(CC::XML_ELEM_W_GET_DOCUMENT_COUNT_EX);
}

RequestReaderImpl::RequestReaderImpl(XMLRequestReader* reader,
                                     Holdwell::AutoPtr<KelmarNetSrv::Response> response)
    : RequestReaderImplBase(reader, response)
{}

RequestReaderImpl::~RequestReaderImpl() = default;

void RequestReaderImpl::DoStartElement(const Markwell::XMLView& namespaceURI,
                                       const Markwell::XMLView& localName, const Markwell::XMLView& qName,
                                       Markwell::XMLAttributesPtr attributes)
{
    if (m_pQueryReaderImpl) {
        m_pQueryReaderImpl->StartElement(namespaceURI, localName, qName, attributes);
        return;
    }
    if (Private::IsName(qName, CC::XML_ELEM_W_GET_DOCUMENT_COUNT_EX)) {
        const int count = attributes ? attributes->Count() : 0;
        for (int i = 0; i < count; ++i) {
            Markwell::XMLView name;
            Markwell::XMLView value;
            attributes->Get(i, name, value);
            if (!Private::IsName(name, CC::XML_ATTR_W_USER_ID))
                Markwell::ErrUnrecognizedAttribute(CC::XML_ELEM_W_GET_DOCUMENT_COUNT_EX, name);
        }
        PushElement(qName);
        return;
    }
    if (!Private::IsName(qName, XC::XML_ELEM_W_QUERY))
        Markwell::ErrUnrecognizedElement(qName);
    PushElement(qName);
    if (m_pQueryReaderImpl)
        Faulter::ThrowAssertException("m_pQueryReaderImpl.IsEmpty()", kFile, __LINE__);
    m_pQueryReaderImpl = std::make_unique<KelmarDoc::XMLDocumentQueryReaderImpl>(GetRequestReader());
    m_pQueryReaderImpl->SetDefinitionSet(GetDefinitionSet());
    m_pQueryReaderImpl->OnGotQuery.Bind<RequestReaderImpl, &RequestReaderImpl::GotQuery_>(this);
    m_pQueryReaderImpl->StartElement(namespaceURI, localName, qName, attributes);
}

void RequestReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                     const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    if (m_pQueryReaderImpl) {
        if (m_pQueryReaderImpl->GetOpenedXMLElementsCount() > 0) {
            m_pQueryReaderImpl->EndElement(namespaceURI, localName, qName);
            const int status = m_pQueryReaderImpl->GetCompletionStatus();
            if (status != 1 && status != 2)
                return;
        }
        m_pQueryReaderImpl->Reset();
        m_pQueryReaderImpl.reset();
    }
    RequestReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

void RequestReaderImpl::DoCharacters(const Markwell::XMLView& text)
{
    if (m_pQueryReaderImpl)
        m_pQueryReaderImpl->DoCharacters(text);
}

void RequestReaderImpl::DoStartDocument()
{
    if (m_pQueryReaderImpl)
        m_pQueryReaderImpl->DoStartDocument();
}

void RequestReaderImpl::DoEndDocument()
{
    if (m_pQueryReaderImpl)
        m_pQueryReaderImpl->DoEndDocument();
}

void RequestReaderImpl::GotQuery_(KelmarDoc::XMLDocumentQueryReaderImpl*,
                                  const Holdwell::AutoPtr<KelmarDoc::DocumentQuery>& query)
{
    if (query.IsNull())
        Faulter::ThrowAssertException("!pQuery.IsEmpty()", kFile, __LINE__);
    static_cast<Response&>(*m_pResponse).SetQuery(query);
}

} // namespace GetDocumentCountEx
} // namespace Responses
} // namespace KelmarNetSrv
