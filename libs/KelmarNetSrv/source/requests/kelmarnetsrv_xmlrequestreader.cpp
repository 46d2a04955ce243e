#include "requests/kelmarnetsrv_requestrows.h"

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_response_logoff.h>
#include <kelmarnetsrv_response_logon.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Textura_Resources.h>
#include <markwell_xmlhelpers.h>

#include <platform/chartype.h>

#include <kelmardoc_xmlrecording.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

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

// The id and the type of a "Request" start tag from its `count` attributes, which
// `attribute(i, name, value)` gives; the session id is passed over and any other
// attribute fails.
template <class Attribute>
void ReadEnvelopeAttributes(int count, Attribute&& attribute, Markwell::XMLView& id, Markwell::XMLView& type)
{
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attribute(i, name, value);
        if (Is(name, RC::XML_ATTR_W_REQUEST_ID))
            id = value;
        else if (Is(name, RC::XML_ATTR_W_REQUEST_TYPE))
            type = value;
        else if (!Is(name, RC::XML_ATTR_W_REQUEST_SESSION_ID))
            Markwell::ErrUnrecognizedAttribute(RC::XML_ELEM_W_REQUEST, name);
    }
}

// Whether the first start tag of the bytes names a save type, as the client writes it:
// only those requests are worth a record (a document to build), and the look costs
// nothing beside the parse. A request that is written otherwise is parsed.
bool NamesSaveType(const void* data, int size)
{
    const std::string_view text(static_cast<const char*>(data),
                                static_cast<std::size_t>(std::clamp(size, 0, 1024)));
    const std::size_t tagEnd = text.find('>');
    return tagEnd != std::string_view::npos &&
           text.substr(0, tagEnd).find(" Type=\"Save") != std::string_view::npos;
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

Holdwell::AutoPtr<Response> XMLRequestReader::GetResponse(const void* data, int size,
                                                          Markwell::XMLEncoding encoding)
{
    m_pResponse = nullptr;
    m_pFirstFailure = nullptr;
    m_pPreparedImpl = nullptr;
    if (ReadRecorded_(data, size, encoding)) {
        m_pImplSlot = nullptr;
        return m_pResponse;
    }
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

void XMLRequestReader::DoStartElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName,
                                      Markwell::XMLAttributesPtr attributes)
{
    if (const Holdwell::AutoPtr<RequestReaderImplBase> impl = m_pImplSlot) {
        impl->StartElement(namespaceURI, localName, qName, attributes);
        return;
    }
    if (!Is(qName, RC::XML_ELEM_W_REQUEST))
        Markwell::ErrInvalidRootElement(qName);
    if (m_bEnvelopeOpen)
        Markwell::ErrMustBeRootElement(RC::XML_ELEM_W_REQUEST);
    Markwell::XMLView id;
    Markwell::XMLView type;
    ReadEnvelopeAttributes(
        attributes ? attributes->Count() : 0,
        [&](int i, Markwell::XMLView& name, Markwell::XMLView& value) { attributes->Get(i, name, value); },
        id, type);
    if (m_pPreparedImpl)
        SetReaderImpl(std::exchange(m_pPreparedImpl, nullptr)); // set up by the record given up
    else
        DoBeginReadRequest(id, type);
    m_bEnvelopeOpen = true;
}

bool XMLRequestReader::ReadRecorded_(const void* data, int size, Markwell::XMLEncoding encoding)
{
    if (!m_bRecordedReading || !NamesSaveType(data, size))
        return false;
    KelmarDoc::Private::XMLRecording recording;
    if (!recording.Record(data, size, encoding) || recording.EventCount() < 2 || recording.IsEnd(0) ||
        recording.DeclaresNamespaces(0) || !Is(recording.Name(0), RC::XML_ELEM_W_REQUEST) ||
        recording.IsEnd(1))
        return false;
    const std::size_t bodyEnd = recording.EndOf(1);
    if (bodyEnd == recording.EventCount())
        return false;
    const KelmarDoc::Private::XMLAttributeList attributes = recording.Attributes(0);
    Markwell::XMLView id;
    Markwell::XMLView type;
    try {
        ReadEnvelopeAttributes(
            attributes.count,
            [&](int i, Markwell::XMLView& name, Markwell::XMLView& value) {
                name = attributes.items[i].name;
                value = attributes.items[i].value;
            },
            id, type);
    } catch (...) {
        return false; // the parse raises it at its place
    }
    try {
        DoBeginReadRequest(id, type);
    } catch (const Faulter::InformativeException& e) {
        // The failure of the set-up at the envelope's start, the first event of the
        // parse, raised as GetResponse raises it from there: the set-up runs once.
        Faulter::ThrowInformativeException(e.GetExceptionInfo());
    } catch (...) {
        m_pResponse = nullptr;
        m_pImplSlot = nullptr;
        return false;
    }
    const Holdwell::AutoPtr<RequestReaderImplBase> impl = m_pImplSlot;
    if (!impl || !m_pResponse || !impl->ReadRecorded(recording, 1, bodyEnd + 1)) {
        // The parse reads the request with what the set-up made.
        m_pPreparedImpl = impl;
        m_pImplSlot = nullptr;
        return false;
    }
    // Where the parse stops: at the body's end, the envelope still open.
    m_bEnvelopeOpen = true;
    return true;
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
    if (!m_bEnvelopeOpen)
        Markwell::ErrElementNotOpen(qName);
    if (!Is(RC::XML_ELEM_W_REQUEST, qName))
        Markwell::ErrElementNotClosed(RC::XML_ELEM_W_REQUEST);
    m_bEnvelopeOpen = false;
}

void XMLRequestReader::DoBeginReadRequest(const Textura::LightStringT<char16_t>& idText,
                                          const Textura::LightStringT<char16_t>& type)
{
    const Vexbind::COMID id(idText);
    const Textura::LightStringT<char16_t> logon = RC::REQUEST_W_LOGON;
    if (platform::CompareStringOrdinal(type.c_str(), type.Length(), logon.c_str(), logon.Length(), true) ==
        2) {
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
    HandleAbort();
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
