/*
 * Builds the association between a session and its automation object. The session goes to both of
 * them, the definition set to the automation object alone.
 */
#include <kelmarscript_sessionscriptassoc.h>
#include <kelmarscript_sessionscriptassocfactory.h>

#include <Faulter_Errors.h>

namespace KelmarScript {

SessionScriptAssocFactory::SessionScriptAssocFactory(
    Holdwell::AutoPtr<KelmarDoc::Session> session, Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitionSet,
    const String& key)
    : ScriptAssocFactory(key), m_pSession(session), m_pDefinitionSet(definitionSet)
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("!m_pSession.IsEmpty()",
                                      "source\\kelmarscript_sessionscriptassocfactory", __LINE__);
}

Actwell::ScriptAssocPtr SessionScriptAssocFactory::CreateScriptAssoc(bool withAutomationObject)
{
    Holdwell::CoPtr<ISessionImpl> impl;
    // The definition set is not checked and is passed on as it came. A probe skips this step, so
    // its association has the session but is not complete.
    if (withAutomationObject)
        impl = Actwell::MakeDynamicObject<ISessionImpl>(m_pSession, m_pDefinitionSet);
    return Actwell::ScriptAssocPtr(
        new Holdwell::AutoObject<SessionScriptAssoc, Holdwell::RefObject>(GetKey(), m_pSession, impl));
}

} // namespace KelmarScript
