// The request side of the XML vocabulary (see KelmarNetBase_Vocabulary.h).
#pragma once

#include "KelmarNetBase_Vocabulary.h"

#define KELMARNET_NAMESPACE_BEGIN(kind) namespace kind {
#define KELMARNET_NAMESPACE_END(kind) }
#define KELMARNET_PAIR(prefix, tail, text)                                                                   \
    extern const Textura::LightStringT<char> prefix##A_##tail;                                               \
    extern const Textura::LightStringT<char16_t> prefix##W_##tail;
#define KELMARNET_PAIR_DERIVED(prefix, tail, text) KELMARNET_PAIR(prefix, tail, text)
#define KELMARNET_WIDE(name, text, derived) extern const Textura::LightStringT<char16_t> name;

namespace KelmarNet::RequestConstants {
#include "KelmarNetBase_RequestConstants.inc"
} // namespace KelmarNet::RequestConstants

#undef KELMARNET_NAMESPACE_BEGIN
#undef KELMARNET_NAMESPACE_END
#undef KELMARNET_PAIR
#undef KELMARNET_PAIR_DERIVED
#undef KELMARNET_WIDE
