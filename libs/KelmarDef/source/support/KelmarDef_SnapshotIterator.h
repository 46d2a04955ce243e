// The library's short name for vosk's snapshot iterator: an iterator over a copy of
// a collection, taken under the owner's lock and valid whatever later happens to it.
#pragma once

#include <KelmarDef_LanguageTexts.h>

#include <vosk_Pairs.h>
#include <vosk_SnapshotIterator.h>

#include <utility>
#include <vector>

namespace KelmarDef {
namespace Private {

template <class T>
vosk::IteratorT_<T> Snapshot(std::vector<T> items)
{
    return vosk::MakeSnapshotIterator(std::move(items));
}

// The texts as pairs of language and text, ascending by language.
inline vosk::IteratorT_<vosk::PairT<unsigned long, LanguageTexts::String>>
Snapshot(const LanguageTexts& texts)
{
    std::vector<vosk::PairT<unsigned long, LanguageTexts::String>> items;
    items.reserve(static_cast<std::size_t>(texts.Count()));
    for (const auto& [lcid, text] : texts)
        items.emplace_back(lcid, text);
    return Snapshot(std::move(items));
}

} // namespace Private
} // namespace KelmarDef
