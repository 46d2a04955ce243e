// The library's short name for vosk's snapshot iterator: an iterator over a copy of
// a collection, taken under the owner's lock and valid whatever later happens to it.
#pragma once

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

} // namespace Private
} // namespace KelmarDef
