// SessionScriptAssocFactory: made by a caller around the session (and the definition
// set its scripts work with) for one lookup in a script processor; the default key
// is "Session://CurrentSession".
#pragma once

#include <Actwell_EventScripts.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <kelmardoc_session.h>

namespace KelmarScript {

class SessionScriptAssocFactory : public Actwell::ScriptAssocFactory, public Holdwell::RefObject
{
public:
    // An empty session is the assertion "!m_pSession.IsEmpty()".
    SessionScriptAssocFactory(Holdwell::AutoPtr<KelmarDoc::Session> session,
                              Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitionSet, const String& key);

    Actwell::ScriptAssocPtr CreateScriptAssoc(bool withAutomationObject) override;
    String GetDefaultKey() const override { return u"Session://CurrentSession"; }

private:
    Holdwell::AutoPtr<KelmarDoc::Session> m_pSession;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
};

} // namespace KelmarScript
