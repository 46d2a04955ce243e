// ScriptProcessor: the script host of an application. It keeps the code to run,
// the named objects that code sees and the script associations by key, and runs
// one procedure on request.
//
// Code and objects go to the current control. An execution takes that control
// out of the slot while it runs (onto the stack of running controls), so a script
// that leads to another event script compiles and runs the nested one on a fresh
// control; when the execution ends its control is current again. A processor that
// is not persistent resets its control after every execution.
#pragma once

#include "Actwell_EventScripts.h"
#include "Actwell_ScriptControl.h"

#include <Faulter_ExceptionInfo.h>
#include <vosk_Closures.h>
#include <vosk_HashMaps.h>
#include <vosk_Stacks.h>

namespace Actwell {

class ScriptProcessor : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;

    explicit ScriptProcessor(bool persistent);
    virtual ~ScriptProcessor();
    ScriptProcessor(const ScriptProcessor&) = delete;
    ScriptProcessor& operator=(const ScriptProcessor&) = delete;

    // Supplies the site window of the controls (the caller's form).
    vosk::ClosureT<void(ScriptProcessor*, void*&)> OnGetWindowHandle;

    // Raises for code that does not compile.
    void SetCode(const String& code, const String& language);
    void SetScriptObject(const String& name, IDispatch* object);

    ScriptAssocPtr Get(ScriptAssocFactory& factory, bool findEqual);
    ScriptAssocPtr Get(const String& key, ScriptAssocFactory& factory, bool findEqual);
    bool Find(const String& key, ScriptAssocPtr& assoc) const;
    void RegisterObject(const String& key, ScriptAssocPtr assoc);
    void UnRegisterObject(const String& key) { m_Objects.Remove(key); }
    void EmptyScriptStorage() { m_Objects.RemoveAll(); }

    Vexbind::ComVariant Execute(const String& name) { return Execute(name, nullptr); }
    Vexbind::ComVariant Execute(const String& name, const Vexbind::ComVariant* argument);
    void Execute_(const String& name, const Vexbind::ComVariant* argument, Vexbind::ComVariant& result)
    {
        result = Execute(name, argument);
    }
    // VT_EMPTY and the error information when the run fails; the information is
    // left empty when it succeeds.
    Vexbind::ComVariant SafeExecute(const String& name, Faulter::ExceptionInfoPtr& info)
    {
        return SafeExecute(name, nullptr, info);
    }
    Vexbind::ComVariant SafeExecute(const String& name, const Vexbind::ComVariant* argument,
                                    Faulter::ExceptionInfoPtr& info);
    void Reset() { m_pCurrentControl->Reset(); }
    void* DoGetWindowHandle();
    void ScriptControl_GetWindowHandle(ScriptControl* control, void*& handle);

    // The control that receives code and objects (empty while a run has it and no
    // nested call made a new one), and the number of runs in progress.
    ScriptControlPtr GetCurrentControl() const { return m_pCurrentControl; }
    int GetRunningCount() const { return m_RunningControls.Count(); }

private:
    ScriptControl& CurrentControl_();
    ScriptProcessorPtr Self_();

    bool m_bPersistent;
    ScriptControlPtr m_pCurrentControl;
    vosk::StackT<ScriptControlPtr> m_RunningControls;
    vosk::HashMapT<String, ScriptAssocPtr, vosk::HashTableTraits_Default<char16_t>> m_Objects;
};

ScriptProcessorPtr NewScriptProcessor(bool persistent);

} // namespace Actwell
