/*
 * Keeps the state shared by component readers: references whose target was not there yet, lists of
 * components waiting for Loaded, the global roots and the finder functions. A reader takes a tag
 * from NewFixupTag, adds its fixups under it and resolves them; what stays unresolved is put under
 * tag 0, from where GlobalFixupReferences tries again later. Begin, Notify and EndGlobalLoading
 * form nested brackets, each with a list of its own. One plain mutex guards the whole state, and
 * ForgetComponent_ takes a component out of it.
 */
#include "platform/vcl/vcl_fixups.h"

#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_typinfo.h"
#include "vcl_loading.h"
#include "vcl_resources.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace Vcl {

namespace {

// Everything the readers share. No call leaves this file with the lock held: setters,
// Loaded and the finders run outside it, each on an entry taken out first.
struct LoadingState
{
    std::mutex lock;
    // Tag 0 marks references pending for a later global attempt; other tags belong to one run of
    // resolving.
    std::vector<Private::Fixup> fixups;
    // Not owned: the lists enter and remove themselves in their constructor and destructor, so
    // that a component can be cleared from them wherever they live.
    std::vector<Private::TrackedList*> lists;
    // A stack of the open loading brackets, the innermost last; these lists are owned here.
    std::vector<std::unique_ptr<Private::TrackedList>> brackets;
    std::vector<TComponent*> roots;
    std::vector<TFindGlobalComponent> finders;
    // Starts at 1 because 0 is the tag of the pending fixups.
    std::uint64_t nextTag = 1;
};

LoadingState& State()
{
    static LoadingState state;
    return state;
}

// Takes out the first fixup of the tag; false when there is none.
bool TakeFixup(std::uint64_t tag, Private::Fixup& out)
{
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    // The search starts from the front each time. Resolving runs setters without the lock, and
    // they may add or drop fixups, so no iterator could be kept from one to the next.
    const auto it = std::find_if(state.fixups.begin(), state.fixups.end(),
                                 [&](const Private::Fixup& f) { return f.tag == tag; });
    if (it == state.fixups.end())
        return false;
    out = std::move(*it);
    state.fixups.erase(it);
    return true;
}

// Sets the reference when its component is there; false when it is not (yet).
bool Resolve(const Private::Fixup& fixup)
{
    TComponent* target = FindNestedComponent(fixup.root, fixup.name);
    if (!target)
        return false;
    // A failing setter is reported as a read error that names the component and the property path.
    // The fixup has left the table by then and is not tried again.
    try {
        SetObjectProp(fixup.instance, fixup.prop, target);
    } catch (const Exception& e) {
        Private::ErrRes<EReadError>(Private::IDS_PROPERTY_READ_ERROR, fixup.component->Name(), fixup.path,
                                    e.Message());
    }
    return true;
}

} // namespace

namespace Private {

void TrackComponent_(TComponent* component)
{
    component->m_tracked = true;
}

void CallLoaded_(TComponent* component)
{
    component->Loaded();
}

void ForgetComponent_(TComponent* component)
{
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    // A fixup is of no use once either end of its lookup is gone: the component that holds the
    // reference or the root the name is searched from.
    std::erase_if(state.fixups,
                  [&](const Fixup& f) { return f.component == component || f.root == component; });
    // The entries become null and are not erased, so the others keep their index while CallLoaded
    // walks the list. Were B erased from A, B, C during the turn at index 1, C would move to 1 and
    // be skipped.
    for (TrackedList* list : state.lists)
        std::replace(list->items.begin(), list->items.end(), component, static_cast<TComponent*>(nullptr));
    std::erase(state.roots, component);
}

std::uint64_t NewFixupTag()
{
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    return state.nextTag++;
}

void AddFixup(Fixup fixup)
{
    TrackComponent_(fixup.component);
    if (fixup.root)
        TrackComponent_(fixup.root);
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.fixups.push_back(std::move(fixup));
}

void ResolveFixups(std::uint64_t tag)
{
    Fixup fixup;
    // The tag must not be 0. An unresolved fixup goes back under 0, so with that tag the loop
    // would take the same one out again and again.
    while (TakeFixup(tag, fixup)) {
        if (Resolve(fixup))
            continue;
        fixup.tag = 0;
        LoadingState& state = State();
        const std::lock_guard<std::mutex> hold(state.lock);
        state.fixups.push_back(std::move(fixup));
    }
}

void DropFixups(std::uint64_t tag)
{
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    std::erase_if(state.fixups, [&](const Fixup& f) { return f.tag == tag; });
}

TrackedList::TrackedList()
{
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    // The address is stored, so a list has to stay where it was built.
    state.lists.push_back(this);
}

TrackedList::~TrackedList()
{
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    std::erase(state.lists, this);
}

TrackedList* GlobalLoadedList()
{
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    return state.brackets.empty() ? nullptr : state.brackets.back().get();
}

namespace {
// The entry at `index` of the list, read under the lock (a component going clears it).
bool EntryAt(TrackedList& list, std::size_t index, TComponent*& component)
{
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    // The size is read at each step, so entries appended by a running Loaded are reached as well.
    if (index >= list.items.size())
        return false;
    component = list.items[index];
    return true;
}
} // namespace

void AppendLoaded(TrackedList& to, const TrackedList& from)
{
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    // A component read twice in one bracket (a frame's own file, then its host's
    // values for it) is listed once, so that Loaded runs for it once.
    for (TComponent* component : from.items)
        if (component && std::find(to.items.begin(), to.items.end(), component) == to.items.end())
            to.items.push_back(component);
}

void CallLoaded(TrackedList& list)
{
    TComponent* component = nullptr;
    // Loaded runs without the lock, one entry at a time. It may therefore read further components
    // or free some that are still to come; a freed one shows up as null and is passed over.
    for (std::size_t i = 0; EntryAt(list, i, component); ++i)
        if (component)
            CallLoaded_(component);
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    list.items.clear();
}

void AbandonLoaded(TrackedList& list)
{
    TComponent* component = nullptr;
    for (std::size_t i = 0; EntryAt(list, i, component); ++i)
        if (component) {
            // The counterpart of CallLoaded for a failed read: the components leave the reading
            // and loading states, but Loaded is not run on them.
            component->SetFilerState_(csReading, false);
            component->SetFilerState_(csLoading, false);
        }
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    list.items.clear();
}

void AddGlobalRoot(TComponent* root)
{
    TrackComponent_(root);
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    if (std::find(state.roots.begin(), state.roots.end(), root) == state.roots.end())
        state.roots.push_back(root);
}

AnsiString UniqueRootName(TComponent* root, const AnsiString& name)
{
    // The search takes the lock itself, so UniqueRootName must not be called with it held. A name
    // that finds the root itself counts as free.
    const auto taken = [&](const AnsiString& candidate) {
        TComponent* found = FindGlobalComponent(candidate);
        return found != nullptr && found != root;
    };
    if (name.IsEmpty() || !taken(name))
        return name;
    // With Form1 and Form1_1 in use, the tries are Form1_1 and then Form1_2, which is returned.
    // The name is not reserved.
    for (int i = 1;; ++i) {
        const AnsiString candidate = AnsiString::_Format("%s_%d", name, i);
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace Private

void RegisterFindGlobalComponentProc(TFindGlobalComponent proc)
{
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    if (std::find(state.finders.begin(), state.finders.end(), proc) == state.finders.end())
        state.finders.push_back(proc);
}

void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc)
{
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    std::erase(state.finders, proc);
}

TComponent* FindGlobalComponent(const AnsiString& name)
{
    if (name.IsEmpty())
        return nullptr;
    std::vector<TFindGlobalComponent> finders;
    {
        LoadingState& state = State();
        const std::lock_guard<std::mutex> hold(state.lock);
        // Registered roots come before the finders, whatever the finders would return.
        for (TComponent* root : state.roots)
            if (SameText(root->Name(), name))
                return root;
        // The finders are called from a copy, after the lock is gone, because they are foreign
        // code and may call back into these functions.
        finders = state.finders;
    }
    for (TFindGlobalComponent finder : finders)
        if (TComponent* found = finder(name))
            return found;
    return nullptr;
}

TComponent* FindNestedComponent(TComponent* root, const AnsiString& path)
{
    TComponent* component = nullptr;
    int start = 0;
    const int length = path.Length();
    // The comparison includes length so that an empty last part is seen: "A." comes round with
    // start at 2, finds an empty name and fails, as do an empty path and "A..B".
    while (start <= length) {
        int end = start;
        while (end < length && path[end] != '.')
            ++end;
        const AnsiString name(path.c_str() + start, end - start);
        if (name.IsEmpty())
            return nullptr;
        // For "Form2.Edit1" the first part is looked for among the root's components, then as the
        // root's own name, then globally. Edit1 is then searched in what was found, with no such
        // fallback.
        if (!component) {
            component = root ? root->FindComponent(name) : nullptr;
            if (!component && root && SameText(root->Name(), name))
                component = root;
            if (!component)
                component = FindGlobalComponent(name);
        } else {
            component = component->FindComponent(name);
        }
        if (!component)
            return nullptr;
        start = end + 1;
    }
    return component;
}

void BeginGlobalLoading()
{
    // The list is made before the lock is taken: its constructor locks the same mutex, which is
    // not recursive.
    auto list = std::make_unique<Private::TrackedList>();
    LoadingState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.brackets.push_back(std::move(list));
}

void NotifyGlobalLoading()
{
    // References are set before Loaded runs, so that Loaded can already see the components they
    // point to.
    GlobalFixupReferences();
    if (Private::TrackedList* list = Private::GlobalLoadedList())
        Private::CallLoaded(*list);
}

void EndGlobalLoading()
{
    std::unique_ptr<Private::TrackedList> list;
    {
        LoadingState& state = State();
        const std::lock_guard<std::mutex> hold(state.lock);
        // An end without a matching begin does nothing.
        if (state.brackets.empty())
            return;
        list = std::move(state.brackets.back());
        state.brackets.pop_back();
    }
    // The list unregisters itself as it goes, outside the lock.
}

void GlobalFixupReferences()
{
    // The pending ones are retagged first, so that those still unresolved, pending
    // again under 0, are not taken twice.
    const std::uint64_t tag = Private::NewFixupTag();
    const auto retag = [](std::uint64_t from, std::uint64_t to) {
        LoadingState& state = State();
        const std::lock_guard<std::mutex> hold(state.lock);
        for (Private::Fixup& fixup : state.fixups)
            if (fixup.tag == from)
                fixup.tag = to;
    };
    retag(0, tag);
    // If a setter throws, its own fixup is lost; those not yet tried go back under 0 for the next
    // attempt.
    try {
        Private::ResolveFixups(tag);
    } catch (...) {
        retag(tag, 0); // the rest stays pending
        throw;
    }
}

} // namespace Vcl
