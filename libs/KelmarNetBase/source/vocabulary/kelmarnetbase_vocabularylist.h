// The list behind VocabularyEntries(), filled while the library's static
// initialisation defines the names and only read afterwards; and the rows of the
// tables redefined to define the objects and enter each in the list. A file that
// includes this header after a side's public header and then that side's table,
// inside the side's namespace with kKelmarNetSide and kKelmarNetKind set, defines
// the side. The innermost kKelmarNetKind names the namespace a row stands in.
#pragma once

#include "KelmarNetBase_Vocabulary.h"

namespace KelmarNet::Private {

// A namespace-scope object per name: constructing it enters the name in the list.
struct VocabularyListEntry
{
    explicit VocabularyListEntry(const VocabularyEntry& entry);
};

} // namespace KelmarNet::Private

#undef KELMARNET_NAMESPACE_BEGIN
#undef KELMARNET_PAIR
#undef KELMARNET_PAIR_DERIVED
#undef KELMARNET_WIDE

#define KELMARNET_NAMESPACE_BEGIN(kind)                                                                      \
    namespace kind {                                                                                         \
    constexpr const char* kKelmarNetKind = #kind;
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
