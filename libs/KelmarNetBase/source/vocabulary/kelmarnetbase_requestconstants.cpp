/*
 * Defines the request side's constants from their table and lists each under that side.
 */
#include "KelmarNetBase_RequestConstants.h"

#include "kelmarnetbase_vocabularylist.h"

namespace KelmarNet::RequestConstants {
constexpr const char* kKelmarNetSide = "RequestConstants";
constexpr const char* kKelmarNetKind = "";
#include "KelmarNetBase_RequestConstants.inc"
} // namespace KelmarNet::RequestConstants
