// The registry's views of a VCL form and a VCL string list: Hivemark stores window
// placements and ordered string lists without knowing the VCL, through IRegForm and
// IRegStrings; these adapters play the two roles for a TForm and a TStrings.
//
// The adapters live as long as their AutoPtr references and own nothing: the form or
// the list must outlive them.
//
// Threads: the user-interface thread only.
#pragma once

#include <Hivemark_FormPlacement.h>
#include <Hivemark_RegStrings.h>

namespace Vcl {
class TForm;
class TStrings;
} // namespace Vcl

namespace orvBasePkg {

// A new adapter of `form`: the placement is the window's normal (restored) rectangle
// and its state (maximized, minimized, else normal), read and written through
// GetWindowPlacement and SetWindowPlacement; a failure of either raises the system
// error. A null form fails the assertion "m_pForm != NULL".
Hivemark::IRegFormPtr GetRegFormInterface(Vcl::TForm* form);
// A new adapter of `strings`, converting between the list's narrow strings and
// UTF-16. A null list fails the assertion "m_pStrings != NULL".
Hivemark::IRegStringsPtr GetRegStringsInterface(Vcl::TStrings* strings);

} // namespace orvBasePkg
