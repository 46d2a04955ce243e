// Document proxies: one stored document, or one block of it, seen as a small table of
// named values without loading it. A back end fills a proxy from one selected row:
// every column under its name, with the type the producer gave it. Three names are
// reserved:
//
//   | name         | holds                          | written by    |
//   |--------------|--------------------------------|---------------|
//   | "DOCKEY"     | the text of the document key   | SetDocKey     |
//   | "BLOCKKEY"   | the text of the block key      | SetBlockKey   |
//   | "BLOCKCOUNT" | the number of the document's blocks | the producer (SetProperty) |
//
// Names match exactly (case-sensitively); the table iterates in its bucket order, not
// in the order of insertion. Lists of documents, anchors in paged selections and the
// labels of referenced documents work on proxies. The XML form, written by WriteToXML
// and read back by the document-query reader:
//
//   <Proxy>
//     <Property Name="DOCKEY" Value="..."/>     one per property, the value as text
//   </Proxy>                                    (its type is not written)
//
// Producers hand proxies to a DocumentProxyInserter in the order of the document
// inserters (kelmardoc_documentinserter.h), without BytesLoaded and preliminary
// progress. Proxies and their inserters take no locks; a proxy that several threads
// read must not change meanwhile.
#pragma once

#include <kelmardoc_documentinsertinfo.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_Keys.h>
#include <Streams_Interfaces.h>
#include <Textura_Compare.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_Value.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <vosk_HashMaps.h>

#include <platform/com.h>

namespace KelmarDoc {

struct IDocumentProxy : public IUnknown
{
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using LCID = Textura::LCID;

    // CompareProperty on "DOCKEY" with the key's text, under the user's locale.
    virtual int CompareDocKey(const KelmarDef::DocKey& key) const = 0;
    // The property's text (empty when absent) against `text`: -1, 0 or 1 in the
    // locale's string sort; an empty text is less than any other.
    virtual int CompareProperty(const LightString& name, const LightString& text, LCID locale) const = 0;
    // As CompareProperty, ignoring case, on at most as many characters of the
    // property's text as `text` has: 0 when the property's text begins with `text`.
    virtual int ComparePropertyPartial(const LightString& name, const LightString& text,
                                       LCID locale) const = 0;
    virtual bool ContainsProperty(const LightString& name) const = 0;
    // Every name with its value; the values are shared, not copied.
    virtual Holdwell::CoPtr<IDocumentProxy> CreateClone() const = 0;
    // Removes every property.
    virtual void Empty() = 0;
    // The same key texts (exactly) and the same property names; other values are
    // not compared.
    virtual bool EqualByKeysAndPropNames(const Holdwell::CoPtrC<IDocumentProxy>& other) const = 0;
    // "BLOCKCOUNT" as int: an absent value raises the null-conversion error, one
    // without an int conversion the conversion error.
    virtual int GetBlockCount() const = 0;
    // The keys never fail: an absent one is the empty key.
    virtual KelmarDef::BlockKey GetBlockKey() const = 0;
    virtual KelmarDef::DocKey GetDocKey() const = 0;
    // (rotl32(hash(DOCKEY), 5) XOR hash(BLOCKKEY)) with bit 31 cleared, over the
    // texts' string hashes: never negative, equal for proxies equal by keys.
    virtual int GetKeysHashValue() const = 0;
    // The stored value, or an empty one.
    virtual ZEPT::VariantValue GetProperty(const LightString& name) const = 0;
    virtual int GetPropertyCount() const = 0;
    // Whether the proxy stands for a block other than the document's root block.
    virtual bool IsBlock() const = 0;
    virtual void SetDocKey(const KelmarDef::DocKey& key) = 0;
    virtual void SetBlockKey(const KelmarDef::BlockKey& key) = 0;
    // Replaces the value of a present name, else adds the pair. A key's value
    // without a text form raises the conversion error and changes nothing.
    virtual void SetProperty(const String& name, const ZEPT::VariantValue& value) = 0;
    virtual void WriteToXMLUTF8(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream) const = 0;
    virtual void
    WriteToXMLUTF16(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream) const = 0;
    // At the stream's position; the stream's errors pass through.
    virtual void WriteToXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~IDocumentProxy() = default;
};

using DocumentProxyPtr = Holdwell::CoPtr<IDocumentProxy>;
using DocumentProxyPtrC = Holdwell::CoPtrC<IDocumentProxy>;

// Created through Holdwell::UnknownImplT (see Create); answers IDocumentProxy only.
class DocumentProxy : public Holdwell::UnknownImplBase, public IDocumentProxy
{
public:
    using Properties = vosk::HashMapT<String, ZEPT::VariantValue, vosk::HashTableTraits_Default<char16_t>>;

    // One IUnknown for the object, whichever pointer holds it.
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    static const String DOCKEY;
    static const String BLOCKKEY;
    static const String BLOCKCOUNT;

    DocumentProxy() = default;
    // Copies every name with its value, sharing the values.
    DocumentProxy(const DocumentProxy& other);
    DocumentProxy& operator=(const DocumentProxy& other);
    ~DocumentProxy() override;

    // A new empty proxy.
    static Holdwell::CoPtr<DocumentProxy> Create();
    // a.EqualByKeysAndPropNames(b) without a counted pointer to either; a plain
    // DocumentProxy is compared without a virtual call, any other proxy (a class
    // derived by a caller among them) through its own EqualByKeysAndPropNames.
    static bool EqualProxies(const IDocumentProxy& a, const IDocumentProxy& b);

    int CompareDocKey(const KelmarDef::DocKey& key) const override;
    int CompareProperty(const LightString& name, const LightString& text, LCID locale) const override;
    int ComparePropertyPartial(const LightString& name, const LightString& text, LCID locale) const override;
    bool ContainsProperty(const LightString& name) const override;
    Holdwell::CoPtr<IDocumentProxy> CreateClone() const override;
    void Empty() override;
    bool EqualByKeysAndPropNames(const Holdwell::CoPtrC<IDocumentProxy>& other) const override;
    int GetBlockCount() const override;
    KelmarDef::BlockKey GetBlockKey() const override;
    KelmarDef::DocKey GetDocKey() const override;
    int GetKeysHashValue() const override;
    ZEPT::VariantValue GetProperty(const LightString& name) const override;
    int GetPropertyCount() const override;
    bool IsBlock() const override;
    void SetDocKey(const KelmarDef::DocKey& key) override;
    void SetBlockKey(const KelmarDef::BlockKey& key) override;
    void SetProperty(const String& name, const ZEPT::VariantValue& value) override;
    void WriteToXMLUTF8(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream) const override;
    void WriteToXMLUTF16(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream) const override;
    void WriteToXML(Markwell::XMLWriteStream& stream) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // The property's value as text; empty when it is absent or empty.
    String PropertyText_(const LightString& name) const;
    // EqualByKeysAndPropNames on a reference.
    bool EqualTo_(const IDocumentProxy& other) const;
    // Whether the proxy is an object made by Create (of exactly this class, not a
    // derived one): a test of its type without a cast that searches.
    static bool IsPlain_(const IDocumentProxy& proxy);

    Properties m_Properties;
    // The texts of the two keys and their hash, kept by every change of the table:
    // lookups in hash tables of proxies read them without searching the table.
    String m_strDocKey;
    String m_strBlockKey;
    int m_nKeysHashValue = 0;
};

// Back ends that select proxies create one per selected row through the factory
// their caller gives them; a caller supplies another proxy class by deriving.
class DocumentProxyFactory
{
public:
    virtual ~DocumentProxyFactory() = default;
    // A new empty DocumentProxy.
    virtual Holdwell::CoPtr<IDocumentProxy> CreateDocumentProxy();
};

// Hash tables and caches of proxies (the display-label cache, the index engine):
// equal by keys and property names, hashed by the keys.
struct DocumentProxy_HashTraits
{
    // For CoPtr and CoPtrC alike, so that no look-up converts a pointer.
    template <class P>
    static int HashValue(const P& proxy)
    {
        return proxy->GetKeysHashValue();
    }
    template <class P, class Q>
    static bool Equal(const P& a, const Q& b)
    {
        return DocumentProxy::EqualProxies(*a, *b);
    }
};

namespace XMLConstants::DocumentProxies {

extern const Textura::LightStringT<char> XML_ELEM_A__PROXY;
extern const Textura::LightStringT<char> XML_ELEM_A__PROXY_PROPERTY;
extern const Textura::LightStringT<char> XML_ATTR_A__PROXY_PROPERTY_NAME;
extern const Textura::LightStringT<char> XML_ATTR_A__PROXY_PROPERTY_VALUE;
extern const Textura::LightStringT<char16_t> XML_ELEM_W__PROXY;
extern const Textura::LightStringT<char16_t> XML_ELEM_W__PROXY_PROPERTY;
extern const Textura::LightStringT<char16_t> XML_ATTR_W__PROXY_PROPERTY_NAME;
extern const Textura::LightStringT<char16_t> XML_ATTR_W__PROXY_PROPERTY_VALUE;

} // namespace XMLConstants::DocumentProxies

// The receiver of the proxies of a selection: a plain object on its owner's stack or
// in its owner, without a count of references.
class DocumentProxyInserter
{
public:
    using String = Textura::StringT<char16_t>;
    using DocumentInfoPtr = Holdwell::CoPtr<IDocumentInsertInfo>;

    virtual ~DocumentProxyInserter() = default;

    virtual void Add(DocumentProxyPtr proxy, DocumentInfoPtr info) = 0;
    virtual void Alloc(int count) = 0;
    virtual void Reset() = 0;

    // Raises OnDocumentSkipped when assigned.
    void Skip(const String& reason) const;
    // False unless an OnQueryTerminateStatus handler sets the flag it is given.
    bool TerminateRequested() const;

    vosk::ClosureT<void(const DocumentProxyInserter*, const String&)> OnDocumentSkipped;
    vosk::ClosureT<void(const DocumentProxyInserter*, bool&)> OnQueryTerminateStatus;
};

// Into the caller's array at the next index, growing it when needed; Alloc sets the
// array's count, Reset starts the index at 0 again.
class DocumentProxyArrayInserter : public DocumentProxyInserter
{
public:
    using ProxyArray = vosk::ArrayT<DocumentProxyPtr>;

    explicit DocumentProxyArrayInserter(ProxyArray& target) : m_Target(target) {}

    void Add(DocumentProxyPtr proxy, DocumentInfoPtr info) override;
    void Alloc(int count) override;
    void Reset() override;

private:
    ProxyArray& m_Target;
    int m_nNextIndex = 0;
};

// Into the caller's pointer: the last proxy added wins. Unlike the single document
// inserter, Reset leaves the pointer as it is.
class SingleDocumentProxyInserter : public DocumentProxyInserter
{
public:
    explicit SingleDocumentProxyInserter(DocumentProxyPtr& target) : m_Target(target) {}

    void Add(DocumentProxyPtr proxy, DocumentInfoPtr info) override;
    void Alloc(int count) override;
    void Reset() override;

private:
    DocumentProxyPtr& m_Target;
};

// To a handler. Add keeps the proxy as the current one and asks OnAcceptDocumentProxy;
// an accepted proxy goes to OnWarning (for a warning) and OnAddDocumentProxy, a
// rejected one to Skip with the text of its document key. Nothing is counted.
class DelegatingDocumentProxyInserter : public DocumentProxyInserter
{
public:
    void Add(DocumentProxyPtr proxy, DocumentInfoPtr info) override;
    void Alloc(int count) override;
    // Empties the current proxy.
    void Reset() override;

    // The proxy of the latest Add.
    const DocumentProxyPtr& GetCurrentProxy() const { return m_pCurrentProxy; }

    vosk::ClosureT<void(DelegatingDocumentProxyInserter*, const DocumentProxyPtr&)> OnAddDocumentProxy;
    vosk::ClosureT<void(DelegatingDocumentProxyInserter*, const DocumentProxyPtrC&, bool&)>
        OnAcceptDocumentProxy;
    vosk::ClosureT<void(DelegatingDocumentProxyInserter*, const String&)> OnWarning;

private:
    DocumentProxyPtr m_pCurrentProxy;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IDocumentProxy, 0x497E2B19, 0x3B7C, 0x49A7, 0x80, 0xCC, 0x0D, 0xB1, 0x61,
                     0x49, 0x20, 0x3A);
