// The response side of the XML vocabulary (see KelmarNetBase_Vocabulary.h).
#pragma once

#include "KelmarNetBase_Vocabulary.h"

namespace KelmarNet::ResponseConstants {
#include "KelmarNetBase_ResponseConstants.inc"
} // namespace KelmarNet::ResponseConstants
