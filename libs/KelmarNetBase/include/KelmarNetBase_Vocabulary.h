// The names of the XML requests and responses that the document server and its
// clients exchange: element names, attribute names, request type strings and fixed
// attribute values, each spelled in exactly one place.
//
// Both sides of the vocabulary are kept as one table per side
// (KelmarNetBase_RequestConstants.inc, KelmarNetBase_ResponseConstants.inc), one
// row per name: the row's namespace, the name's prefix and tail, and its one
// literal. A row of KELMARNET_PAIR gives two objects over that literal, narrow
// (prefix A_ tail) and wide (prefix W_ tail); KELMARNET_PAIR_DERIVED is the same
// for a text that is the name's tail in words ("TABLE_NAME" -> "TableName");
// KELMARNET_WIDE gives a wide object alone. The including file defines the macros
// to declare, define or list the objects.
#pragma once

#include <Textura_LightString.h>

#include <cstddef>

namespace KelmarNet {

// One name of the vocabulary, as listed by VocabularyEntries().
struct VocabularyEntry
{
    const char* side;       // "RequestConstants" or "ResponseConstants"
    const char* kind;       // the nested namespace, empty for the side's own names
    const char* narrowName; // null for a wide-only name
    const char* wideName;
    const Textura::LightStringT<char>* narrow; // null for a wide-only name
    const Textura::LightStringT<char16_t>* wide;
    bool derived; // the text is the name's tail in words
};

// Every name of both sides, each side in its table's order.
const VocabularyEntry* VocabularyEntries(std::size_t& count);

} // namespace KelmarNet

// The rows of the tables as declarations of the exported objects. The library's own
// sources redefine them to define the objects.
#define KELMARNET_NAMESPACE_BEGIN(kind) namespace kind {
#define KELMARNET_NAMESPACE_END(kind) }
#define KELMARNET_PAIR(prefix, tail, text)                                                                   \
    extern const Textura::LightStringT<char> prefix##A_##tail;                                               \
    extern const Textura::LightStringT<char16_t> prefix##W_##tail;
#define KELMARNET_PAIR_DERIVED(prefix, tail, text) KELMARNET_PAIR(prefix, tail, text)
#define KELMARNET_WIDE(name, text, derived) extern const Textura::LightStringT<char16_t> name;
