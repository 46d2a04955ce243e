// The request side of the XML vocabulary (see KelmarNetBase_Vocabulary.h).
#pragma once

#include "KelmarNetBase_Vocabulary.h"

namespace KelmarNet::RequestConstants {
#include "KelmarNetBase_RequestConstants.inc"
} // namespace KelmarNet::RequestConstants
