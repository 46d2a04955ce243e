// IClipboardImpl: the automation object through which a script reads and writes the
// clipboard. The script-visible members are added with the clipboard object's own
// work; until then every call answers DISP_E_MEMBERNOTFOUND.
#pragma once

#include <Actwell_DynamicObject.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>

namespace KelmarScript {

class IClipboardImpl : public Actwell::DynamicObject
{
public:
    void SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor);

protected:
    IClipboardImpl();
    ~IClipboardImpl() override;

private:
    Holdwell::AutoPtr<Actwell::ScriptProcessor> m_pObjectStorage;
};

} // namespace KelmarScript
