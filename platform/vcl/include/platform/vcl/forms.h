// The class library's forms: TScrollingWinControl and TCustomForm.
#pragma once

#include "platform/vcl/vcl_forms.h"
