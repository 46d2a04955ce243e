/*
 * Runs a segment's script over a caller's list of tag IDs. Do finds the script through the block's
 * segment, loads it, binds the block, the document and the array by name, and calls the event's
 * function. Afterwards it swaps the array for a detached one, so the processor, which outlives the
 * call, keeps no way to the caller's list.
 */
#include <kelmarscript_blockscriptassocfactory.h>
#include <kelmarscript_documentscriptassocfactory.h>
#include <kelmarscript_tagidinitializer.h>

#include <Actwell_ScriptableObject.h>
#include <Faulter_Errors.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Segment.h>
#include <Textura_Resources.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>

#include <platform/messagebox.h>

namespace KelmarScript {

namespace {

constexpr const char* kFile = "source\\kelmarscript_tagidinitializer";
constexpr const char16_t* kEvent = u"OnInitializeTagID";

using String = Textura::StringT<char16_t>;
using StringArray = vosk::ArrayT<String>;

// Publishes the script object of the factory's object under `name`.
void Publish(Actwell::ScriptProcessor& processor, const char16_t* name, Actwell::ScriptAssocFactory& factory)
{
    // The local pointer keeps the object alive until SetScriptObject has returned.
    const Holdwell::CoPtr<IDispatch> object(processor.Get(factory, false)->GetDispatchObject());
    processor.SetScriptObject(name, object.Get());
}

// A string array over an array of its own, which lives as long as the object.
struct OwnArray
{
    StringArray array;
};
// OwnArray must stay the first base: bases are built in order and destroyed in reverse, so the
// array exists before IStringArray is given it and is still there while IStringArray is destroyed.
class OwnStringArray : private OwnArray, public Actwell::IStringArray
{
protected:
    OwnStringArray() : Actwell::IStringArray(OwnArray::array) {}
};

// Clears the processor's window-handle callback when the run ends, however it ends.
class WindowHandleCallbackClearer
{
public:
    explicit WindowHandleCallbackClearer(Actwell::ScriptProcessor& processor) : m_processor(processor) {}
    ~WindowHandleCallbackClearer() { m_processor.OnGetWindowHandle.Clear(); }
    WindowHandleCallbackClearer(const WindowHandleCallbackClearer&) = delete;
    WindowHandleCallbackClearer& operator=(const WindowHandleCallbackClearer&) = delete;

private:
    // A plain reference: the processor must outlive this object. In Do the counted pointer is
    // declared earlier and therefore released later.
    Actwell::ScriptProcessor& m_processor;
};

} // namespace

TagIDInitializer::TagIDInitializer(Holdwell::AutoPtr<KelmarDoc::Block> block) : m_pBlock(block)
{
    if (m_pBlock.IsNull())
        Faulter::ThrowAssertException("!m_pBlock.IsEmpty()", kFile, __LINE__);
}

Holdwell::AutoPtr<KelmarDoc::Session> TagIDInitializer::GetSession()
{
    const Holdwell::AutoPtr<KelmarDoc::PersistentDocument> document(m_pBlock->GetDocument());
    return document->GetSession();
}

Holdwell::AutoPtr<Actwell::ScriptProcessor> TagIDInitializer::GetScriptProcessor()
{
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    return session.IsNull() ? Holdwell::AutoPtr<Actwell::ScriptProcessor>() : session->GetScriptProcessor();
}

void TagIDInitializer::Do(StringArray& tagIDs)
{
    const Actwell::ScriptProcessorPtr processor = GetScriptProcessor();
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = m_pBlock->GetSegment();
    // Both are optional, and without either there is nothing to run.
    if (processor.IsNull() || segment.IsNull())
        return;
    const Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> scriptable = segment->GetScriptableObject();
    const Actwell::EventScriptCollectionPtrC pScriptCollection =
        scriptable->GetScriptCollection(String(), Actwell::sstCommonAndUser);
    // A missing collection is an assertion, while a collection without a script for the event is
    // an ordinary case that ends quietly below.
    if (pScriptCollection.IsNull())
        Faulter::ThrowAssertException("!pScriptCollection.IsEmpty()", kFile, __LINE__);
    String script;
    if (!pScriptCollection->FindScriptForEvent(kEvent, script))
        return;

    // Made only after the early returns, so a call that runs nothing leaves the callback alone.
    // From here on an exception clears it too.
    const WindowHandleCallbackClearer clearer(*processor);
    // This stands outside SafeExecute: an error raised while loading leaves Do as an exception and
    // shows no message box.
    processor->SetCode(pScriptCollection->GetCompleteScriptForEvent(kEvent), u"VBScript");
    BlockScriptAssocFactory blocks(m_pBlock, String());
    Publish(*processor, u"Block", blocks);
    DocumentScriptAssocFactory documents(m_pBlock->GetDocument(), String());
    Publish(*processor, u"Document", documents);
    // Works on the caller's array itself, so the script's changes need no copying back.
    const Holdwell::CoPtr<Actwell::IStringArray> array =
        Actwell::MakeDynamicObject<Actwell::IStringArray>(tagIDs);
    processor->SetScriptObject(u"tagIDArray", array.Get());

    Faulter::ExceptionInfoPtr error;
    processor->SafeExecute(scriptable->GetFunctionName(kEvent), error);
    // The loaded code may run again before new code replaces it: from now on its
    // "tagIDArray" is one of its own, never the caller's array, which may be gone by then.
    const Holdwell::CoPtr<Actwell::IStringArray> detached = Actwell::MakeDynamicObject<OwnStringArray>();
    processor->SetScriptObject(u"tagIDArray", detached.Get());
    // Shown only after the swap, since a modal box runs a message loop and loaded code could be
    // called again while it is open.
    if (!error.IsNull())
        platform::MessageBoxA(nullptr, Textura::GetMessage(error).c_str(), "Error",
                              platform::MB_ICONHAND | platform::MB_TASKMODAL);
}

} // namespace KelmarScript
