// IFieldImpl: the automation object through which a script sees one field. Its
// association keeps the field alive, so the field outlives this object's use.
// The script-visible members are added with the field object's own work; until
// then every call answers DISP_E_MEMBERNOTFOUND.
#pragma once

#include <Actwell_DynamicObject.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_MemPtr.h>

namespace KelmarDoc {
class Field;
}

namespace KelmarScript {

class IFieldImpl : public Actwell::DynamicObject
{
public:
    Holdwell::AutoPtr<KelmarDoc::Field> GetField();
    void SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor);

protected:
    explicit IFieldImpl(KelmarDoc::Field* field);
    ~IFieldImpl() override;

private:
    Holdwell::AutoPtr<Actwell::ScriptProcessor> m_pObjectStorage;
    Holdwell::MemPtr<KelmarDoc::Field> m_pField;
};

} // namespace KelmarScript
