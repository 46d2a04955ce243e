// The document layer's view of one logged-on connection to a document store, the
// base of every back end's session. This is the part that blocks, fields and node
// errors reach; the session's services, hooks and forwarders come with its own unit.
#pragma once

#include <Actwell_ScriptProcessor.h>
#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDoc {

class Session : public virtual Holdwell::RefObjectBase
{
public:
    Session();
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The session's service environment.
    virtual Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const = 0;
    // Where an error happened, in words; false (and `context` untouched) when the
    // session has nothing to say.
    virtual bool GetErrorContext(Faulter::ExceptionInfoPtr info, Textura::StringT<char>& context) const;

    // The service T of the environment; a missing one raises the unsupported-service
    // error naming Holdwell::CoPtr<T>.
    template <class T>
    Holdwell::CoPtr<T> GetService() const
    {
        const Holdwell::CoPtr<vosk::IServiceEnvironment> services = GetServices();
        return services->GetService<T>();
    }

    // The script processor while scripting is enabled; empty otherwise.
    Holdwell::AutoPtr<Actwell::ScriptProcessor> GetScriptProcessor();
    Holdwell::AutoPtrC<Actwell::ScriptProcessor> GetScriptProcessor() const;
    void SetScriptProcessor(const Holdwell::AutoPtr<Actwell::ScriptProcessor>& processor);
    bool GetScriptingEnabled() const { return m_bScriptingEnabled; }
    void SetScriptingEnabled(bool enabled) { m_bScriptingEnabled = enabled; }

private:
    bool m_bScriptingEnabled = true;
    Holdwell::AutoPtr<Actwell::ScriptProcessor> m_pScriptProcessor;
};

using SessionPtr = Holdwell::AutoPtr<Session>;
using SessionPtrC = Holdwell::AutoPtrC<Session>;

} // namespace KelmarDoc
