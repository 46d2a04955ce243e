#include "kelmarscript_handover.h"

#include <kelmarscript_documentscriptassoc.h>
#include <kelmarscript_documentscriptassocfactory.h>

#include <Faulter_Errors.h>
#include <kelmardoc_persistentdocument.h>

namespace KelmarScript {

namespace {
constexpr const char* kFile = "source\\kelmarscript_documentscriptassocfactory";
}

DocumentScriptAssocFactory::DocumentScriptAssocFactory(Holdwell::AutoPtr<KelmarDoc::Document> document,
                                                       const String& key)
    : ScriptAssocFactory(key), m_pDocument(document)
{
    if (m_pDocument.IsNull())
        Faulter::ThrowAssertException("!m_pDocument.IsEmpty()", kFile, __LINE__);
}

Actwell::ScriptAssocPtr DocumentScriptAssocFactory::CreateScriptAssoc(bool withAutomationObject)
{
    Holdwell::CoPtr<IDocumentImpl> impl;
    if (withAutomationObject)
        impl = Actwell::MakeDynamicObject<IDocumentImpl>(m_pDocument.Get());
    const Actwell::ScriptAssocPtr assoc(
        new Holdwell::AutoObject<DocumentScriptAssoc, Holdwell::RefObject>(GetKey(), m_pDocument, impl));
    // Only a persistent document can hold its association; the new one goes away
    // unseen when the document is of another kind.
    auto* document = m_pDocument.IsNull() ? nullptr : m_pDocument->AsPersistentDocument();
    if (!document)
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    // A probe made only to be compared stays the caller's.
    if (withAutomationObject)
        Private::HandToSource(*document, assoc);
    return assoc;
}

DocumentScriptAssocFactory::String DocumentScriptAssocFactory::GetDefaultKey() const
{
    if (m_pDocument.IsNull())
        Faulter::ThrowAssertException("!m_pDocument.IsEmpty()", kFile, __LINE__);
    return u"Document://" + m_pDocument->GetKey().GetText();
}

} // namespace KelmarScript
