// The class library's image-list unit: image lists and their change links.
#pragma once

#include "platform/vcl/vcl_imagelist.h"
