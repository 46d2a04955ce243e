#include "ovcomponent.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_Errors.h>
#include <vosk_Updatable.h>

#include <platform/vcl/vcl_classinfo.h>

namespace orvBasePkg {

namespace {

// A further id of the class library's own that must never reach QueryInterface_.
constexpr GUID kVclOwnId = {0xB971E807, 0xE3A6, 0x11D1, {0xAA, 0xB1, 0x00, 0xC0, 0x4F, 0xB1, 0x6F, 0xBC}};

bool IsClassLibraryId(REFIID iid)
{
    return IsEqualGUID(iid, IID_IUnknown) ||
           IsEqualGUID(iid, uuidT<Vcl::IInterfaceComponentReference>::uuid()) || IsEqualGUID(iid, kVclOwnId);
}

} // namespace

namespace Component_Impl {

// The component's COM-facing state. Its faces (the updatable part and the
// activation) pass their IUnknown operations to the component, so that they share
// its identity.
struct Impl final : public IActivateAfterLoad
{
    Impl(TOvComponent* pComponent, IUnknown* pUnknown)
        : m_Updatable(pUnknown), m_Unknown(pUnknown), m_pComponent(pComponent),
          m_pSequensor(CreateAggregatedLoadSequensor(pComponent, pUnknown))
    {
        m_Updatable.OnBeforeChange.Bind<Impl, &Impl::BeforeChange>(this);
        m_Updatable.OnAfterChange.Bind<Impl, &Impl::AfterChange>(this);
        m_Updatable.OnChanged.Bind<Impl, &Impl::Changed>(this);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() = default;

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
    void Changed()
    {
        if (!m_pComponent->ComponentState().Contains(Vcl::csDestroying))
            m_pComponent->DoChanged();
    }

    // The updatable face: the count, the noted change and the bracket rules.
    vosk::UpdatablePart m_Updatable;
    Holdwell::AggregatedUnknown m_Unknown;
    TOvComponent* m_pComponent; // the owner of this object
    Holdwell::DPtr<ILoadSequensor, Holdwell::DeleteFunc<ILoadSequensor, &Delete_ILoadSequensor>> m_pSequensor;
};

void Delete_Impl(const Impl* pImpl)
{
    delete pImpl;
}

} // namespace Component_Impl

Vcl::TClass TOvComponent::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TOvComponent", &Vcl::TComponent::ClassInfo};
    return &kClass;
}

Vcl::TClass TOvComponent::ClassType() const
{
    return ClassInfo();
}

TOvComponent::TOvComponent(Vcl::TComponent* Owner) : Vcl::TComponent(Owner)
{
    m_pImpl.Reset(new Component_Impl::Impl(this, GetUnknown_()));
}

// What Destroy left: only a component whose construction failed still has its
// implementation object here.
TOvComponent::~TOvComponent() = default;

void TOvComponent::Destroy()
{
    if (Vcl::TComponent* owner = Owner())
        owner->RemoveComponent(this);
    // The sequencer detaches from its sources and targets while the component, whose
    // identity its faces share, still exists.
    m_pImpl.Reset();
    Vcl::TComponent::Destroy();
}

HRESULT TOvComponent::QueryInterface(REFIID iid, void** out)
{
    if (IsClassLibraryId(iid))
        return Vcl::TComponent::QueryInterface(iid, out);
    return QueryInterface_(iid, out);
}

HRESULT TOvComponent::QueryInterface_(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    Component_Impl::Impl& impl = *m_pImpl;
    if (Holdwell::AnswerInterface<vosk::IUpdatable>(iid, &impl.m_Updatable, out) ||
        Holdwell::AnswerInterface<IActivateAfterLoad>(iid, &impl, out))
        return S_OK;
    const HRESULT result = impl.m_pSequensor->QueryInterface_(iid, out);
    if (result >= 0)
        return result;
    *out = nullptr;
    return E_NOINTERFACE;
}

bool TOvComponent::IsAwokeAfterLoad() const
{
    return Sequensor_()->IsAwokeAfterLoad();
}

IUnknown* TOvComponent::GetUnknown_()
{
    void* out = nullptr;
    if (!GetInterface(IID_IUnknown, &out) || !out)
        Holdwell::ThrowError_InvalidCast_(ClassName().c_str(), "IUnknown");
    IUnknown* unknown = static_cast<IUnknown*>(out);
    unknown->Release(); // borrowed: the component's count is nominal anyway
    return unknown;
}

const IUnknown* TOvComponent::GetUnknown_() const
{
    return const_cast<TOvComponent*>(this)->GetUnknown_();
}

Holdwell::CoPtr<IUnknown> TOvComponent::GetUnknown()
{
    return Holdwell::CoPtr<IUnknown>(GetUnknown_(), true);
}

Holdwell::CoPtrC<IUnknown> TOvComponent::GetUnknown() const
{
    return Holdwell::CoPtrC<IUnknown>(GetUnknown_(), true);
}

Holdwell::CoPtr<IUnknown> TOvComponent::SafeCast(TOvComponent* pComp)
{
    return pComp ? pComp->GetUnknown() : Holdwell::CoPtr<IUnknown>();
}

Holdwell::CoPtrC<IUnknown> TOvComponent::SafeCast(const TOvComponent* pComp)
{
    return pComp ? pComp->GetUnknown() : Holdwell::CoPtrC<IUnknown>();
}

ILoadSequensorPtr TOvComponent::Sequensor_() const
{
    return ILoadSequensorPtr(const_cast<TOvComponent*>(this)->GetUnknown());
}

bool TOvComponent::IsCompletelyLoaded() const
{
    return Sequensor_()->IsCompletelyLoaded();
}

void TOvComponent::AwakeAfterLoad()
{
    Sequensor_()->AwakeAfterLoad();
}

void TOvComponent::ReadState(Vcl::TReader* reader)
{
    Sequensor_()->BeginLoad();
    Vcl::TComponent::ReadState(reader);
}

void TOvComponent::Loaded()
{
    Vcl::TComponent::Loaded(); // clears csLoading, which the activation waits for
    Sequensor_()->AwakeAfterLoad();
}

} // namespace orvBasePkg
