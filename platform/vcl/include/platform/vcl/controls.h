// The class library's controls: TControl, TGraphicControl, TWinControl,
// TCustomControl and TControlCanvas.
#pragma once

#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_messages.h"
