// The load sequencer: the order in which components that depend on each other finish
// loading.
//
// When a form streams in, every component is created, its properties read, and then
// each gets Loaded in creation order. A component's after-load activation
// (IActivateAfterLoad, its load hooks) waits until the stream has finished with the
// component itself and every component it has declared a dependency on has been
// activated; then it runs, and the components waiting for this one re-check, depth
// first, before the call returns.
//
// Every component owns one sequencer, aggregated into its identity: querying the
// component for ILoadSequensor, ILoadSource or ILoadTarget answers the sequencer's
// faces. The protocol the base classes drive:
//   1. made: not waiting;
//   2. ReadState: BeginLoad (waiting, only while csLoading), then the properties; a
//      setter binding to another component calls AddDependency with that one's
//      sequencer (RemoveDependency for the binding it replaces);
//   3. Loaded: csLoading cleared, then AwakeAfterLoad: activated at once when every
//      source is activated, else later, from the activation of its last source;
//   4. a component made in code never waits: it counts as activated once nothing it
//      depends on is pending, its load hooks never run, and AddDependency leaves it
//      alone.
// There is no detection of cycles: components that depend on each other, or one on
// itself, stay waiting for good.
//
// A sequencer's sources (whom it waits for) and targets (who wait for it) are kept
// symmetric: A lists B's source face exactly when B lists A's target face. Each side
// acts on its peer only when its own table changed, so one call from either side
// updates both and stops. Activation detaches a sequencer from its sources and
// destruction from both sides, without notifying anyone, so no table holds a
// sequencer that is gone.
//
// Main thread only; nothing is locked.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace Vcl {
class TComponent;
} // namespace Vcl

namespace orvBasePkg {

struct ILoadSequensor;
struct ILoadSource;
struct ILoadTarget;

using ILoadSequensorPtr = Holdwell::CoPtr<ILoadSequensor>;
using ILoadSourcePtr = Holdwell::CoPtr<ILoadSource>;
using ILoadTargetPtr = Holdwell::CoPtr<ILoadTarget>;

struct ILoadSequensor : IUnknown
{
    // This component waits for the other one. Only while waiting; the other object
    // must answer ILoadSource (else the cast error "Could not cast from %s to %s").
    virtual void AddDependency(const ILoadSequensorPtr& other) = 0;
    // The sequencer's own interfaces, for its component's QueryInterface_: its three
    // faces, else E_NOINTERFACE with a null *out.
    virtual HRESULT QueryInterface_(REFIID iid, void** out) = 0;
    // Not waiting, and IsCompletelyLoaded.
    virtual bool IsAwokeAfterLoad() const = 0;
    // Not loading, and every source activated.
    virtual bool IsCompletelyLoaded() const = 0;
    // The component starts being streamed: an assertion unless it has csLoading.
    virtual void BeginLoad() = 0;
    // Withdraws a dependency, under the rules of AddDependency.
    virtual void RemoveDependency(const ILoadSequensorPtr& other) = 0;
    // Activates the component now when it waits and everything is ready.
    virtual void AwakeAfterLoad() = 0;

protected:
    ~ILoadSequensor() = default;
};

// The face shown to the components that wait for this one.
struct ILoadSource : IUnknown
{
    virtual void AddTarget(const ILoadTargetPtr& target) = 0;
    virtual bool IsAwokeAfterLoad() const = 0;
    virtual void RemoveTarget(const ILoadTargetPtr& target) = 0;

protected:
    ~ILoadSource() = default;
};

// The face shown to the components this one waits for.
struct ILoadTarget : IUnknown
{
    virtual void AddSource(const ILoadSourcePtr& source) = 0;
    virtual void RemoveSource(const ILoadSourcePtr& source) = 0;
    // A source has been activated: re-check, as AwakeAfterLoad does.
    virtual void OnSourceAwoke(ILoadSource* source) = 0;

protected:
    ~ILoadTarget() = default;
};

// Answered by the component that aggregates a sequencer: runs its load hooks.
struct IActivateAfterLoad : IUnknown
{
    virtual void ActivateAfterLoad() = 0;

protected:
    ~IActivateAfterLoad() = default;
};

// A sequencer for `pComp` (whose ComponentState it consults) with its faces
// aggregated into `pUnkOuter`: not waiting, nothing listed. The caller owns it and
// frees it with Delete_ILoadSequensor.
ILoadSequensor* CreateAggregatedLoadSequensor(Vcl::TComponent* pComp, IUnknown* pUnkOuter);
// Detaches the sequencer from its sources and targets and destroys it; null does
// nothing.
void Delete_ILoadSequensor(const ILoadSequensor* pSequensor);

} // namespace orvBasePkg

PLATFORM_DEFINE_UUID(orvBasePkg::ILoadSequensor, 0x9AC513CC, 0x38AA, 0x45EC, 0xB2, 0xB8, 0x32, 0x8C, 0x5F,
                     0x01, 0xDD, 0x09);
PLATFORM_DEFINE_UUID(orvBasePkg::ILoadSource, 0x68218381, 0x8F09, 0x4695, 0x9F, 0xE8, 0x21, 0xAA, 0xB9, 0xAB,
                     0x4B, 0x7E);
PLATFORM_DEFINE_UUID(orvBasePkg::ILoadTarget, 0x0E067856, 0x7011, 0x4575, 0x8D, 0x17, 0x07, 0xCA, 0x33, 0xCC,
                     0xD4, 0x9B);
PLATFORM_DEFINE_UUID(orvBasePkg::IActivateAfterLoad, 0x43081A5E, 0x26CF, 0x4739, 0x83, 0xEA, 0x28, 0x19, 0x2E,
                     0xEC, 0x96, 0x33);
