// DocumentScriptAssoc: binds a document to its automation object under a key
// ("Document://" and the document key by default). The persistent document holds
// the association and the association only points back at the document; when the
// association is unregistered or destroyed it tells the automation object that the
// document may go.
#pragma once

#include "kelmarscript_idocumentimpl.h"
#include "kelmarscript_scriptassoct.h"

#include <Holdwell_AutoPtr.h>

namespace KelmarDoc {
class Document;
}

namespace KelmarScript {

class DocumentScriptAssoc : public ScriptAssocT<IDocumentImpl>
{
public:
    DocumentScriptAssoc(const String& key, Holdwell::AutoPtr<KelmarDoc::Document> document,
                        Holdwell::CoPtr<IDocumentImpl> documentImpl);
    ~DocumentScriptAssoc() override;

    String GetType() const override { return u"Document"; }
    bool IsComplete() const override { return m_pDocument && !m_pImpl.IsNull(); }
    void UnregisterSelf() override;

private:
    void ReleaseDocument_();

    KelmarDoc::Document* m_pDocument;
};

} // namespace KelmarScript
