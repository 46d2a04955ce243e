// TOvComponent: the base of the packages' non-visual components. A class library
// component that also has
//   - a COM-style identity of its own: QueryInterface answers the updatable part, the
//     after-load activation and the load sequencer's three faces (orvbasepkg_compload.h),
//     while the class library's own ids stay with TComponent;
//   - an updatable part (vosk::IUpdatable) whose brackets turn changes into the hooks
//     DoBeforeChange, DoAfterChange and DoChanged;
//   - after-load activation: once the stream has finished with the component and every
//     component it depends on is activated, DoBeforeLoad, DoAwakeAfterLoad inside a
//     bracket whose changes are discarded, and DoAfterLoad.
//
// Making and ending. Components are made with Vcl::Create<T>(owner) or by their class
// record, so that AfterConstruction and the hooks are the most derived class's; the
// constructor makes the implementation object and the sequencer and calls nothing
// virtual. AddRef and Release change nothing (the class library's nominal count):
// the owner or Free ends a component, and an interface pointer held past its end is a
// programming error. Destroy leaves the owner first, then deletes the implementation
// object (the sequencer detaches from both sides, telling nobody), then runs
// TComponent's part.
//
// Streaming, in the stand-in filer's order: ReadState of each component as it is
// read (BeginLoad first: the component waits), references fixed up after the root's
// data (a setter that binds to another component calls AddDependency then), then
// Loaded in creation order, which lets TComponent clear csLoading and tries the
// activation.
//
// The updatable part's rules: BeginUpdate from 0 to 1 runs DoBeforeChange; Changed
// inside a bracket notes the change, outside one runs DoChanged at once (unless the
// component is being destroyed) with the count raised for the call, so that a Changed
// from the hook is only noted; EndUpdate at 1 runs DoAfterChange and then, when a
// change is noted, DoChanged once; EndUpdate at 0 does nothing.
//
// Main thread only.
#pragma once

#include "orvbasepkg_compload.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_DPtr.h>

#include <platform/vcl/vcl_component.h>

namespace orvBasePkg {

// The class library's classes by their own names, as the packages derive from them.
using Vcl::TClass;
using Vcl::TComponent;
using Vcl::TReader;

class TOvComponent;

namespace Private {
template <class TOwner, bool kAfterChange2>
struct ComponentImplT;
} // namespace Private

namespace Component_Impl {
struct Impl;
void Delete_Impl(const Impl* pImpl);
} // namespace Component_Impl

class TOvComponent : public TComponent
{
public:
    explicit TOvComponent(TComponent* Owner);
    ~TOvComponent() override;

    // No published property, no factory: the packages' classes write their own records.
    static TClass ClassInfo();
    TClass ClassType() const override;

    // The COM entry: IUnknown, IInterfaceComponentReference and the class library's
    // B971E807-E3A6-11D1-AAB1-00C04FB16FBC go to TComponent, everything else to
    // QueryInterface_. (AddRef and Release are TComponent's, which forward to _AddRef
    // and _Release.)
    HRESULT QueryInterface(REFIID iid, void** out) override;
    // The class's own interfaces: IUpdatable, IActivateAfterLoad, then the
    // sequencer's; otherwise E_NOINTERFACE and a null *out. Overrides answer theirs and
    // call this one for the rest.
    virtual HRESULT QueryInterface_(REFIID iid, void** out);
    // The sequencer's IsAwokeAfterLoad.
    virtual bool IsAwokeAfterLoad() const;

    // The component's IUnknown, from its class records (the cast error "Could not cast
    // from %s to %s" if they gave none).
    Holdwell::CoPtr<IUnknown> GetUnknown();
    Holdwell::CoPtrC<IUnknown> GetUnknown() const;
    // The same, borrowed: the caller gets no reference.
    IUnknown* GetUnknown_();
    const IUnknown* GetUnknown_() const;
    // The same as GetUnknown, the form other packages reach a component's interfaces by.
    Holdwell::CoPtr<IUnknown> Self() { return GetUnknown(); }
    Holdwell::CoPtrC<IUnknown> Self() const { return GetUnknown(); }
    // Null for a null component.
    static Holdwell::CoPtr<IUnknown> SafeCast(TOvComponent* pComp);
    static Holdwell::CoPtrC<IUnknown> SafeCast(const TOvComponent* pComp);

    // The sequencer's IsCompletelyLoaded.
    bool IsCompletelyLoaded() const;
    // Asks the sequencer to try the activation now (from a handler of a source's
    // after-load message, say).
    void AwakeAfterLoad();

protected:
    // The hooks; nothing here.
    virtual void DoAfterChange() {}
    virtual void DoAfterLoad() {}
    virtual void DoAwakeAfterLoad() {}
    virtual void DoBeforeChange() {}
    virtual void DoBeforeLoad() {}
    virtual void DoChanged() {}

    void Loaded() override;
    void ReadState(TReader* reader) override;
    void Destroy() override;

private:
    template <class TOwner, bool kAfterChange2>
    friend struct Private::ComponentImplT;

    // The sequencer, reached as every caller reaches it: through QueryInterface.
    ILoadSequensorPtr Sequensor_() const;

    Holdwell::DPtr<Component_Impl::Impl,
                   Holdwell::DeleteFunc<Component_Impl::Impl, &Component_Impl::Delete_Impl>>
        m_pImpl;
};

} // namespace orvBasePkg
