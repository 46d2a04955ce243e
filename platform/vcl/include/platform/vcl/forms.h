// The class library's forms: scrolling containers, scroll boxes, frames, forms, the
// application, its events and the screen.
#pragma once

#include "platform/vcl/vcl_appevents.h"
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_frame.h"
#include "platform/vcl/vcl_scrollbox.h"
#include "platform/vcl/vcl_scrolling.h"
#include "platform/vcl/vcl_screen.h"
