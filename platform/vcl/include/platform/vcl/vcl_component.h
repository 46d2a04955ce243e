// Components: owners, names, state and notifications, and the component's COM
// identity.
//
// Ownership. A component is owned by its owner (destroyed with it) or, without one,
// by the one TOwnedPtr that made it. Every other pointer to a component (properties,
// fields, lists) is a plain pointer that its holder clears in Notification(c,
// opRemove), which the rules below guarantee to arrive before the component goes:
// the owner hears of each of its components that goes, and passes it on to all of
// them; a holder with another owner (or none) asks FreeNotification of the
// component it points to. A published field of the owner whose name and class fit a
// component's (a form's btnOk) is set when the component takes that name and
// cleared when it leaves.
//
// Insertion. The constructor puts a component into its owner's list; the owner's
// Notification(c, opInsert) goes out from AfterConstruction, once the most derived
// constructor has finished (Create runs it), and is passed on to every component of
// the owner, the new one included, last first.
//
// Destruction (Free), in the class library's order while the whole object exists:
//   1. the component and every component it owns, depth first, are marked
//      csDestroying (Destroying), and BeforeDestruction runs;
//   2. Destroy, down the class chain: each class's own part first, then TComponent's
//      steps 3 to 5;
//   3. every listed partner gets Notification(this, opRemove), last listed first;
//   4. the owned components go, last first: one marked csFreeNotification leaves
//      through RemoveComponent (so its siblings hear of it), the others leave the
//      list quietly; each is then freed;
//   5. the owner's RemoveComponent(this);
//   6. the C++ destructors run.
//
// Identity. QueryInterface answers IUnknown and IInterfaceComponentReference with
// faces of the component itself (and whatever the class records of a derived class
// add), E_NOINTERFACE with a null *out for anything else; _AddRef and _Release answer
// -1 and change nothing: the owner, not a count, ends a component's life.
#pragma once

#include "platform/vcl/vcl_events.h"
#include "platform/vcl/vcl_persistent.h"

#include <platform/com.h>

#include <cstdint>
#include <vector>

namespace Vcl {

class TBasicAction;
class TComponent;
class TReader;
class TWriter;

namespace Private {
void TrackComponent_(TComponent* component);
void CallLoaded_(TComponent* component);
} // namespace Private

enum class TOperation
{
    opInsert,
    opRemove
};
using enum TOperation;

enum class TComponentStateFlag
{
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csFreeNotification,
    csInline
};
using enum TComponentStateFlag;
using TComponentState = Set<TComponentStateFlag>;

// The interface through which an interface pointer tells its component
// (E28B1858-EC86-4559-8FCD-6B4F824151ED).
struct IInterfaceComponentReference : IUnknown
{
    virtual TComponent* GetComponent() = 0;

protected:
    ~IInterfaceComponentReference() = default;
};

} // namespace Vcl

PLATFORM_DEFINE_UUID(Vcl::IInterfaceComponentReference, 0xE28B1858, 0xEC86, 0x4559, 0x8F, 0xCD, 0x6B, 0x4F,
                     0x82, 0x41, 0x51, 0xED);

namespace Vcl {

// What GetChildren hands each child to (the writer's method).
using TGetChildProc = TEvent<void(TComponent* Child)>;

class TComponent : public TPersistent, public IInterfaceComponentReference
{
public:
    // Takes its place in the owner's list (none for a null owner).
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // ---- published ----
    const AnsiString& Name() const noexcept { return m_name; }
    // The empty name is allowed for any number of components; a name must be an
    // identifier (EComponentError "'%s' is not a valid component name") and unique
    // among the owner's components ignoring ASCII case (EComponentError "A component
    // named %s already exists"); renaming to the same name in other letters is allowed.
    virtual void SetName(const AnsiString& name);
    int Tag() const noexcept { return m_tag; }
    void SetTag(int tag) noexcept { m_tag = tag; }

    // ---- owner and owned components ----
    TComponent* Owner() const noexcept { return m_owner; }
    int ComponentCount() const noexcept { return static_cast<int>(m_components.size()); }
    // EListError "List index out of bounds (%d)" outside 0 ... ComponentCount - 1.
    TComponent* Components(int index) const;
    // The place in the owner's list (-1 without owner); setting it moves the component,
    // clamped to the list.
    int ComponentIndex() const;
    void SetComponentIndex(int index);
    // The owned component of that name, ignoring ASCII case; null for the empty name.
    TComponent* FindComponent(Textura::LightStringT<char> name) const;
    // Moves `component` here from its owner, if it has one (a name taken here raises
    // the duplicate-name error first), and tells this component's tree.
    void InsertComponent(TComponent* component);
    // Tells this component's tree Notification(component, opRemove), then takes the
    // component out of the list. A component that is not in the list is left alone,
    // so that calling it twice is harmless.
    void RemoveComponent(TComponent* component);
    // Frees the owned components as destruction does (step 3 above).
    void DestroyComponents();
    // Marks the component and all it owns, depth first, csDestroying.
    void Destroying();

    // ---- state ----
    TComponentState ComponentState() const noexcept { return m_state; }
    // Design mode, for this component and, with `children`, its whole tree (the
    // designer's and the tests' way in).
    void SetDesigning(bool value, bool children = true);
    // The filer's marks: csLoading, csReading, csWriting, csAncestor and csInline; any
    // other flag is a Faulter assertion.
    void SetFilerState_(TComponentStateFlag flag, bool value);

    // ---- free notification ----
    // Asks that `component` hear Notification(this, opRemove) when this one goes. A
    // partner with another owner (or none) is listed on both sides, once; one with the
    // same owner is not listed (the owner's notification reaches it). Either way this
    // component is marked csFreeNotification.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);
    // For an interface that answers IInterfaceComponentReference: FreeNotification of
    // its component for opInsert, RemoveFreeNotification for opRemove (true). A null
    // interface or one of no component changes nothing (false).
    bool ReferenceInterface(IUnknown* intf, TOperation operation);
    // The interface answers IInterfaceComponentReference with this component.
    bool IsImplementorOf(IUnknown* intf);

    // ---- COM identity ----
    HRESULT QueryInterface(REFIID iid, void** out) override;
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(_AddRef()); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(_Release()); }
    int _AddRef() { return -1; }
    int _Release() { return -1; }
    TComponent* GetComponent() override { return this; }

    // ---- the filer's hooks, for the controls to override ----
    // The components written as this one's children, each handed to proc; `root` is
    // the root being written. None here.
    virtual void GetChildren(TGetChildProc proc, TComponent* root) {}
    virtual TComponent* GetParentComponent() { return nullptr; }
    virtual bool HasParent() { return false; }
    virtual void SetParentComponent(TComponent* parent) {}
    // Writes the component (TWriter::WriteData).
    virtual void WriteState(TWriter* writer);

    // ---- actions ----
    // The dispatch's offer of an action to this component as its target:
    // HandlesTarget(this), then ExecuteTarget(this) or UpdateTarget(this). True when
    // the component took it.
    virtual bool ExecuteAction(TBasicAction* action);
    virtual bool UpdateAction(TBasicAction* action);

    // The design position of a component without a window, which the designer keeps
    // and form files hold as "Left" and "Top": Left in the low 16 bits, Top in the high.
    std::int32_t DesignInfo() const noexcept { return m_designInfo; }
    void SetDesignInfo(std::int32_t info) noexcept { m_designInfo = info; }

    TPersistent* GetOwner() override;
    AnsiString GetNamePath() override;

    void AfterConstruction() override;

protected:
    friend class TReader;

    // Removes a listed partner that goes, then passes the call on to every owned
    // component, last first, re-reading the count after each (a handler may destroy
    // components). Overrides call it.
    virtual void Notification(TComponent* component, TOperation operation);
    // Called by the reader once the component and its references are read: clears
    // csLoading.
    virtual void Loaded();
    // Reads the component's properties and children (TReader::ReadData) while it is
    // marked csLoading and csReading. Overrides call it.
    virtual void ReadState(TReader* reader);
    // Declares "Left" and "Top" (DesignInfo), each written where it differs from the
    // ancestor's (or from 0).
    void DefineProperties(TFiler* filer) override;
    // The owner of the children read inside this component (null: the reader's root)
    // and their parent component (this one).
    virtual TComponent* GetChildOwner() { return nullptr; }
    virtual TComponent* GetChildParent() { return this; }
    // Moves a child to the position a form file gives an inherited one. Nothing here.
    virtual void SetChildOrder(TComponent* child, int order) {}
    // Raises the duplicate-name error when `component`, owned here, would take a name
    // another owned component has.
    virtual void ValidateRename(TComponent* component, const AnsiString& currentName,
                                const AnsiString& newName);
    // Notifies the partners, destroys the owned components and leaves the owner.
    void Destroy() override;

private:
    friend void Private::TrackComponent_(TComponent* component);
    friend void Private::CallLoaded_(TComponent* component);

    bool HasOwner_() const override { return m_owner != nullptr; }
    void ReadLeft_(TReader* reader);
    void ReadTop_(TReader* reader);
    void WriteLeft_(TWriter* writer);
    void WriteTop_(TWriter* writer);
    void BeginFree_() override;

    // Steps 3 to 5 of destruction; `notify` is false for a component whose
    // construction failed, which leaves its owner without a word.
    void Teardown_(bool notify);
    void Insert_(TComponent* component);
    void Remove_(TComponent* component);
    void RemoveNotification_(TComponent* component);
    // Sets (or clears, if it holds this component) the owner's published field of
    // this component's name.
    void SetReference_(bool enable);

    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
    std::vector<TComponent*> m_freeNotifies;
    AnsiString m_name;
    int m_tag = 0;
    std::int32_t m_designInfo = 0;
    TComponentState m_state;
    bool m_inserted = false; // the owner was told (AfterConstruction ran)
    bool m_tornDown = false; // destruction's steps 2 to 4 ran
    bool m_tracked = false;  // the reader's lists may hold it (vcl_loading.h)
};

// Points `field` (a reference `holder` keeps to another component) at `value`:
// `holder` hears of the new component's end and no longer of the old one's.
template <class T>
void SetComponentReference(TComponent* holder, T*& field, T* value)
{
    if (field == value)
        return;
    if (field)
        field->RemoveFreeNotification(holder);
    field = value;
    if (value)
        value->FreeNotification(holder);
}

} // namespace Vcl
