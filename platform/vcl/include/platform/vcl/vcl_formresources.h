// Reading a component's compiled-in form files: those of its class and of the classes
// between it and a root ancestor (the form or frame class of the class library).
//
// Each class's form file is an RT_RCDATA resource of the module its class record is
// written in, named by the class's name (ASCII case ignored), as kelmar_form_resources
// compiles it in. It holds the text form as written, converted on each read, or the
// binary form when it begins with the signature "TPF0".
//
// Threads: the user-interface thread only, as every reading of forms.
#pragma once

#include "platform/vcl/vcl_classinfo.h"

namespace Vcl {

class TComponent;

// Reads into `instance`, in turn, the form file of each class from the one below
// `rootAncestor` down to the instance's own class, skipping a class without one, all
// in one global loading bracket (the one open already, if any): Loaded runs once the
// last file is read. The
// instance is the root of each read, so the published fields of its class are set to
// the components made and the events are bound to its published methods by name.
// False when no class of the chain has a form file (nothing is read then).
//
// Failures: the reader's error passes on as it is (a text file's with its line), and
// the instance is left owning none of the components the reads made.
bool InitInheritedComponent(TComponent* instance, TClass rootAncestor);

} // namespace Vcl
