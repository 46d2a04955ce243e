/*
 * Keeps what is known of a template as a set of named properties and derives its keys, block count
 * and comparisons from them on demand. Nearly all reads pass through PropertyText_, which turns a
 * stored value into text, so keys and IDs are compared as text and not by their native types. The
 * factory fills a new proxy from any property set, such as a row of a query, and the XML methods
 * write the set out again.
 */
#include "sessions/kelmardoc_proxyhelpers.h"

#include <kelmardoc_documentproxy.h>
#include <kelmardoc_templateproxy.h>

#include <vosk_XMLWriteStream.h>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

const LightString kID(u"ID");
const LightString kTitle(u"TITLE");
const LightString kDocKey(u"DOCKEY");
const LightString kBlockKey(u"BLOCKKEY");
const LightString kBlockCount(u"BLOCKCOUNT");

constexpr std::uint32_t kUTF8 = 65001;

} // namespace

TemplateProxy::TemplateProxy() : m_pProperties(ZEPT::CreateEditProperties()) {}

// The copy gets a property set of its own, filled from the other, so a later SetProperty on one
// proxy does not show in the other.
TemplateProxy::TemplateProxy(const TemplateProxy& other)
    : Holdwell::UnknownImplBase(other), ITemplateProxy(), m_pProperties(ZEPT::CreateEditProperties())
{
    ZEPT::CopyProperties(m_pProperties, ZEPT::IPropertiesPtrC(other.m_pProperties));
}

TemplateProxy& TemplateProxy::operator=(const TemplateProxy& other)
{
    // The set object of this proxy stays the same; only properties are copied into it, and the two
    // proxies still share no set.
    ZEPT::CopyProperties(m_pProperties, ZEPT::IPropertiesPtrC(other.m_pProperties));
    return *this;
}

TemplateProxy::~TemplateProxy() = default;

Holdwell::CoPtr<TemplateProxy> TemplateProxy::Create()
{
    return Holdwell::CoPtr<TemplateProxy>(new Holdwell::UnknownImplT<TemplateProxy>());
}

// TemplateQuery uses this list for queries of type tqtProxies. It names no "BLOB" column, so
// listing proxies does not ask for the templates' content.
String TemplateProxy::GetDefaultColumns()
{
    return String(u"ID, DOCDEF, DOCTITLE, USERID, CRDATE, CATALOGKEY");
}

Holdwell::CoPtr<ITemplateProxy> TemplateProxy::CreateClone() const
{
    // Goes through the copy constructor, so the clone can be changed without touching this proxy.
    return Holdwell::CoPtr<ITemplateProxy>(new Holdwell::UnknownImplT<TemplateProxy>(*this));
}

HRESULT TemplateProxy::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ITemplateProxy>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- the set ---------------------------------------------------------------------------------

ZEPT::VariantValue TemplateProxy::GetProperty(const LightString& name) const
{
    ZEPT::VariantValue value;
    // The result of the lookup is dropped, so a caller cannot tell from this method whether the
    // name was found.
    m_pProperties->GetProperty(name, value);
    return value;
}

void TemplateProxy::SetProperty(const String& name, const ZEPT::VariantValue& value)
{
    m_pProperties->SetProperty(name, value);
}

void TemplateProxy::Empty()
{
    m_pProperties->Empty();
}

String TemplateProxy::PropertyText_(const LightString& name) const
{
    ZEPT::VariantValue value;
    // A missing property reads as empty text, the same as a property whose text is empty.
    if (!m_pProperties->GetProperty(name, value))
        return String();
    return Private::ProxyValueText(value);
}

// ---- keys ------------------------------------------------------------------------------------

KelmarDef::DocKey TemplateProxy::GetDocKey() const
{
    return KelmarDef::DocKey(PropertyText_(kDocKey));
}

KelmarDef::BlockKey TemplateProxy::GetBlockKey() const
{
    String text = PropertyText_(kBlockKey);
    // Blanks around the stored text are removed before the key is built, so a value of blanks
    // alone gives the same key as an empty one.
    text.Trim(zunt::MatchValueT<char16_t>(u' '));
    return KelmarDef::BlockKey(text);
}

int TemplateProxy::GetBlockCount() const
{
    ZEPT::VariantValue value;
    // Without the property the count is 1. A stored value is converted as it stands, so a stored 0
    // is returned as 0.
    if (!m_pProperties->GetProperty(kBlockCount, value))
        return 1;
    int count = 0;
    ZEPT::Convert(count, value);
    return count;
}

bool TemplateProxy::IsBlock() const
{
    // Takes both keys, because the block key alone does not decide the answer.
    return Private::KeysNameABlock(GetBlockKey(), GetDocKey());
}

// ---- comparisons -----------------------------------------------------------------------------

int TemplateProxy::CompareProperty(const LightString& name, const LightString& text, LCID locale) const
{
    // A property that is not set takes part as empty text; it raises no error.
    return Private::CompareProxyText(PropertyText_(name), text, locale);
}

int TemplateProxy::ComparePropertyPartial(const LightString& name, const LightString& text, LCID locale) const
{
    return Private::CompareProxyTextPartial(PropertyText_(name), text, locale);
}

int TemplateProxy::CompareDocKey(const KelmarDef::DocKey& key) const
{
    // Compares the key's text under the user's locale, so the order is that of strings, not of
    // numbers.
    return CompareProperty(kDocKey, key.GetText(), Textura::LOCALE_USER_DEFAULT);
}

int TemplateProxy::CompareID(const Vexbind::COMID& id) const
{
    // The stored text is compared with the form GetString gives, not with a parsed ID.
    return CompareProperty(kID, id.GetString(), Textura::LOCALE_USER_DEFAULT);
}

int TemplateProxy::CompateTitle(const String& title) const
{
    return CompareProperty(kTitle, title, Textura::LOCALE_USER_DEFAULT);
}

// ---- the XML form ----------------------------------------------------------------------------

void TemplateProxy::WriteToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream) const
{
    using namespace XMLConstants::DocumentProxies;
    stream->OpenElement(XML_ELEM_W__PROXY);
    // Each property becomes one child element with a name and a value attribute, in the order of
    // the set: a proxy holding ID and TITLE gives a root with two children. An empty set still
    // writes the root element.
    for (ZEPT::Iterator_Pair_Prop it = m_pProperties->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ZEPT::Pair_Prop pair = it.c_At();
        stream->OpenElement(XML_ELEM_W__PROXY_PROPERTY);
        stream->WriteAttribute(XML_ATTR_W__PROXY_PROPERTY_NAME, pair.first);
        // Uses the same conversion to text as PropertyText_, so the XML shows the values that the
        // comparisons work on.
        stream->WriteAttribute(XML_ATTR_W__PROXY_PROPERTY_VALUE, Private::ProxyValueText(pair.second));
        stream->CloseElement();
    }
    stream->CloseElement();
}

void TemplateProxy::WriteToXMLUTF8(Streams::TextWriteStreamT<char>& stream) const
{
    // The narrow stream needs its code page named; the UTF-16 overload passes none. Both share
    // WriteToXML for the elements themselves.
    WriteToXML(
        vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(&stream, true), kUTF8));
}

void TemplateProxy::WriteToXMLUTF16(Streams::TextWriteStreamT<char16_t>& stream) const
{
    WriteToXML(
        vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(&stream, true)));
}

// ---- the factory -----------------------------------------------------------------------------

Holdwell::CoPtr<ITemplateProxy> TemplateProxyFactory::CreateTemplateProxy()
{
    return Holdwell::CoPtr<ITemplateProxy>(TemplateProxy::Create());
}

Holdwell::CoPtr<ITemplateProxy>
TemplateProxyFactory::CreateTemplateProxy(Holdwell::CoPtrC<ZEPT::IProperties> properties)
{
    const Holdwell::CoPtr<ITemplateProxy> proxy = CreateTemplateProxy();
    // A null set gives an empty proxy, not a null pointer.
    if (properties.IsNull())
        return proxy;
    for (ZEPT::Iterator_Pair_Prop it = properties->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ZEPT::Pair_Prop pair = it.c_At();
        // The properties are set one by one in the proxy's own set, so the proxy does not hold on
        // to the source set.
        proxy->SetProperty(pair.first, pair.second);
    }
    return proxy;
}

} // namespace KelmarDoc
