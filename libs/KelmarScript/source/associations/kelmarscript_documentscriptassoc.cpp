/*
 * Ties a document to its automation object and cuts both off from it when the association is
 * unregistered or destroyed.
 */
#include <kelmarscript_documentscriptassoc.h>

#include <kelmardoc_document.h>

namespace KelmarScript {

DocumentScriptAssoc::DocumentScriptAssoc(const String& key, Holdwell::AutoPtr<KelmarDoc::Document> document,
                                         Holdwell::CoPtr<IDocumentImpl> documentImpl)
    : ScriptAssocT(key, documentImpl, "m_pDocumentImpl.IsBound()",
                   "source\\kelmarscript_documentscriptassoc"),
      m_pDocument(document.Get())
{}

DocumentScriptAssoc::~DocumentScriptAssoc()
{
    ReleaseDocument_();
}

void DocumentScriptAssoc::UnregisterSelf()
{
    // The document calls this when it is unregistered or destroyed.
    ReleaseDocument_();
    ScriptAssocT::UnregisterSelf();
}

// Can run twice, from UnregisterSelf and later from the destructor, so it must tolerate a document
// already released. A probe has no automation object to tell.
void DocumentScriptAssoc::ReleaseDocument_()
{
    m_pDocument = nullptr;
    if (!m_pImpl.IsNull())
        m_pImpl->ReleaseDocument_();
}

} // namespace KelmarScript
