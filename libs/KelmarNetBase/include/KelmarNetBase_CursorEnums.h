// The values that drive the server's index cursors and report their edges, and
// their text forms in requests and responses (each value's text is its name).
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>

namespace KelmarNet {

enum CursorDirectionEnum
{
    cdiForward = 0,
    cdiBackward = 1,
};

enum CursorEdgeStatusEnum
{
    cesUnknown = 0,
    cesBeforeEdge = 1,
    cesAtEdge = 2,
    cesAfterEdge = 3,
};

enum CursorFetchModeEnum
{
    cfmGet = 0,
    cfmPeek = 1,
};

// Fixed to int: a move request meets any value a caller casts to it and refuses the
// ones outside the four with its assertion.
enum CursorMoveEnum : int
{
    cmvFirst = 0,
    cmvPrev = 1,
    cmvNext = 2,
    cmvLast = 3,
};

enum OpenCursorModeEnum
{
    ocmBegin = 0,
    ocmEnd = 1,
};

// Per enumeration E: the value's text (empty for a value that has none); the value
// of a text, compared exactly (false and `out` untouched for any other text); and
// E_GetEnumStringsA/W, each text once, in no particular order.
#define KELMARNET_DECLARE_ENUM_TEXTS(E)                                                                      \
    Textura::StringT<char> EnumToStringA(E value);                                                           \
    Textura::StringT<char16_t> EnumToStringW(E value);                                                       \
    bool StringAToEnum(const Textura::LightStringT<char>& text, E& out);                                     \
    bool StringWToEnum(const Textura::LightStringT<char16_t>& text, E& out);                                 \
    vosk::IteratorT_<Textura::StringT<char>> E##_GetEnumStringsA();                                          \
    vosk::IteratorT_<Textura::StringT<char16_t>> E##_GetEnumStringsW();

KELMARNET_DECLARE_ENUM_TEXTS(CursorDirectionEnum)
KELMARNET_DECLARE_ENUM_TEXTS(CursorEdgeStatusEnum)
KELMARNET_DECLARE_ENUM_TEXTS(CursorFetchModeEnum)
KELMARNET_DECLARE_ENUM_TEXTS(CursorMoveEnum)
KELMARNET_DECLARE_ENUM_TEXTS(OpenCursorModeEnum)

#undef KELMARNET_DECLARE_ENUM_TEXTS

} // namespace KelmarNet
