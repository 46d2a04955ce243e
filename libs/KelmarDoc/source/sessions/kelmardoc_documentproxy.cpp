/*
 * Holds the properties of one document or block as a table of named values. The document key and
 * block key are kept twice, in the table and as plain texts with a common hash; SetProperty brings
 * the copies into line, so key changes must go through it. Key reads, hashing and equality use the
 * texts, while text comparisons of properties convert the table's value on each call. Equality
 * looks at both key texts and at the property names, not at the other values. The table can also
 * be written as XML, one element for each property.
 */
#include "kelmardoc_proxyhelpers.h"

#include <kelmardoc_documentproxy.h>

#include <Holdwell_RefPtr.h>

#include <typeinfo>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

// The parts of a key text: the type (0–7) is left out of IsBlock's comparison.
constexpr int kNumberStart = 8;
// Number and suffix adjoin: characters 8 to 15, then 16 to 47.
constexpr int kNumberLength = 8;
constexpr int kSuffixStart = 16;
constexpr int kSuffixLength = 32;

constexpr std::uint32_t kCompareFlags = Textura::SORT_STRINGSORT;
// Only the partial comparison ignores case; the full one keeps it.
constexpr std::uint32_t kComparePartialFlags = Textura::SORT_STRINGSORT | Textura::NORM_IGNORECASE;

// The `length` characters from `start`, clamped to the text.
LightString Part(const String& text, int start, int length)
{
    if (start >= text.Length())
        return LightString();
    // A text of 20 characters asked for 32 from position 16 gives the 4 that are left; a text of
    // 16 or fewer has already given an empty part above.
    const int n = text.Length() - start < length ? text.Length() - start : length;
    return LightString(text.c_str() + start, n);
}

bool SameText(const LightString& a, const LightString& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

// SameText for a name against one of the reserved names, which the table's names
// mostly share their text with.
bool IsName(const String& name, const String& reserved)
{
    return name.Length() == reserved.Length() &&
           (name.c_str() == reserved.c_str() || SameText(name, reserved));
}

} // namespace

namespace Private {

String ProxyValueText(const ZEPT::VariantValue& value)
{
    String text;
    ZEPT::Convert(text, value);
    return text;
}

int CompareProxyText(const LightString& own, const LightString& text, Textura::LCID locale)
{
    return Textura::StrCompareEx(locale, kCompareFlags, own.c_str(), own.Length(), text.c_str(),
                                 text.Length());
}

int CompareProxyTextPartial(const LightString& own, const LightString& text, Textura::LCID locale)
{
    // Cuts the own text to the length of the searched one, which makes this a prefix test: own
    // "Invoice 7" against "inv" compares "Inv" with "inv" and gives equality. An own text shorter
    // than the searched one, such as "In", is compared whole and does not match.
    const int n = own.Length() < text.Length() ? own.Length() : text.Length();
    return Textura::StrCompareEx(locale, kComparePartialFlags, own.c_str(), n, text.c_str(), text.Length());
}

bool KeysNameABlock(const KelmarDef::BlockKey& blockKey, const KelmarDef::DocKey& docKey)
{
    // Without a block key the proxy stands for the document. A block key names a block as soon as
    // its number or its suffix differs: number 00000002 against 00000001 is enough.
    if (blockKey.IsEmpty())
        return false;
    // A block key with the document's number and suffix, whatever its type part,
    // stands for the root block, that is for the document.
    if (!SameText(Part(blockKey.GetText(), kNumberStart, kNumberLength),
                  Part(docKey.GetText(), kNumberStart, kNumberLength)))
        return true;
    return !SameText(Part(blockKey.GetText(), kSuffixStart, kSuffixLength),
                     Part(docKey.GetText(), kSuffixStart, kSuffixLength));
}

} // namespace Private

// SetProperty and EqualTo_ match the two key names exactly, case included. BLOCKCOUNT has no
// cached copy and is read from the table each time.
const String DocumentProxy::DOCKEY(u"DOCKEY");
const String DocumentProxy::BLOCKKEY(u"BLOCKKEY");
const String DocumentProxy::BLOCKCOUNT(u"BLOCKCOUNT");

namespace XMLConstants::DocumentProxies {

const Textura::LightStringT<char> XML_ELEM_A__PROXY("Proxy");
const Textura::LightStringT<char> XML_ELEM_A__PROXY_PROPERTY("Property");
const Textura::LightStringT<char> XML_ATTR_A__PROXY_PROPERTY_NAME("Name");
const Textura::LightStringT<char> XML_ATTR_A__PROXY_PROPERTY_VALUE("Value");
const Textura::LightStringT<char16_t> XML_ELEM_W__PROXY(u"Proxy");
const Textura::LightStringT<char16_t> XML_ELEM_W__PROXY_PROPERTY(u"Property");
const Textura::LightStringT<char16_t> XML_ATTR_W__PROXY_PROPERTY_NAME(u"Name");
const Textura::LightStringT<char16_t> XML_ATTR_W__PROXY_PROPERTY_VALUE(u"Value");

} // namespace XMLConstants::DocumentProxies

// ---- the object ------------------------------------------------------------------------------

DocumentProxy::DocumentProxy(const DocumentProxy& other) : Holdwell::UnknownImplBase(other), IDocumentProxy()
{
    *this = other;
}

DocumentProxy& DocumentProxy::operator=(const DocumentProxy& other)
{
    // Without this test the next step would empty the very table that is to be copied.
    if (this == &other)
        return *this;
    m_Properties.RemoveAll();
    for (auto it = other.m_Properties.m_Table.GetFirst(); !it.AtEnd(); it.Next())
        m_Properties.Set(it.cref_At().first, it.cref_At().second);
    // Both texts and the hash are copied as they are, which spares converting the key values
    // again. All three must go together, or EqualTo_ would reject equal proxies on a stale hash.
    m_strDocKey = other.m_strDocKey;
    m_strBlockKey = other.m_strBlockKey;
    m_nKeysHashValue = other.m_nKeysHashValue;
    return *this;
}

DocumentProxy::~DocumentProxy() = default;

Holdwell::CoPtr<DocumentProxy> DocumentProxy::Create()
{
    return Holdwell::CoPtr<DocumentProxy>(new Holdwell::UnknownImplT<DocumentProxy>());
}

Holdwell::CoPtr<IDocumentProxy> DocumentProxy::CreateClone() const
{
    return Holdwell::CoPtr<IDocumentProxy>(new Holdwell::UnknownImplT<DocumentProxy>(*this));
}

HRESULT DocumentProxy::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDocumentProxy>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- the table -------------------------------------------------------------------------------

void DocumentProxy::SetProperty(const String& name, const ZEPT::VariantValue& value)
{
    const bool docKey = SameText(name, DOCKEY);
    const bool blockKey = !docKey && SameText(name, BLOCKKEY);
    if (docKey || blockKey) {
        // Converted first, so that a failure leaves the proxy as it was.
        String text = Private::ProxyValueText(value);
        // The table is written before the cached text is swapped in, so if Set throws, the text
        // and hash still belong together.
        m_Properties.Set(name, value);
        (docKey ? m_strDocKey : m_strBlockKey).Swap(text);
        // The hash covers both texts, so a change of either key calls for a new one.
        m_nKeysHashValue = Textura::_HashValue(m_strDocKey.c_str(), m_strDocKey.Length(),
                                               m_strBlockKey.c_str(), m_strBlockKey.Length());
        return;
    }
    m_Properties.Set(name, value);
}

ZEPT::VariantValue DocumentProxy::GetProperty(const LightString& name) const
{
    return m_Properties.Get(name);
}

bool DocumentProxy::ContainsProperty(const LightString& name) const
{
    return m_Properties.Contains(name);
}

int DocumentProxy::GetPropertyCount() const
{
    return m_Properties.GetCount();
}

void DocumentProxy::Empty()
{
    m_Properties.RemoveAll();
    // The key getters and EqualTo_ take the keys from these copies, so they have to be cleared
    // along with the table.
    m_strDocKey.Empty();
    m_strBlockKey.Empty();
    m_nKeysHashValue = 0;
}

String DocumentProxy::PropertyText_(const LightString& name) const
{
    ZEPT::VariantValue value;
    // A missing property reads as an empty text, so a comparison cannot tell it from one that is
    // present but empty.
    if (!m_Properties.Lookup(name, value))
        return String();
    return Private::ProxyValueText(value);
}

// ---- keys ------------------------------------------------------------------------------------

void DocumentProxy::SetDocKey(const KelmarDef::DocKey& key)
{
    // Goes through SetProperty, as SetBlockKey does, so that table, text and hash change together.
    SetProperty(DOCKEY, ZEPT::VariantValue(key.GetText()));
}

void DocumentProxy::SetBlockKey(const KelmarDef::BlockKey& key)
{
    SetProperty(BLOCKKEY, ZEPT::VariantValue(key.GetText()));
}

KelmarDef::DocKey DocumentProxy::GetDocKey() const
{
    return KelmarDef::DocKey(m_strDocKey);
}

KelmarDef::BlockKey DocumentProxy::GetBlockKey() const
{
    // The key's own normalisation trims the text.
    return KelmarDef::BlockKey(m_strBlockKey);
}

int DocumentProxy::GetBlockCount() const
{
    int count = 0;
    ZEPT::Convert(count, GetProperty(BLOCKCOUNT));
    return count;
}

bool DocumentProxy::IsBlock() const
{
    return Private::KeysNameABlock(GetBlockKey(), GetDocKey());
}

int DocumentProxy::GetKeysHashValue() const
{
    return m_nKeysHashValue;
}

// ---- comparisons -----------------------------------------------------------------------------

int DocumentProxy::CompareProperty(const LightString& name, const LightString& text, LCID locale) const
{
    return Private::CompareProxyText(PropertyText_(name), text, locale);
}

int DocumentProxy::ComparePropertyPartial(const LightString& name, const LightString& text, LCID locale) const
{
    return Private::CompareProxyTextPartial(PropertyText_(name), text, locale);
}

int DocumentProxy::CompareDocKey(const KelmarDef::DocKey& key) const
{
    // A linguistic comparison in the user's locale, so a result of 0 is weaker than the exact
    // equality that EqualTo_ demands.
    return Private::CompareProxyText(m_strDocKey, key.GetText(), Textura::LOCALE_USER_DEFAULT);
}

bool DocumentProxy::IsPlain_(const IDocumentProxy& proxy)
{
    // The wrapper is what Create and CreateClone build, so it is the dynamic type of a plain
    // proxy; a class derived from DocumentProxy gives false.
    return typeid(proxy) == typeid(Holdwell::UnknownImplT<DocumentProxy>);
}

bool DocumentProxy::EqualProxies(const IDocumentProxy& a, const IDocumentProxy& b)
{
    // Only the exact class: a derived one may answer the virtual call its own way.
    if (IsPlain_(a))
        return static_cast<const DocumentProxy&>(a).EqualTo_(b);
    return a.EqualByKeysAndPropNames(Holdwell::CoPtrC<IDocumentProxy>(&b, true));
}

bool DocumentProxy::EqualByKeysAndPropNames(const Holdwell::CoPtrC<IDocumentProxy>& other) const
{
    return EqualTo_(*other);
}

bool DocumentProxy::EqualTo_(const IDocumentProxy& other) const
{
    // A plain proxy's hash and count are read in place; a derived class may answer
    // them its own way.
    const bool plain = IsPlain_(other);
    // Null when the other object is a different implementation of the interface; everything is
    // then asked through virtual calls. The static cast is valid only because the exact type was
    // checked.
    const auto* same =
        plain ? static_cast<const DocumentProxy*>(&other) : dynamic_cast<const DocumentProxy*>(&other);
    const int hash = plain ? same->m_nKeysHashValue : other.GetKeysHashValue();
    const int count = plain ? same->m_Properties.GetCount() : other.GetPropertyCount();
    // Exact, as GetKeysHashValue hashes: a linguistic equality would call texts of
    // different hashes equal (the collation ignores some characters), and hash
    // tables over these proxies would then lose entries. Equal texts hash alike, so
    // another hash settles it at once.
    if (hash != m_nKeysHashValue || count != m_Properties.GetCount())
        return false;
    if (same) {
        if (!SameText(m_strDocKey, same->m_strDocKey) || !SameText(m_strBlockKey, same->m_strBlockKey))
            return false;
    } else if (!SameText(m_strDocKey, Private::ProxyValueText(other.GetProperty(DOCKEY))) ||
               !SameText(m_strBlockKey, Private::ProxyValueText(other.GetProperty(BLOCKKEY)))) {
        return false;
    }
    // The other proxy holds a key's name when its key text, equal to this one's by now,
    // is not empty: that name needs no look-up in its table.
    const bool docKeyHeld = !m_strDocKey.IsEmpty();
    const bool blockKeyHeld = !m_strBlockKey.IsEmpty();
    // With equal counts one direction is enough: if each name here is found there, no extra name
    // can be left over. Names A and B against A and C have the same count and fail at B. Values
    // are not compared, so proxies with the same keys and names are equal even if their other
    // values differ.
    for (auto it = m_Properties.m_Table.GetFirst(); !it.AtEnd(); it.Next()) {
        const String& name = it.cref_At().first;
        // An empty key text proves nothing, since the name may be absent or hold an empty value;
        // such a name is looked up like the rest.
        if ((docKeyHeld && IsName(name, DOCKEY)) || (blockKeyHeld && IsName(name, BLOCKKEY)))
            continue;
        if (!(same ? same->m_Properties.Contains(name) : other.ContainsProperty(name)))
            return false;
    }
    return true;
}

// ---- the XML form ----------------------------------------------------------------------------

void DocumentProxy::WriteToXML(Markwell::XMLWriteStream& stream) const
{
    using namespace XMLConstants::DocumentProxies;
    stream.BeginWriteElement(XML_ELEM_W__PROXY);
    // Entries come in table order, and each value is converted to text, so its variant type is not
    // written.
    for (auto it = m_Properties.m_Table.GetFirst(); !it.AtEnd(); it.Next()) {
        stream.BeginWriteElement(XML_ELEM_W__PROXY_PROPERTY);
        stream.WriteAttribute(XML_ATTR_W__PROXY_PROPERTY_NAME, it.cref_At().first);
        stream.WriteAttribute(XML_ATTR_W__PROXY_PROPERTY_VALUE, Private::ProxyValueText(it.cref_At().second));
        stream.EndWriteElement(XML_ELEM_W__PROXY_PROPERTY);
    }
    stream.EndWriteElement(XML_ELEM_W__PROXY);
}

void DocumentProxy::WriteToXMLUTF8(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream) const
{
    Markwell::XMLWriteStream xml(stream, false);
    WriteToXML(xml);
}

void DocumentProxy::WriteToXMLUTF16(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream) const
{
    Markwell::XMLWriteStream xml(stream, false);
    WriteToXML(xml);
}

// ---- the factory -----------------------------------------------------------------------------

Holdwell::CoPtr<IDocumentProxy> DocumentProxyFactory::CreateDocumentProxy()
{
    return Holdwell::CoPtr<IDocumentProxy>(DocumentProxy::Create());
}

} // namespace KelmarDoc
