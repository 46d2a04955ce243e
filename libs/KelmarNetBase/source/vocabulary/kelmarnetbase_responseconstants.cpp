#include "KelmarNetBase_ResponseConstants.h"

#include "kelmarnetbase_vocabularylist.h"

// Each row defines its objects and enters them in the vocabulary's list; the
// innermost kKelmarNetKind names the namespace a row stands in.
#define KELMARNET_NAMESPACE_BEGIN(kind)                                                                      \
    namespace kind {                                                                                         \
    constexpr const char* kKelmarNetKind = #kind;
#define KELMARNET_NAMESPACE_END(kind) }
#define KELMARNET_ENTRY_NAME(line) kKelmarNetEntry##line
#define KELMARNET_ENTRY(line) KELMARNET_ENTRY_NAME(line)
#define KELMARNET_PAIR_ROW(prefix, tail, text, derived)                                                      \
    const Textura::LightStringT<char> prefix##A_##tail(text);                                                \
    const Textura::LightStringT<char16_t> prefix##W_##tail(u"" text);                                        \
    const KelmarNet::Private::VocabularyListEntry KELMARNET_ENTRY(__LINE__)(                                 \
        {kKelmarNetSide, kKelmarNetKind, #prefix "A_" #tail, #prefix "W_" #tail, &prefix##A_##tail,          \
         &prefix##W_##tail, derived});
#define KELMARNET_PAIR(prefix, tail, text) KELMARNET_PAIR_ROW(prefix, tail, text, false)
#define KELMARNET_PAIR_DERIVED(prefix, tail, text) KELMARNET_PAIR_ROW(prefix, tail, text, true)
#define KELMARNET_WIDE(name, text, derived)                                                                  \
    const Textura::LightStringT<char16_t> name(u"" text);                                                    \
    const KelmarNet::Private::VocabularyListEntry KELMARNET_ENTRY(__LINE__)(                                 \
        {kKelmarNetSide, kKelmarNetKind, nullptr, #name, nullptr, &name, derived});

namespace KelmarNet::ResponseConstants {
constexpr const char* kKelmarNetSide = "ResponseConstants";
constexpr const char* kKelmarNetKind = "";
#include "KelmarNetBase_ResponseConstants.inc"
} // namespace KelmarNet::ResponseConstants
