// The class library's dialogs unit: the common dialogs, the message-box form and
// ShowMessage.
#pragma once

#include "platform/vcl/vcl_dialogs.h"
#include "platform/vcl/vcl_msgform.h"
