// ScriptAssocT: what every association of this library shares: the automation
// object it made for its object (a counted pointer that may be unbound, as in a
// probe made for comparison only), handed out as the dispatch object and told the
// script processor that registers the association.
#pragma once

#include <Actwell_EventScripts.h>
#include <Actwell_ScriptProcessor.h>
#include <Faulter_Errors.h>
#include <Holdwell_CoPtr.h>
#include <Textura_String.h>

namespace KelmarScript {

template <class Impl>
class ScriptAssocT : public Actwell::ScriptAssoc
{
public:
    // Raises the assertion `unboundText` of the source `file` when no automation
    // object is bound.
    Holdwell::CoPtr<Actwell::DynamicObject> GetDispatchObject() const override
    {
        if (m_pImpl.IsNull())
            Faulter::ThrowAssertException(m_pszUnbound, m_pszFile, __LINE__);
        return Holdwell::CoPtr<Actwell::DynamicObject>(m_pImpl);
    }
    // Passed on to the automation object, which hands out related objects through
    // the processor; nothing without one.
    void SetObjectStorage(Actwell::ScriptProcessorPtr processor) override
    {
        if (!m_pImpl.IsNull())
            m_pImpl->SetObjectStorage(processor);
    }
    const Holdwell::CoPtr<Impl>& GetImpl() const { return m_pImpl; }

protected:
    ScriptAssocT(const String& key, Holdwell::CoPtr<Impl> impl, const char* unboundText, const char* file)
        : ScriptAssoc(String()), m_pImpl(static_cast<Holdwell::CoPtr<Impl>&&>(impl)),
          m_pszUnbound(unboundText), m_pszFile(file)
    {
        SetKey(key);
    }

    Holdwell::CoPtr<Impl> m_pImpl;

private:
    const char* m_pszUnbound;
    const char* m_pszFile;
};

} // namespace KelmarScript
