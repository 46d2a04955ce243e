// Registration of the standard controls by name, for the readers of form files.
#pragma once

namespace Vcl {

// Registers every standard control class with RegisterClasses (again is quiet).
void RegisterStdControls();
// Takes them out of the registry again.
void UnRegisterStdControls();

} // namespace Vcl
