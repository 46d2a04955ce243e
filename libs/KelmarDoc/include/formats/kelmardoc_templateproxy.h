// Template proxies: a template seen as the column values of its row, for lists that
// do not need the content. Every column of the row is a property under its name
// (names ignore case, iteration follows the row's order); the names the proxy reads
// itself are "ID", "TITLE", "DOCKEY", "BLOCKKEY" and "BLOCKCOUNT". The default
// columns of a proxy selection are "ID, DOCDEF, DOCTITLE, USERID, CRDATE, CATALOGKEY".
//
// A template proxy and a document proxy share one XML form (kelmardoc_documentproxy.h):
//
//   <Proxy>
//     <Property Name="..." Value="..."/>     one per property, in the set's order
//   </Proxy>
//
// Proxies take no locks; one that several threads read must not change meanwhile.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_Keys.h>
#include <Streams_Interfaces.h>
#include <Textura_Compare.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <ZEPT_Properties.h>
#include <vosk_XMLWriteStream.h>

#include <platform/com.h>

namespace KelmarDoc {

struct ITemplateProxy : public IUnknown
{
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using LCID = Textura::LCID;

    // CompareProperty on "DOCKEY", "ID" and "TITLE" under the user's locale.
    virtual int CompareDocKey(const KelmarDef::DocKey& key) const = 0;
    virtual int CompareID(const Vexbind::COMID& id) const = 0;
    // The property's text (empty when absent) against `text`: -1, 0 or 1 in the
    // locale's string sort, as a document proxy compares.
    virtual int CompareProperty(const LightString& name, const LightString& text, LCID locale) const = 0;
    // Ignoring case, on at most as many characters of the property's text as `text`
    // has: 0 when the property's text begins with `text`.
    virtual int ComparePropertyPartial(const LightString& name, const LightString& text,
                                       LCID locale) const = 0;
    virtual int CompateTitle(const String& title) const = 0;
    // Copies of the pairs; the values are shared.
    virtual Holdwell::CoPtr<ITemplateProxy> CreateClone() const = 0;
    virtual void Empty() = 0;
    // "BLOCKCOUNT" as int; 1 when it is absent.
    virtual int GetBlockCount() const = 0;
    // The text of "BLOCKKEY", spaces trimmed at both ends, as a key.
    virtual KelmarDef::BlockKey GetBlockKey() const = 0;
    // The text of "DOCKEY" as it stands, as a key.
    virtual KelmarDef::DocKey GetDocKey() const = 0;
    // The stored value, or an empty one.
    virtual ZEPT::VariantValue GetProperty(const LightString& name) const = 0;
    // Whether the proxy stands for a block other than the document's root block.
    virtual bool IsBlock() const = 0;
    virtual void SetProperty(const String& name, const ZEPT::VariantValue& value) = 0;
    // Through an XML write stream in UTF-8, respectively over the wide stream.
    virtual void WriteToXMLUTF8(Streams::TextWriteStreamT<char>& stream) const = 0;
    virtual void WriteToXMLUTF16(Streams::TextWriteStreamT<char16_t>& stream) const = 0;
    // At the stream's position; the stream's errors pass through.
    virtual void WriteToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream) const = 0;

protected:
    ~ITemplateProxy() = default;
};

using TemplateProxyPtr = Holdwell::CoPtr<ITemplateProxy>;
using TemplateProxyPtrC = Holdwell::CoPtrC<ITemplateProxy>;

// Made through Holdwell::UnknownImplT (see Create); answers ITemplateProxy.
class TemplateProxy : public Holdwell::UnknownImplBase, public ITemplateProxy
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    TemplateProxy();
    // A set of its own with the other proxy's pairs.
    TemplateProxy(const TemplateProxy& other);
    TemplateProxy& operator=(const TemplateProxy& other);
    ~TemplateProxy() override;

    // A new empty proxy.
    static Holdwell::CoPtr<TemplateProxy> Create();
    static String GetDefaultColumns();

    int CompareDocKey(const KelmarDef::DocKey& key) const override;
    int CompareID(const Vexbind::COMID& id) const override;
    int CompareProperty(const LightString& name, const LightString& text, LCID locale) const override;
    int ComparePropertyPartial(const LightString& name, const LightString& text, LCID locale) const override;
    int CompateTitle(const String& title) const override;
    Holdwell::CoPtr<ITemplateProxy> CreateClone() const override;
    void Empty() override;
    int GetBlockCount() const override;
    KelmarDef::BlockKey GetBlockKey() const override;
    KelmarDef::DocKey GetDocKey() const override;
    ZEPT::VariantValue GetProperty(const LightString& name) const override;
    bool IsBlock() const override;
    void SetProperty(const String& name, const ZEPT::VariantValue& value) override;
    void WriteToXMLUTF8(Streams::TextWriteStreamT<char>& stream) const override;
    void WriteToXMLUTF16(Streams::TextWriteStreamT<char16_t>& stream) const override;
    void WriteToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // The property's value as text; empty when it is absent.
    String PropertyText_(const LightString& name) const;

    Holdwell::CoPtr<ZEPT::IEditProperties> m_pProperties;
};

// Back ends that select template proxies make one per row through the factory; a
// caller supplies another proxy class by deriving.
class TemplateProxyFactory
{
public:
    virtual ~TemplateProxyFactory() = default;
    // A new empty TemplateProxy.
    virtual Holdwell::CoPtr<ITemplateProxy> CreateTemplateProxy();
    // A new proxy with every pair of the set, set one by one; an empty pointer gives
    // an empty proxy.
    virtual Holdwell::CoPtr<ITemplateProxy>
    CreateTemplateProxy(Holdwell::CoPtrC<ZEPT::IProperties> properties);
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::ITemplateProxy, 0x46CB86F3, 0x724A, 0x4746, 0x89, 0x19, 0x21, 0xFE, 0x9C,
                     0x4A, 0xAC, 0x90);
