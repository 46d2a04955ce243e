// NamedScriptAssoc: registers any automation object under a name of its owner's
// choice. It has no factory; its owner builds it with the name as key. It is of no
// kind that a search by type would find.
#pragma once

#include <Actwell_EventScripts.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>

namespace KelmarScript {

class NamedScriptAssoc : public Actwell::ScriptAssoc
{
public:
    NamedScriptAssoc(const String& key, Holdwell::CoPtr<Actwell::DynamicObject> object);

    Holdwell::CoPtr<Actwell::DynamicObject> GetDispatchObject() const override;
    String GetType() const override { return u"Object"; }
    bool IsComplete() const override { return !GetKey().IsEmpty() && !m_pObject.IsNull(); }
    bool IsKindOf(const String&) const override { return false; }
    void SetObjectStorage(Actwell::ScriptProcessorPtr processor) override { m_pScriptProcessor = processor; }

private:
    Holdwell::CoPtr<Actwell::DynamicObject> m_pObject;
    Actwell::ScriptProcessorPtr m_pScriptProcessor;
};

Holdwell::AutoPtr<NamedScriptAssoc> NewNamedScriptAssoc(const Textura::StringT<char16_t>& key,
                                                        Holdwell::CoPtr<Actwell::DynamicObject> object);

} // namespace KelmarScript
