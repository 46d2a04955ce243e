// Registration of the bars, tabs and pages by name, for the readers of form files:
// TToolBar, TToolButton, TTabControl, TPageControl, TTabSheet, TStatusBar,
// TProgressBar, TPageScroller, TCoolBar and TControlBar.
#pragma once

namespace Vcl {

// Registers each of them with RegisterClass (again is quiet).
void RegisterBarControls();
// Takes them out of the registry again.
void UnRegisterBarControls();

} // namespace Vcl
