#include <kelmardoc_session.h>

namespace KelmarDoc {

Session::Session() = default;

Session::~Session() = default;

bool Session::GetErrorContext(Faulter::ExceptionInfoPtr, Textura::StringT<char>&) const
{
    return false;
}

Holdwell::AutoPtr<Actwell::ScriptProcessor> Session::GetScriptProcessor()
{
    return m_bScriptingEnabled ? m_pScriptProcessor : Holdwell::AutoPtr<Actwell::ScriptProcessor>();
}

Holdwell::AutoPtrC<Actwell::ScriptProcessor> Session::GetScriptProcessor() const
{
    return const_cast<Session*>(this)->GetScriptProcessor();
}

void Session::SetScriptProcessor(const Holdwell::AutoPtr<Actwell::ScriptProcessor>& processor)
{
    m_pScriptProcessor = processor;
}

} // namespace KelmarDoc
