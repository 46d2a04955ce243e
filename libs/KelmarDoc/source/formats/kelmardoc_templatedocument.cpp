/*
 * Wraps a persistent document as a template with its own ID and title, answers questions about
 * dates, users and definition from that document, and writes the whole as XML. The document comes
 * from the caller or is newly created through the session's document service. The accessors reach
 * it through Document_, which raises an assertion while there is none.
 */
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmardoc_templatedocument.h>
#include <kelmardoc_xmldocwriter.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefPtr.h>
#include <markwell_xmlwritestream.h>

namespace KelmarDoc {

namespace {

constexpr char kFile[] = "kelmardoc_templatedocument";

// Needs an environment that provides ISession; the new document is whatever the document service
// creates by default.
PersistentDocumentPtr NewDocumentOf(vosk::IServiceEnvironment* environment)
{
    return environment->GetService<ISession>()->GetDocumentService()->CreateDocument();
}

} // namespace

// A null document is accepted here; the assertion comes only when a method first asks for the
// document.
TemplateDocument::TemplateDocument(PersistentDocumentPtr document) : m_pDocument(std::move(document)) {}

TemplateDocument::TemplateDocument(vosk::IServiceEnvironment* environment)
    : m_pDocument(NewDocumentOf(environment))
{}

TemplateDocument::~TemplateDocument() = default;

Holdwell::CoPtr<TemplateDocument> TemplateDocument::Create(PersistentDocumentPtr document)
{
    return Holdwell::CoPtr<TemplateDocument>(
        new Holdwell::UnknownImplT<TemplateDocument>(std::move(document)));
}

Holdwell::CoPtr<TemplateDocument> TemplateDocument::Create(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<TemplateDocument>(new Holdwell::UnknownImplT<TemplateDocument>(environment));
}

// An unknown interface clears the output pointer before returning E_NOINTERFACE, as the COM rules
// demand.
HRESULT TemplateDocument::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<TemplateDocument>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// The line is passed in by the caller, so the assertion names the accessor that needed the
// document and not this helper.
const PersistentDocument& TemplateDocument::Document_(int line) const
{
    if (m_pDocument.IsNull())
        Faulter::ThrowAssertException("!m_pDocument.IsEmpty()", kFile, line);
    return *m_pDocument;
}

// The caller receives a copy to work on, while the held document stays with the template.
PersistentDocumentPtr TemplateDocument::CreateDocument() const
{
    return Document_(__LINE__).CreateCopy_();
}

Chronel::DateTime TemplateDocument::GetChangeDate() const
{
    return Document_(__LINE__).GetChangeDate();
}

Chronel::DateTime TemplateDocument::GetCreationDate() const
{
    return Document_(__LINE__).GetCreationDate();
}

KelmarUser::UserID TemplateDocument::GetCreatorID() const
{
    return Document_(__LINE__).GetCreatorID();
}

KelmarUser::UserID TemplateDocument::GetOwnerID() const
{
    return Document_(__LINE__).GetOwnerID();
}

Document::DocumentDefPtrC TemplateDocument::GetDocumentDef() const
{
    return Document_(__LINE__).GetDocumentDef();
}

TemplateDocument::String TemplateDocument::GetDocumentDefID() const
{
    const PersistentDocument& document = Document_(__LINE__);
    // A document without a definition gives an empty ID; the document itself is asked for its ID
    // only when a definition is there.
    return document.GetDocumentDef().IsNull() ? String() : document.GetDocumentDefID();
}

void TemplateDocument::SetSourceDocument(PersistentDocumentPtr document)
{
    // Tested before the assignment, so a refused call leaves the earlier document in place.
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    m_pDocument = std::move(document);
}

void TemplateDocument::WriteToXML(Markwell::XMLWriteStream& stream) const
{
    using namespace XMLConstants::TemplateDocument;
    const PersistentDocument& document = Document_(__LINE__);
    // Held to the end of the method, so the definition ID in the attributes and the content below
    // are written under the same read lock.
    const Document::ReadLock lock(&document, kFile, __LINE__);
    stream.BeginWriteElement(XML_ELEM_W_TEMPLATE);
    // The attributes must come before the content: an XML start tag takes no more of them once a
    // child element has begun.
    stream.WriteAttribute(XML_ATTR_W_TITLE, m_Title);
    stream.WriteAttribute(XML_ATTR_W_ID, m_ID.GetString());
    stream.WriteAttribute(XML_ATTR_W_DOCUMENT_DEF_ID, GetDocumentDefID());
    // The content's "kx:" prefix is declared on its own element: the template element
    // around it declares nothing.
    const Holdwell::AutoPtr<XMLDocWriter> writer(new XMLDocWriter(IsThreadSafe()));
    writer->WriteContent(Holdwell::RefPtr<Markwell::XMLWriteStream>(&stream, true), document.Self(), true);
    stream.EndWriteElement(XML_ELEM_W_TEMPLATE);
}

void TemplateDocument::WriteToXML(Holdwell::CoPtr<vosk::IXMLWriteStream>) const
{
    Faulter::ThrowException("Not implemented yet: %s", "TemplateDocument::WriteToXML");
}

} // namespace KelmarDoc
