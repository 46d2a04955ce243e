// The COM-facing state shared by TOvComponent and TOvWinControl: the updatable face,
// the after-load activation face and the aggregated load sequencer, all passing their
// IUnknown operations to the component so that they share its identity. One template
// serves both classes; they differ only in the hook the windowed control adds after
// the outermost bracket closes (DoAfterChange2), which a component without it leaves
// out. The component owns the object and reaches it through its DPtr.
#pragma once

#include "orvbasepkg_compload.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_DPtr.h>
#include <vosk_Updatable.h>

#include <platform/vcl/vcl_component.h>

namespace orvBasePkg::Private {

// The updatable part with one more hook: run after the outermost EndUpdate has done
// everything else (DoAfterChange, then DoChanged when a change was noted).
class OutermostUpdatablePart final : public vosk::UpdatablePart
{
public:
    using vosk::UpdatablePart::UpdatablePart;

    void EndUpdate() override
    {
        const bool outermost = GetUpdateCount() == 1;
        vosk::UpdatablePart::EndUpdate();
        if (outermost && !OnAfterOutermost.IsEmpty())
            OnAfterOutermost();
    }

    vosk::ClosureT<void()> OnAfterOutermost;
};

// TOwner befriends this template for its hooks (DoBeforeLoad ... DoChanged and, with
// kAfterChange2, DoAfterChange2).
template <class TOwner, bool kAfterChange2>
struct ComponentImplT : public IActivateAfterLoad
{
    ComponentImplT(TOwner* pComponent, IUnknown* pUnknown)
        : m_Updatable(pUnknown), m_Unknown(pUnknown), m_pComponent(pComponent),
          m_pSequensor(CreateAggregatedLoadSequensor(pComponent, pUnknown))
    {
        m_Updatable.OnBeforeChange.template Bind<ComponentImplT, &ComponentImplT::BeforeChange>(this);
        m_Updatable.OnAfterChange.template Bind<ComponentImplT, &ComponentImplT::AfterChange>(this);
        m_Updatable.OnChanged.template Bind<ComponentImplT, &ComponentImplT::Changed>(this);
        if constexpr (kAfterChange2)
            m_Updatable.OnAfterOutermost.template Bind<ComponentImplT, &ComponentImplT::AfterChange2>(this);
    }
    ComponentImplT(const ComponentImplT&) = delete;
    ComponentImplT& operator=(const ComponentImplT&) = delete;
    virtual ~ComponentImplT() = default;

    HRESULT QueryInterface(REFIID iid, void** out) override { return m_Unknown.QueryInterface(iid, out); }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    // The hooks of the load, after the sequencer has found everything ready. Changes
    // signalled during the activation are discarded; DoAfterLoad runs also when the
    // rest raises, and the failure goes on.
    void ActivateAfterLoad() override
    {
        m_pComponent->DoBeforeLoad();
        try {
            const Holdwell::CoPtr<vosk::IUpdatable> updatable(m_pComponent->GetUnknown());
            const vosk::UpdatableLock discard(updatable.Get(), 2);
            m_pComponent->DoAwakeAfterLoad();
        } catch (...) {
            m_pComponent->DoAfterLoad();
            throw;
        }
        m_pComponent->DoAfterLoad();
    }

    void BeforeChange() { m_pComponent->DoBeforeChange(); }
    void AfterChange() { m_pComponent->DoAfterChange(); }
    void AfterChange2() { m_pComponent->DoAfterChange2(); }
    void Changed()
    {
        if (!m_pComponent->ComponentState().Contains(Vcl::csDestroying))
            m_pComponent->DoChanged();
    }

    // The class's own interfaces: IUpdatable, IActivateAfterLoad, then the
    // sequencer's; otherwise E_NOINTERFACE and a null *out.
    HRESULT QueryInterface_(REFIID iid, void** out)
    {
        if (!out)
            return E_POINTER;
        if (Holdwell::AnswerInterface<vosk::IUpdatable>(iid, &m_Updatable, out) ||
            Holdwell::AnswerInterface<IActivateAfterLoad>(iid, this, out))
            return S_OK;
        const HRESULT result = m_pSequensor->QueryInterface_(iid, out);
        if (result >= 0)
            return result;
        *out = nullptr;
        return E_NOINTERFACE;
    }

    // The updatable face: the count, the noted change and the bracket rules.
    OutermostUpdatablePart m_Updatable;
    Holdwell::AggregatedUnknown m_Unknown;
    TOwner* m_pComponent; // the owner of this object
    Holdwell::DPtr<ILoadSequensor, Holdwell::DeleteFunc<ILoadSequensor, &Delete_ILoadSequensor>> m_pSequensor;
};

// The identity operations both classes share, over the class library's GetInterface.
IUnknown* GetUnknownOf_(Vcl::TComponent* pComp);
bool IsClassLibraryId(REFIID iid);

} // namespace orvBasePkg::Private
