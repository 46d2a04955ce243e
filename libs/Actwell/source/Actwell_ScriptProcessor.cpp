#include "Actwell_ScriptProcessor.h"

#include <Faulter_Errors.h>
#include <zunt_Functor.h>

namespace Actwell {

namespace {

constexpr const char* kFile = "source\\actwell_scriptprocessor";

} // namespace

ScriptProcessorPtr NewScriptProcessor(bool persistent)
{
    return ScriptProcessorPtr(new Holdwell::AutoObject<ScriptProcessor, Holdwell::RefObject>(persistent));
}

ScriptProcessor::ScriptProcessor(bool persistent)
    : m_bPersistent(persistent), m_pCurrentControl(NewScriptControl())
{}

ScriptProcessor::~ScriptProcessor()
{
    m_Objects.RemoveAll();
    m_RunningControls.Empty();
    m_pCurrentControl = nullptr;
}

ScriptControl& ScriptProcessor::CurrentControl_()
{
    if (!m_pCurrentControl)
        m_pCurrentControl = NewScriptControl();
    return *m_pCurrentControl;
}

void ScriptProcessor::SetCode(const String& code, const String& language)
{
    ScriptControl& control = CurrentControl_();
    control.SetLanguage(language);
    control.SetCode(code);
}

void ScriptProcessor::SetScriptObject(const String& strName, IDispatch* pObject)
{
    FAULTER_ASSERT(!strName.IsEmpty(), kFile, 164);
    if (pObject == nullptr)
        Faulter::ThrowAssertException("pObject != NULL", kFile, 165);
    CurrentControl_().SetObject(strName, pObject, false);
}

ScriptAssocPtr ScriptProcessor::Get(ScriptAssocFactory& factory, bool findEqual)
{
    return Get(factory.GetKey(), factory, findEqual);
}

ScriptAssocPtr ScriptProcessor::Get(const String& key, ScriptAssocFactory& factory, bool findEqual)
{
    ScriptAssocPtr assoc;
    if (Find(key, assoc))
        return assoc;
    if (findEqual) {
        const ScriptAssocPtrC probe(factory.CreateScriptAssoc(false));
        for (vosk::HashMapIteratorT<String, ScriptAssocPtr, vosk::HashTableTraits_Default<char16_t>> it(
                 &m_Objects);
             !it.AtEnd(); it.Next()) {
            if (it.cref_At().second->IsEqual(probe))
                return it.cref_At().second;
        }
    }
    assoc = factory.CreateScriptAssoc(true);
    RegisterObject(key, assoc);
    return assoc;
}

bool ScriptProcessor::Find(const String& key, ScriptAssocPtr& assoc) const
{
    assoc = nullptr;
    return m_Objects.Lookup(key, assoc);
}

void ScriptProcessor::RegisterObject(const String& key, ScriptAssocPtr pAssoc)
{
    if (pAssoc.IsNull())
        Faulter::ThrowAssertException("!pAssoc.IsEmpty()", kFile, 144);
    m_Objects.Set(key, pAssoc);
    pAssoc->SetObjectStorage(Self_());
    pAssoc->SetScriptProcessor(Self_());
}

Vexbind::ComVariant ScriptProcessor::Execute(const String& name, const Vexbind::ComVariant* argument)
{
    CurrentControl_();
    m_RunningControls.Push(m_pCurrentControl);
    const ScriptControlPtr control = m_pCurrentControl;
    m_pCurrentControl = nullptr;
    Vexbind::ComVariant result;
    try {
        control->OnGetWindowHandle.Bind<ScriptProcessor, &ScriptProcessor::ScriptControl_GetWindowHandle>(
            this);
        result = control->Execute(argument, name);
        if (!m_bPersistent)
            control->Reset();
    } catch (...) {
        m_pCurrentControl = m_RunningControls.Pop();
        throw;
    }
    m_pCurrentControl = m_RunningControls.Pop();
    return result;
}

Vexbind::ComVariant ScriptProcessor::SafeExecute(const String& name, const Vexbind::ComVariant* argument,
                                                 Faulter::ExceptionInfoPtr& info)
{
    class Run final : public zunt::IFunctor
    {
    public:
        Run(ScriptProcessor* processor, const String& name, const Vexbind::ComVariant* argument,
            Vexbind::ComVariant& result)
            : m_processor(processor), m_name(name), m_argument(argument), m_result(result)
        {}
        void Invoke(void*) const override { m_processor->Execute_(m_name, m_argument, m_result); }

    private:
        ScriptProcessor* m_processor;
        const String& m_name;
        const Vexbind::ComVariant* m_argument;
        Vexbind::ComVariant& m_result;
    };
    Vexbind::ComVariant result;
    const Run run(this, name, argument, result);
    Faulter::SafeExecute_(&run, nullptr, info);
    if (!info.IsNull())
        return Vexbind::ComVariant();
    return result;
}

ScriptProcessorPtr ScriptProcessor::Self_()
{
    ScriptProcessorPtr self;
    self.Attach(this, true);
    return self;
}

void* ScriptProcessor::DoGetWindowHandle()
{
    void* handle = nullptr;
    OnGetWindowHandle(this, handle);
    return handle;
}

void ScriptProcessor::ScriptControl_GetWindowHandle(ScriptControl*, void*& handle)
{
    handle = nullptr;
    OnGetWindowHandle(this, handle);
}

} // namespace Actwell
