// The class library's graphics unit: colours, fonts, pens, brushes, the canvas,
// bitmaps, icons and pictures.
#pragma once

#include "platform/vcl/vcl_bitmap.h"
#include "platform/vcl/vcl_canvas.h"
#include "platform/vcl/vcl_colors.h"
#include "platform/vcl/vcl_graphicsobjects.h"
#include "platform/vcl/vcl_icon.h"
#include "platform/vcl/vcl_picture.h"
