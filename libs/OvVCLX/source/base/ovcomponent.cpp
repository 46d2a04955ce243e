#include "ovcomponent.h"

#include "ovcomponent_impl.h"

#include <Holdwell_Errors.h>

#include <platform/vcl/vcl_classinfo.h>

namespace orvBasePkg {

namespace {

// A further id of the class library's own that must never reach QueryInterface_.
constexpr GUID kVclOwnId = {0xB971E807, 0xE3A6, 0x11D1, {0xAA, 0xB1, 0x00, 0xC0, 0x4F, 0xB1, 0x6F, 0xBC}};

} // namespace

namespace Private {

bool IsClassLibraryId(REFIID iid)
{
    return IsEqualGUID(iid, IID_IUnknown) ||
           IsEqualGUID(iid, uuidT<Vcl::IInterfaceComponentReference>::uuid()) || IsEqualGUID(iid, kVclOwnId);
}

IUnknown* GetUnknownOf_(Vcl::TComponent* pComp)
{
    void* out = nullptr;
    if (!pComp->GetInterface(IID_IUnknown, &out) || !out)
        Holdwell::ThrowError_InvalidCast_(pComp->ClassName().c_str(), "IUnknown");
    IUnknown* unknown = static_cast<IUnknown*>(out);
    unknown->Release(); // borrowed: the component's count is nominal anyway
    return unknown;
}

} // namespace Private

namespace Component_Impl {

struct Impl final : public Private::ComponentImplT<TOvComponent, false>
{
    using ComponentImplT::ComponentImplT;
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
    if (Private::IsClassLibraryId(iid))
        return Vcl::TComponent::QueryInterface(iid, out);
    return QueryInterface_(iid, out);
}

HRESULT TOvComponent::QueryInterface_(REFIID iid, void** out)
{
    return m_pImpl->QueryInterface_(iid, out);
}

bool TOvComponent::IsAwokeAfterLoad() const
{
    return Sequensor_()->IsAwokeAfterLoad();
}

IUnknown* TOvComponent::GetUnknown_()
{
    return Private::GetUnknownOf_(this);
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
