// DocumentScriptAssocFactory: made by a caller around one document for one lookup
// in a script processor. Its default key is "Document://" and the document key's
// text; only a persistent document can hold an association, and the one made with
// its automation object is handed to it.
#pragma once

#include <Actwell_EventScripts.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <kelmardoc_document.h>

namespace KelmarScript {

class DocumentScriptAssocFactory : public Actwell::ScriptAssocFactory, public Holdwell::RefObject
{
public:
    // An empty document is the assertion "!m_pDocument.IsEmpty()".
    DocumentScriptAssocFactory(Holdwell::AutoPtr<KelmarDoc::Document> document, const String& key);

    // A document that is no persistent document is the assertion
    // "!pDocument.IsEmpty()", raised before the association reaches anybody.
    Actwell::ScriptAssocPtr CreateScriptAssoc(bool withAutomationObject) override;
    String GetDefaultKey() const override;

private:
    Holdwell::AutoPtr<KelmarDoc::Document> m_pDocument;
};

} // namespace KelmarScript
