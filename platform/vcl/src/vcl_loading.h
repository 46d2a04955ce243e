// The reader's process-wide bookkeeping (vcl_fixups.cpp): references waiting for
// their component, lists of components read, and the global roots.
//
// A component the reader touches is marked tracked; when a tracked component goes,
// ForgetComponent_ drops the references it made (or whose root it was), clears it
// from every list of components read and takes it off the global roots, so that
// nothing here ever points at a component that is gone.
#pragma once

#include "platform/vcl/vcl_sysutils.h"

#include <cstdint>
#include <vector>

namespace Vcl {

class TComponent;
class TPersistent;
struct TPropInfo;

namespace Private {

// A component reference read and not yet resolved: the property of `instance` (the
// component read, or a sub-object or collection item of it) named `name` in `root`.
struct Fixup
{
    TComponent* component; // the component that made it: it goes with it
    TPersistent* instance;
    const TPropInfo* prop;
    AnsiString name;
    AnsiString path; // the property's path, for the error text
    TComponent* root;
    std::uint64_t tag; // the reader that made it, or 0 when pending process-wide
};

void TrackComponent_(TComponent* component);
void ForgetComponent_(TComponent* component);

std::uint64_t NewFixupTag();
void AddFixup(Fixup fixup);
// Resolves the references of the tag: those found are set (a failure of the setter is
// raised as the reader's error), the others become pending. Pending ones are tried
// with GlobalFixupReferences.
void ResolveFixups(std::uint64_t tag);
void DropFixups(std::uint64_t tag);

// A list of components read whose entries become null when a component goes; it
// registers itself for as long as it lives.
class TrackedList
{
public:
    TrackedList();
    ~TrackedList();
    TrackedList(const TrackedList&) = delete;
    TrackedList& operator=(const TrackedList&) = delete;

    std::vector<TComponent*> items;
};

// The list of the innermost global loading bracket, or null outside one.
TrackedList* GlobalLoadedList();
// Appends the entries still there that `to` does not list yet.
void AppendLoaded(TrackedList& to, const TrackedList& from);
// Calls Loaded for every entry still there, in order, and empties the list.
void CallLoaded(TrackedList& list);
// Clears csLoading and csReading of every entry still there without Loaded.
void AbandonLoaded(TrackedList& list);

void AddGlobalRoot(TComponent* root);
// The name made unique among the global roots other than `root` by "_1", "_2" ...
AnsiString UniqueRootName(TComponent* root, const AnsiString& name);

} // namespace Private
} // namespace Vcl
