/*
 * Ties the session to its automation object; the base raises the given assertion text when that
 * object is unbound.
 */
#include <kelmarscript_sessionscriptassoc.h>

namespace KelmarScript {

SessionScriptAssoc::SessionScriptAssoc(const String& key, Holdwell::AutoPtr<KelmarDoc::Session> session,
                                       Holdwell::CoPtr<ISessionImpl> sessionImpl)
    : ScriptAssocT(key, sessionImpl, "m_pSessionImpl.IsBound()", "source\\kelmarscript_sessionscriptassoc"),
      m_pSession(session)
{}

} // namespace KelmarScript
