#include "requests/kelmarnetsrv_requestrows.h"

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_response_logoff.h>
#include <kelmarnetsrv_response_logon.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <markwell_xmlhelpers.h>
#include <Textura_Resources.h>

#include <platform/chartype.h>

#include <string_view>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_xmlrequestreader";

namespace RC = KelmarNet::RequestConstants;

std::u16string_view ViewOf(const Textura::LightStringT<char16_t>& text)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length()));
}

bool Is(const Textura::LightStringT<char16_t>& text, const Textura::LightStringT<char16_t>& name)
{
    return ViewOf(text) == ViewOf(name);
}

Textura::StringT<char> Narrow(const Textura::LightStringT<char16_t>& text)
{
    Textura::StringT<char> narrow;
    narrow.CopyCP(65001, text.c_str(), text.Length());
    return narrow;
}

template <XMLRequestReader::SaveDocumentType Kind>
void SaveSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginReadSaveDocumentRequest(id, token, Kind);
}

void KeepAliveSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginRead1<KeepAliveResponse>(id, token);
}

void LogoffSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginRead1<Responses::Logoff::Response>(id, token);
}

} // namespace

// ---- the rows of this folder --------------------------------------------------------------

void AddRequestRows_requests(RequestTable& table)
{
    using S = XMLRequestReader;
    table.Add(RC::REQUEST_W_SAVEDOCUMENT, &SaveSetUp<S::sdtSaveDocument>);
    table.Add(RC::REQUEST_W_SAVENEWDOCUMENT, &SaveSetUp<S::sdtSaveNewDocument>);
    table.Add(RC::REQUEST_W_SAVENEWPROPERTYDOCUMENT, &SaveSetUp<S::sdtSaveNewPropertyDocument>);
    table.Add(RC::REQUEST_W_SAVEPROPERTYDOCUMENT, &SaveSetUp<S::sdtSavePropertyDocument>);
    table.Add(RC::REQUEST_W_KEEPALIVE, &KeepAliveSetUp);
    table.Add(RC::REQUEST_W_LOGOFF, &LogoffSetUp);
}

// ---- RequestTable -------------------------------------------------------------------------

void RequestTable::Add(const Textura::LightStringT<char16_t>& name, SetUp setUp)
{
    if (!m_Rows.emplace(std::u16string(ViewOf(name)), setUp).second)
        Faulter::ThrowAssertException("the request type is new to the table", kFile, __LINE__);
}

RequestTable::SetUp RequestTable::Find(const Textura::LightStringT<char16_t>& name) const
{
    const auto found = m_Rows.find(std::u16string(ViewOf(name)));
    return found == m_Rows.end() ? nullptr : found->second;
}

// ---- XMLRequestReader ---------------------------------------------------------------------

XMLRequestReader::XMLRequestReader(Server* server) : m_pServer(server) {}

XMLRequestReader::~XMLRequestReader() = default;

Holdwell::AutoPtr<Response> XMLRequestReader::GetResponse(const void* data, int size, Markwell::XMLEncoding encoding)
{
    m_pResponse = nullptr;
    m_pFirstFailure = nullptr;
    bool read = false;
    try {
        read = ReadFromByteArray(data, size, encoding);
    } catch (const Faulter::InformativeException& e) {
        // A failure of an element event goes on as it was raised, with its code; the
        // parser's own errors carry its message alone.
        const InfoPtr first = m_pFirstFailure;
        m_pFirstFailure = nullptr;
        if (first)
            Faulter::ThrowInformativeException(first);
        const Textura::StringT<char> message = Textura::GetMessage(e.GetExceptionInfo());
        Faulter::ThrowException_(message.c_str(), message.Length());
    }
    m_pImplSlot = nullptr;
    return read ? m_pResponse : Holdwell::AutoPtr<Response>();
}

bool XMLRequestReader::HandleException(const InfoPtr& info)
{
    if (info && !info->IsAbortException() && !m_pFirstFailure)
        m_pFirstFailure = info;
    return Markwell::XMLReaderWrapper::HandleException(info);
}

void XMLRequestReader::SetReaderImpl(const Holdwell::AutoPtr<RequestReaderImplBase>& impl)
{
    m_pImplSlot = impl;
}

Holdwell::AutoPtr<RequestReaderImplBase> XMLRequestReader::GetReaderImpl_() const
{
    return m_pImplSlot;
}

void XMLRequestReader::DoStartDocument()
{
    if (const Holdwell::AutoPtr<RequestReaderImplBase> impl = m_pImplSlot)
        impl->DoStartDocument();
}

void XMLRequestReader::DoEndDocument()
{
    if (const Holdwell::AutoPtr<RequestReaderImplBase> impl = m_pImplSlot)
        impl->DoEndDocument();
}

void XMLRequestReader::DoCharacters(const Markwell::XMLView& text)
{
    if (const Holdwell::AutoPtr<RequestReaderImplBase> impl = m_pImplSlot)
        impl->DoCharacters(text);
}

void XMLRequestReader::DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                                      const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (const Holdwell::AutoPtr<RequestReaderImplBase> impl = m_pImplSlot) {
        impl->StartElement(namespaceURI, localName, qName, attributes);
        return;
    }
    if (!Is(qName, RC::XML_ELEM_W_REQUEST))
        Markwell::ErrInvalidRootElement(qName);
    if (!m_OpenElements.empty())
        Markwell::ErrMustBeRootElement(RC::XML_ELEM_W_REQUEST);
    Markwell::XMLView id;
    Markwell::XMLView type;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Is(name, RC::XML_ATTR_W_REQUEST_ID))
            id = value;
        else if (Is(name, RC::XML_ATTR_W_REQUEST_TYPE))
            type = value;
        else if (!Is(name, RC::XML_ATTR_W_REQUEST_SESSION_ID))
            Markwell::ErrUnrecognizedAttribute(RC::XML_ELEM_W_REQUEST, name);
    }
    DoBeginReadRequest(id, type);
    m_OpenElements.emplace_back(RC::XML_ELEM_W_REQUEST);
}

void XMLRequestReader::DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                                    const Markwell::XMLView& qName)
{
    if (const Holdwell::AutoPtr<RequestReaderImplBase> impl = m_pImplSlot) {
        impl->EndElement(namespaceURI, localName, qName);
        if (impl->GetCompletionStatus() != 0) {
            if (!m_pResponse)
                Faulter::ThrowAssertException("!m_pResponse.IsEmpty()", kFile, __LINE__);
            m_pImplSlot = nullptr;
            EndReadRequest();
        }
        return;
    }
    if (m_OpenElements.empty())
        Markwell::ErrElementNotOpen(qName);
    const Textura::StringT<char16_t>& top = m_OpenElements.back();
    if (!Is(top, qName))
        Markwell::ErrElementNotClosed(top);
    m_OpenElements.pop_back();
}

void XMLRequestReader::DoBeginReadRequest(const Textura::LightStringT<char16_t>& idText,
                                          const Textura::LightStringT<char16_t>& type)
{
    const Vexbind::COMID id(idText);
    const Textura::LightStringT<char16_t> logon = RC::REQUEST_W_LOGON;
    if (platform::CompareStringOrdinal(type.c_str(), type.Length(), logon.c_str(), logon.Length(), true) == 2) {
        // The logon needs no caller: a plain response and its body reader.
        Holdwell::AutoPtr<Responses::Logon::Response> response(new Responses::Logon::Response(m_pServer));
        response->SetID(id);
        m_pResponse = Holdwell::AutoPtr<Response>(response);
        SetReaderImpl(Holdwell::AutoPtr<RequestReaderImplBase>(
            new Responses::Logon::RequestReaderImpl(this, m_pResponse)));
        return;
    }
    NetClientTokenPtr token;
    if (!FindCallerToken_(token))
        ErrUnauthorizedRequest(type);
    BeginReadRequest(token, id, type);
}

bool XMLRequestReader::FindCallerToken_(NetClientTokenPtr& token)
{
    // The events part bound the request's client to this thread.
    token = m_pServer->GetCurrentThreadClientToken();
    return !token.IsNull();
}

void XMLRequestReader::BeginReadRequest(NetClientTokenPtr token, const Vexbind::COMID& id,
                                        const Textura::LightStringT<char16_t>& type)
{
    const RequestTable::SetUp setUp = m_pServer ? m_pServer->GetRequestTable_().Find(type) : nullptr;
    if (!setUp)
        ErrUnrecognizedRequest(type);
    setUp(*this, token, id);
}

void XMLRequestReader::BeginReadSaveDocumentRequest(const Vexbind::COMID& id, const NetClientTokenPtr& token,
                                                    SaveDocumentType type)
{
    const bool isNew = type == sdtSaveNewDocument || type == sdtSaveNewPropertyDocument;
    const bool property = type == sdtSavePropertyDocument || type == sdtSaveNewPropertyDocument;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> pDef =
        property ? m_pServer->GetPropertyDefinitionSet() : m_pServer->GetDefinitionSet();
    if (!pDef)
        Faulter::ThrowAssertException("!pDef.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<Response> response = m_pServer->CreateSaveDocumentResponse(token, pDef, isNew);
    if (!response) {
        static const Textura::LightStringT<char16_t>* const kNames[] = {
            &RC::REQUEST_W_SAVEDOCUMENT, &RC::REQUEST_W_SAVENEWDOCUMENT, &RC::REQUEST_W_SAVEPROPERTYDOCUMENT,
            &RC::REQUEST_W_SAVENEWPROPERTYDOCUMENT};
        ErrUnrecognizedRequest(*kNames[type]);
    }
    response->SetID(id);
    m_pResponse = response;
    SetReaderImpl(m_pServer->CreateSaveDocumentReaderImpl(*this, response));
}

void XMLRequestReader::EndReadRequest()
{
    Faulter::Abort();
}

void XMLRequestReader::ErrUnauthorizedRequest(const Textura::LightStringT<char16_t>& type) const
{
    ThrowServerError(17, KelmarNet::ERROR_UNAUTHORIZED_REQUEST.c_str(), Narrow(type).SQuote());
}

void XMLRequestReader::ErrUnrecognizedRequest(const Textura::LightStringT<char16_t>& type) const
{
    ThrowServerError(20, KelmarNet::ERROR_UNRECOGNIZED_REQUEST.c_str(), Narrow(type).SQuote());
}

} // namespace KelmarNetSrv
