// Global roots, references resolved after reading, and global loading.
//
// Global roots are the components that other roots' form files may name in a
// qualified reference ("DataModule1.Table1"): every root read by ReadRootComponent
// (until it goes), and what the registered finders answer (the forms and data modules
// of the user interface register theirs).
//
// A reference that the reader could not resolve within its own root stays pending
// process-wide: each later ReadRootComponent, GlobalFixupReferences and
// NotifyGlobalLoading try it again, and it is dropped when the component that made it
// (or its root) goes.
//
// Global loading: between BeginGlobalLoading and EndGlobalLoading the readers call no
// Loaded and list what they read in one shared list; NotifyGlobalLoading resolves the
// pending references and then calls Loaded for everything listed, in the order read.
// Brackets nest; each has its own list. All of this belongs to the user-interface
// thread, as the reading of forms does; the lists are guarded all the same.
#pragma once

#include "platform/vcl/vcl_sysutils.h"

namespace Vcl {

class TComponent;

using TFindGlobalComponent = TComponent* (*)(const AnsiString& name);

void RegisterFindGlobalComponentProc(TFindGlobalComponent proc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc);
// The global root of that name (ASCII case ignored); null when none.
TComponent* FindGlobalComponent(const AnsiString& name);
// A component named by a path of names ("Edit1", "Frame1.Edit1", "DataModule1.Table1"):
// the first step among the root's components, then the root itself, then the global
// roots; each further step among the components of the one before. Null when none.
TComponent* FindNestedComponent(TComponent* root, const AnsiString& path);

void BeginGlobalLoading();
void NotifyGlobalLoading();
void EndGlobalLoading();
// Tries every pending reference again.
void GlobalFixupReferences();

} // namespace Vcl
