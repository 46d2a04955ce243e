/*
 * Runs the script that a document's definition holds for an event and returns the script's result.
 * The code is loaded first, then "Document" and "Session" are bound, and only then is the event's
 * function called. An empty variant comes back when there is nothing to run and also after a
 * failure, so a caller cannot tell these cases apart by the result.
 */
#include <kelmarscript_documentevents.h>
#include <kelmarscript_documentscriptassocfactory.h>
#include <kelmarscript_sessionscriptassocfactory.h>

#include <Actwell_ScriptProcessor.h>
#include <Actwell_ScriptableObject.h>
#include <Faulter_Errors.h>
#include <Faulter_ExceptionInfo.h>
#include <KelmarDef_DocumentDef.h>

namespace KelmarScript {

namespace {
constexpr const char* kFile = "source\\kelmarscript_documentevents";
}

Vexbind::ComVariant ExecuteDocumentEventScript(KelmarDoc::Session& session,
                                               const KelmarDoc::PersistentDocumentPtr& document,
                                               const Textura::StringT<char16_t>& event)
{
    using String = Textura::StringT<char16_t>;
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    // A counted pointer of its own keeps the document alive through the run, even if the script's
    // actions make the caller's variable let go of it.
    const KelmarDoc::PersistentDocumentPtr held = document;
    const Holdwell::AutoPtr<Actwell::ScriptProcessor> processor = session.GetScriptProcessor();
    if (processor.IsNull())
        return Vexbind::ComVariant();
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = held->GetDocumentDef();
    if (documentDef.IsNull())
        return Vexbind::ComVariant();
    const Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> scriptable = documentDef->GetScriptableObject();
    if (scriptable.IsNull())
        return Vexbind::ComVariant();
    const Actwell::EventScriptCollectionPtrC collection =
        scriptable->GetScriptCollection(String(), Actwell::sstCommonAndUser);
    String script;
    // Only the answer of the search matters here: the text put in script is not used, since the
    // code loaded below is the complete script for the event.
    if (collection.IsNull() || !collection->FindScriptForEvent(event, script))
        return Vexbind::ComVariant();

    // Code that does not compile fails like a script that raises: shown, no result.
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [&] { processor->SetCode(collection->GetCompleteScriptForEvent(event), u"VBScript"); }, error);
    Vexbind::ComVariant result;
    // Skipped when loading failed. An exception raised while the two objects are bound goes to the
    // caller; only errors of loading and running end in the message box.
    if (error.IsNull()) {
        DocumentScriptAssocFactory documentFactory{Holdwell::AutoPtr<KelmarDoc::Document>(held), String()};
        processor->SetScriptObject(u"Document",
                                   processor->Get(documentFactory, false)->GetDispatchObject().Get());
        SessionScriptAssocFactory sessionFactory{session.Self(), documentDef->GetDefinitionSet(), String()};
        processor->SetScriptObject(u"Session",
                                   processor->Get(sessionFactory, false)->GetDispatchObject().Get());
        result = processor->SafeExecute(scriptable->GetFunctionName(event), error);
    }
    if (!error.IsNull()) {
        Faulter::ShowErrorMessageBox(error);
        return Vexbind::ComVariant();
    }
    return result;
}

} // namespace KelmarScript
