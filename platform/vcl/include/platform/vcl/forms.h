// The class library's forms: scrolling containers, scroll boxes, frames and forms.
#pragma once

#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_frame.h"
#include "platform/vcl/vcl_scrollbox.h"
#include "platform/vcl/vcl_scrolling.h"
