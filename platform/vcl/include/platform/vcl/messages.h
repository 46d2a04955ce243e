// The class library's messages: the message record, its typed views and the CM_ and
// CN_ numbers.
#pragma once

#include "platform/vcl/vcl_messages.h"
