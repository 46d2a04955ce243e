// ISessionImpl: the automation object through which a script reaches the current
// session and its documents. The script-visible members are added with the session
// object's own work; until then every call answers DISP_E_MEMBERNOTFOUND.
#pragma once

#include <Actwell_DynamicObject.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>

namespace KelmarDef {
struct IDefinitionSet;
}
namespace KelmarDoc {
class Session;
}

namespace KelmarScript {

class ISessionImpl : public Actwell::DynamicObject
{
public:
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    void SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor);

protected:
    ISessionImpl(Holdwell::AutoPtr<KelmarDoc::Session> session,
                 Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitionSet);
    ~ISessionImpl() override;

private:
    Holdwell::AutoPtr<Actwell::ScriptProcessor> m_pObjectStorage;
    Holdwell::AutoPtr<KelmarDoc::Session> m_pSession;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
};

} // namespace KelmarScript
