#include <kelmarscript_isessionimpl.h>

#include <KelmarDef_DefinitionSet.h>
#include <kelmardoc_session.h>

namespace KelmarScript {

ISessionImpl::ISessionImpl(Holdwell::AutoPtr<KelmarDoc::Session> session,
                           Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitionSet)
    : m_pSession(session), m_pDefinitionSet(definitionSet)
{
    Init();
}

ISessionImpl::~ISessionImpl() = default;

Holdwell::AutoPtr<KelmarDoc::Session> ISessionImpl::GetSession() const
{
    return m_pSession;
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> ISessionImpl::GetDefinitionSet() const
{
    return m_pDefinitionSet;
}

void ISessionImpl::SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor)
{
    m_pObjectStorage = processor;
}

} // namespace KelmarScript
