// Document templates: stored documents that serve as the pattern of new ones. A
// template lives apart from the store's documents (in the SQL store a row of
// "TEMPLATES", identified by a GUID, not by a document key) and is read into memory as
// a TemplateDocument: a title, the GUID and a persistent document holding the content.
// That document never enters the session's document pool; CreateDocument makes the
// independent copy from which a new document starts.
//
// The XML form, written by WriteToXML (no reader of it exists):
//
//   <Template Title="..." ID="<the GUID's text>" DocDefID="<the definition's ID>">
//     <kx:Document .../>            the content, as the XML document writer writes it
//   </Template>
#pragma once

#include <kelmardoc_persistentdocument.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_XMLWriteStream.h>

#include <platform/com.h>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDoc {

namespace XMLConstants::TemplateDocument {
inline constexpr char XML_ELEM_A_TEMPLATES[] = "Templates";
inline constexpr char16_t XML_ELEM_W_TEMPLATES[] = u"Templates";
inline constexpr char XML_ELEM_A_TEMPLATE[] = "Template";
inline constexpr char16_t XML_ELEM_W_TEMPLATE[] = u"Template";
inline constexpr char XML_ELEM_A_TEMPLATE_PROXIES[] = "TemplateProxies";
inline constexpr char16_t XML_ELEM_W_TEMPLATE_PROXIES[] = u"TemplateProxies";
inline constexpr char XML_ATTR_A_TITLE[] = "Title";
inline constexpr char16_t XML_ATTR_W_TITLE[] = u"Title";
inline constexpr char XML_ATTR_A_ID[] = "ID";
inline constexpr char16_t XML_ATTR_W_ID[] = u"ID";
inline constexpr char XML_ATTR_A_DOCUMENT_DEF_ID[] = "DocDefID";
inline constexpr char16_t XML_ATTR_W_DOCUMENT_DEF_ID[] = u"DocDefID";
} // namespace XMLConstants::TemplateDocument

// Made through Holdwell::UnknownImplT (see Create); answers its own interface id.
// The accessors that read the content fail "!m_pDocument.IsEmpty()" while the
// template has no document.
class TemplateDocument : public Holdwell::UnknownImplBase
{
public:
    using String = Textura::StringT<char16_t>;

    // Keeps the document, which may be empty.
    explicit TemplateDocument(PersistentDocumentPtr document);
    // A new empty document of the environment's session (its document service's
    // CreateDocument).
    explicit TemplateDocument(vosk::IServiceEnvironment* environment);
    ~TemplateDocument() override;

    static Holdwell::CoPtr<TemplateDocument> Create(PersistentDocumentPtr document);
    static Holdwell::CoPtr<TemplateDocument> Create(vosk::IServiceEnvironment* environment);

    // How a template becomes a document: a copy of the content with new keys, which
    // then behaves as any new document of the session.
    PersistentDocumentPtr CreateDocument() const;

    Chronel::DateTime GetChangeDate() const;
    Chronel::DateTime GetCreationDate() const;
    KelmarUser::UserID GetCreatorID() const;
    KelmarUser::UserID GetOwnerID() const;
    Document::DocumentDefPtrC GetDocumentDef() const;
    // The empty text when the document has no definition.
    String GetDocumentDefID() const;

    PersistentDocumentPtr GetSourceDocument() { return m_pDocument; }
    PersistentDocumentPtrC GetSourceDocument() const { return m_pDocument; }
    // Fails "!pDocument.IsEmpty()" for an empty pointer.
    void SetSourceDocument(PersistentDocumentPtr document);

    Vexbind::COMID GetID() const { return m_ID; }
    void SetID(const Vexbind::COMID& id) { m_ID = id; }
    String GetTitle() const { return m_Title; }
    void SetTitle(const String& title) { m_Title = title; }
    bool IsEmpty() const { return m_pDocument.IsNull(); }

    // The "Template" element at the stream's position.
    virtual void WriteToXML(Markwell::XMLWriteStream& stream) const;
    // Always raises "Not implemented yet: TemplateDocument::WriteToXML".
    virtual void WriteToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream) const;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    const PersistentDocument& Document_(int line) const;

    PersistentDocumentPtr m_pDocument;
    String m_Title;
    Vexbind::COMID m_ID;
};

using TemplateDocumentPtr = Holdwell::CoPtr<TemplateDocument>;

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::TemplateDocument, 0xDA95BFF3, 0x0157, 0x4F11, 0x8A, 0x45, 0x19, 0xFA, 0x06,
                     0x4E, 0x64, 0x89);
