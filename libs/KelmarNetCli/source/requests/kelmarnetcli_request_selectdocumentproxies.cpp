#include "kelmarnetcli_request_selectdocumentproxies.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "requests/kelmarnetcli_plainanswer.h"
#include "requests/kelmarnetcli_proxyelements.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <ZEPT_PropertyMap.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmloutput.h>
#include <markwell_xmlwritestream.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KelmarNetCli::Requests::SelectDocumentProxies {
namespace {

namespace RS = KelmarNet::ResponseConstants::SelectDocumentProxies;
namespace PX = KelmarDoc::XMLConstants::DocumentProxies;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_selectdocumentproxies";

using namespace PlainAnswer;

// One element of a proxy list in the server's own form, its values still the answer's
// bytes: a skipped key, or a proxy with its properties' names and values.
struct PlainEntry
{
    bool skipped = false;
    std::string_view key;
    // Where this proxy's properties start and end in the list's names and values.
    std::size_t from = 0, to = 0;
};

struct PlainProxies
{
    std::vector<PlainEntry> entries;
    std::vector<std::string_view> names, values;
};

// Takes `<Proxy>` with its `<Property Name="..." Value="..."/>` children and `</Proxy>`,
// or `<Proxy/>`, and the white space after it.
bool TakeProxy(std::string_view& rest, PlainProxies& list)
{
    PlainEntry entry;
    entry.from = entry.to = list.names.size();
    if (Take(rest, "<Proxy/>")) {
        SkipBlanks(rest);
        list.entries.push_back(entry);
        return true;
    }
    if (!Take(rest, "<Proxy>"))
        return false;
    SkipBlanks(rest);
    while (!Take(rest, "</Proxy>")) {
        std::string_view name, value;
        if (!Take(rest, "<Property ") || !TakeValue(rest, "Name", name) || !Take(rest, " ") ||
            !TakeValue(rest, "Value", value) || !Take(rest, "/>"))
            return false;
        SkipBlanks(rest);
        list.names.push_back(name);
        list.values.push_back(value);
    }
    SkipBlanks(rest);
    entry.to = list.names.size();
    list.entries.push_back(entry);
    return true;
}

// The proxy list when the answer is in UTF-8 exactly as the server writes it,
//
//   <Response RequestID="<this request's id>" Result="Success">
//     <Proxies>[<SkippedProxy DocKey="<key>"/>...]
//       [<Proxy><Property Name="<name>" Value="<value>"/>...</Proxy>...]</Proxies>
//   </Response>
//
// (or `<Proxies/>`, `<Proxy/>`), with white space only between the tags, every key
// not empty and every value printable ASCII that a value keeps as it stands: an
// answer that the parser reads as success with those very values. Nothing for any
// other.
std::optional<PlainProxies> ReadPlainProxies(const char* data, int length, Markwell::XMLEncoding encoding,
                                             const Vexbind::COMID& requestID)
{
    if (encoding != Markwell::XMLUTF8 || length <= 0)
        return std::nullopt;
    std::string_view rest(data, static_cast<std::size_t>(length));
    if (!TakeSuccessStart(rest, requestID))
        return std::nullopt;
    PlainProxies list;
    if (!Take(rest, "<Proxies/>")) {
        if (!Take(rest, "<Proxies>"))
            return std::nullopt;
        SkipBlanks(rest);
        while (!Take(rest, "</Proxies>")) {
            if (Take(rest, "<SkippedProxy ")) {
                PlainEntry entry;
                entry.skipped = true;
                if (!TakeValue(rest, "DocKey", entry.key) || entry.key.empty() || !Take(rest, "/>"))
                    return std::nullopt;
                SkipBlanks(rest);
                list.entries.push_back(entry);
            } else if (!TakeProxy(rest, list)) {
                return std::nullopt;
            }
        }
    }
    SkipBlanks(rest);
    if (!TakeSuccessEnd(rest))
        return std::nullopt;
    return list;
}

} // namespace

Request::Request(const NetConnection* pConnection, KelmarDoc::DocumentProxyInserter& inserter,
                 KelmarDoc::DocumentProxyFactory& factory, const QueryPtrC& pQuery)
    : ClientRequest(pConnection), m_Inserter(inserter), m_Factory(factory), m_pQuery(pQuery)
{
    if (pQuery.IsNull())
        Faulter::ThrowAssertException("!pQuery.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_SELECTDOCUMENTPROXIES);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    // A list in the server's own form is taken without the parser, with what the parse
    // gives: the reader's calls in the reader's order. Any other answer is parsed.
    if (!m_bParserOnly)
        if (const std::optional<PlainProxies> list =
                ReadPlainProxies(data, length, encoding, GetRequestID())) {
            std::u16string scratch;
            for (const PlainEntry& entry : list->entries) {
                if (entry.skipped) {
                    m_Inserter.Skip(Widened(entry.key, scratch));
                    continue;
                }
                const ProxyPtr proxy = m_Factory.CreateDocumentProxy();
                for (std::size_t at = entry.from; at < entry.to; ++at)
                    ProxyElements::SetStringProperty(proxy, Widened(list->names[at], scratch),
                                                     Widened(list->values[at], scratch));
                InsertProxy(proxy);
            }
            return true;
        }
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    m_bTerminated = false;
    const bool result = response.ReadResponse(readerPtr, data, length, encoding);
    // The parser ends quietly on an abort raised inside it (the envelope's reader ends
    // every body so): the inserter's stop leaves from here.
    if (m_bTerminated)
        Faulter::Abort();
    return result;
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    if (m_pQuery.IsNull())
        Faulter::ThrowAssertException("!m_pQuery.IsEmpty()", kSource, __LINE__);
    const ZEPT::PropertyMap none;
    m_pQuery->WriteToXML(stream, none);
}

void Request::InsertProxy(const ProxyPtr& proxy)
{
    if (m_Inserter.TerminateRequested()) {
        m_bTerminated = true;
        Faulter::Abort();
    }
    m_Inserter.Add(proxy, KelmarDoc::DocumentProxyInserter::DocumentInfoPtr());
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (SameName(qName, RS::XML_ELEM_W_PROXIES)) {
        Attributes::MustBeRoot(qName, m_ElementStack);
        m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
        SetSuccessStatus(true);
    } else if (SameName(qName, PX::XML_ELEM_W__PROXY)) {
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_PROXIES, m_ElementStack);
        m_ElementStack.Add(
            ProxyElements::ProxyToken(qName, GetRequest()->GetFactory().CreateDocumentProxy()));
    } else if (SameName(qName, RS::XML_ELEM_W_SKIPPED_PROXY)) {
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_PROXIES, m_ElementStack);
        Textura::StringT<char16_t> key;
        Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_DOCKEY, key)};
        Attributes::Read(qName, *attributes, slots);
        GetRequest()->GetInserter().Skip(key);
        m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
    } else if (SameName(qName, PX::XML_ELEM_W__PROXY_PROPERTY)) {
        ProxyElements::ReadProperty(qName, *attributes, m_ElementStack);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
}

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    if (m_ElementStack.IsEmpty())
        Markwell::ErrElementNotOpen(qName);
    const Markwell::XMLToken& top = m_ElementStack[m_ElementStack.Count() - 1];
    if (!(top == qName))
        Markwell::ErrElementNotClosed(top.GetName());
    if (SameName(qName, PX::XML_ELEM_W__PROXY))
        GetRequest()->InsertProxy(ProxyElements::ProxyOf(top));
    XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

} // namespace KelmarNetCli::Requests::SelectDocumentProxies
