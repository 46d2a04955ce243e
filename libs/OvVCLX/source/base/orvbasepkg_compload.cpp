#include "orvbasepkg_compload.h"

#include "base/orvbasepkg_compload_private.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <vosk_HashTables.h>

#include <platform/vcl/vcl_component.h>

#include <vector>

namespace orvBasePkg {

namespace {

// One object with three faces; their IUnknown operations go to the outer object, so
// every face has the component's identity and its (nominal) count.
class LoadSequensor final : public ILoadSequensor, public ILoadSource, public ILoadTarget
{
public:
    LoadSequensor(Vcl::TComponent* pComp, IUnknown* pUnkOuter) : m_Unknown(pUnkOuter), m_pComp(pComp) {}
    LoadSequensor(const LoadSequensor&) = delete;
    LoadSequensor& operator=(const LoadSequensor&) = delete;
    ~LoadSequensor();

    static const LoadSequensor* From(const ILoadSequensor* face)
    {
        return static_cast<const LoadSequensor*>(face);
    }

    // IUnknown, for all three faces.
    HRESULT QueryInterface(REFIID iid, void** out) override { return m_Unknown.QueryInterface(iid, out); }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    // ILoadSequensor
    void AddDependency(const ILoadSequensorPtr& other) override;
    HRESULT QueryInterface_(REFIID iid, void** out) override;
    bool IsAwokeAfterLoad() const override { return !m_bWaiting && IsCompletelyLoaded(); }
    bool IsCompletelyLoaded() const override;
    void BeginLoad() override;
    void RemoveDependency(const ILoadSequensorPtr& other) override;
    void AwakeAfterLoad() override;

    // ILoadSource
    void AddTarget(const ILoadTargetPtr& target) override;
    void RemoveTarget(const ILoadTargetPtr& target) override;

    // ILoadTarget
    void AddSource(const ILoadSourcePtr& source) override;
    void RemoveSource(const ILoadSourcePtr& source) override;
    void OnSourceAwoke(ILoadSource*) override { AwakeAfterLoad(); }

    int SourceCount() const { return m_Sources.GetCount(); }
    int TargetCount() const { return m_Targets.GetCount(); }

private:
    ILoadSourcePtr SourceFace() { return ILoadSourcePtr(static_cast<ILoadSource*>(this), true); }
    ILoadTargetPtr TargetFace() { return ILoadTargetPtr(static_cast<ILoadTarget*>(this), true); }

    // The walks run callbacks that remove entries from the very table walked (always
    // the entry visited, and a nested activation or a destroyed component possibly
    // later ones), so they visit a copy and skip what the live table no longer holds.
    template <class T>
    static std::vector<T*> Snapshot(const vosk::HashTableT<T*>& table)
    {
        std::vector<T*> entries;
        entries.reserve(static_cast<std::size_t>(table.GetCount()));
        for (auto it = table.GetFirst(); !it.AtEnd(); it.Next())
            entries.push_back(it.At());
        return entries;
    }
    void DetachFromSources();

    Holdwell::AggregatedUnknown m_Unknown;
    Vcl::TComponent* m_pComp;
    bool m_bWaiting = false;
    // Plain pointers keyed by their value; they hold no references (the peers take
    // themselves out before they go).
    vosk::HashTableT<ILoadSource*> m_Sources;
    vosk::HashTableT<ILoadTarget*> m_Targets;
};

LoadSequensor::~LoadSequensor()
{
    // Nobody is told: a waiting target that loses its last pending source this way is
    // activated by its own next AwakeAfterLoad.
    DetachFromSources();
    for (ILoadTarget* target : Snapshot(m_Targets))
        if (m_Targets.Contains(target))
            target->RemoveSource(SourceFace());
}

HRESULT LoadSequensor::QueryInterface_(REFIID iid, void** out)
{
    if (Holdwell::AnswerInterface<ILoadSequensor>(iid, this, out) ||
        Holdwell::AnswerInterface<ILoadSource>(iid, this, out) ||
        Holdwell::AnswerInterface<ILoadTarget>(iid, this, out))
        return S_OK;
    *out = nullptr;
    return E_NOINTERFACE;
}

void LoadSequensor::AddDependency(const ILoadSequensorPtr& other)
{
    if (!m_bWaiting || !other)
        return;
    AddSource(ILoadSourcePtr(other));
}

void LoadSequensor::RemoveDependency(const ILoadSequensorPtr& other)
{
    if (!m_bWaiting || !other)
        return;
    RemoveSource(ILoadSourcePtr(other));
}

bool LoadSequensor::IsCompletelyLoaded() const
{
    if (m_pComp->ComponentState().Contains(Vcl::csLoading))
        return false;
    for (auto it = m_Sources.GetFirst(); !it.AtEnd(); it.Next())
        if (!it.At()->IsAwokeAfterLoad())
            return false;
    return true;
}

void LoadSequensor::BeginLoad()
{
    // Checked before the flag changes: a failed call leaves the component not waiting.
    if (!m_pComp->ComponentState().Contains(Vcl::csLoading))
        Faulter::ThrowAssertException("m_pComp->ComponentState.Contains(csLoading)", "orvbasepkg_compload",
                                      __LINE__);
    m_bWaiting = true;
}

void LoadSequensor::AwakeAfterLoad()
{
    if (!IsCompletelyLoaded() || !m_bWaiting)
        return;
    m_bWaiting = false;
    // A failure of the hooks passes on and leaves the tables as they are.
    Holdwell::CoPtr<IActivateAfterLoad> activate;
    if (Holdwell::TryQueryInterface(activate, m_Unknown.GetUnknown()) >= 0 && activate)
        activate->ActivateAfterLoad();
    DetachFromSources();
    // Depth first: each target that is now complete activates, and tells its own
    // targets, before the next one is asked.
    for (ILoadTarget* target : Snapshot(m_Targets))
        if (m_Targets.Contains(target))
            target->OnSourceAwoke(this);
}

void LoadSequensor::DetachFromSources()
{
    for (ILoadSource* source : Snapshot(m_Sources))
        if (m_Sources.Contains(source))
            source->RemoveTarget(TargetFace());
}

void LoadSequensor::AddTarget(const ILoadTargetPtr& target)
{
    if (m_Targets.Add(target.Get()))
        target->AddSource(SourceFace());
}

void LoadSequensor::RemoveTarget(const ILoadTargetPtr& target)
{
    if (m_Targets.Remove(target.Get()))
        target->RemoveSource(SourceFace());
}

void LoadSequensor::AddSource(const ILoadSourcePtr& source)
{
    if (m_Sources.Add(source.Get()))
        source->AddTarget(TargetFace());
}

void LoadSequensor::RemoveSource(const ILoadSourcePtr& source)
{
    if (m_Sources.Remove(source.Get()))
        source->RemoveTarget(TargetFace());
}

} // namespace

ILoadSequensor* CreateAggregatedLoadSequensor(Vcl::TComponent* pComp, IUnknown* pUnkOuter)
{
    return new LoadSequensor(pComp, pUnkOuter);
}

void Delete_ILoadSequensor(const ILoadSequensor* pSequensor)
{
    delete LoadSequensor::From(pSequensor);
}

namespace Private {

int SourceCount_(const ILoadSequensor* pSequensor)
{
    return LoadSequensor::From(pSequensor)->SourceCount();
}

int TargetCount_(const ILoadSequensor* pSequensor)
{
    return LoadSequensor::From(pSequensor)->TargetCount();
}

} // namespace Private

} // namespace orvBasePkg
