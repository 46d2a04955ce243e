// SessionScriptAssoc: binds the session to its automation object under a key
// ("Session://CurrentSession" by default), and keeps the session alive while it is
// registered.
#pragma once

#include "kelmarscript_isessionimpl.h"
#include "kelmarscript_scriptassoct.h"

#include <Holdwell_AutoPtr.h>
#include <kelmardoc_session.h>

namespace KelmarScript {

class SessionScriptAssoc : public ScriptAssocT<ISessionImpl>
{
public:
    SessionScriptAssoc(const String& key, Holdwell::AutoPtr<KelmarDoc::Session> session,
                       Holdwell::CoPtr<ISessionImpl> sessionImpl);

    String GetType() const override { return u"Session"; }
    bool IsComplete() const override { return !m_pSession.IsNull() && !m_pImpl.IsNull(); }

private:
    Holdwell::AutoPtr<KelmarDoc::Session> m_pSession;
};

} // namespace KelmarScript
