/*
 * Defines the response side's constants in the same way, listed under the response side's name.
 */
#include "KelmarNetBase_ResponseConstants.h"

#include "kelmarnetbase_vocabularylist.h"

namespace KelmarNet::ResponseConstants {
constexpr const char* kKelmarNetSide = "ResponseConstants";
constexpr const char* kKelmarNetKind = "";
#include "KelmarNetBase_ResponseConstants.inc"
} // namespace KelmarNet::ResponseConstants
