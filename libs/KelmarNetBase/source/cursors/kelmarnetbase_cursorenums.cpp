/*
 * Gives the five cursor enumerations their texts. Each table holds one enumeration's texts,
 * spelled exactly like its enumerators, and the macro rows below pair each table with its type. An
 * enumerator added later needs its text here as well, or it has none to convert to.
 */
#include "KelmarNetBase_CursorEnums.h"

#include <vosk_EnumNames.h>

namespace KelmarNet {

namespace {

const vosk::EnumNameTableT<CursorDirectionEnum> kDirections{"cdiForward", "cdiBackward"};
const vosk::EnumNameTableT<CursorEdgeStatusEnum> kEdgeStatuses{"cesUnknown", "cesBeforeEdge", "cesAtEdge",
                                                               "cesAfterEdge"};
const vosk::EnumNameTableT<CursorFetchModeEnum> kFetchModes{"cfmGet", "cfmPeek"};
const vosk::EnumNameTableT<CursorMoveEnum> kMoves{"cmvFirst", "cmvPrev", "cmvNext", "cmvLast"};
const vosk::EnumNameTableT<OpenCursorModeEnum> kOpenModes{"ocmBegin", "ocmEnd"};

} // namespace

VOSK_DEFINE_ENUM_TEXTS(CursorDirectionEnum, kDirections)
VOSK_DEFINE_ENUM_TEXTS(CursorEdgeStatusEnum, kEdgeStatuses)
VOSK_DEFINE_ENUM_TEXTS(CursorFetchModeEnum, kFetchModes)
VOSK_DEFINE_ENUM_TEXTS(CursorMoveEnum, kMoves)
VOSK_DEFINE_ENUM_TEXTS(OpenCursorModeEnum, kOpenModes)

} // namespace KelmarNet
