// The walk over a thesaurus: depth-first pre-order over its forest (the roots in the
// order of the root list, under every node its children in list order), forwards and
// backwards, from the position an ID path names. A node under several parents is met
// once under each: a position is a node together with the path that led to it.
//
// ID path: node IDs joined by "\"; white space before an ID and blanks after it are
// ignored, a "\" at the very end ends the path, and the empty path names the first
// root. The first ID may name any node, each further one a child of the one before.
#pragma once

#include "KelmarThes_Interfaces.h"

#include <vosk_Iterators.h>

namespace KelmarThes {

class ThesIterator : public vosk::BiIteratorT_<IThesNodePtr>
{
public:
    // Stands at the node the path names. An unknown ID raises "Could not find node
    // with ID '<id>'", an ID that names no child of the one before "Could not resolve
    // Thesaurus IDPath '<path>'"; a thesaurus of another implementation raises the
    // invalid-cast error.
    ThesIterator(Holdwell::CoPtrC<IThesaurus> thesaurus, const Textura::StringT<char16_t>& idPath);
    ThesIterator(const ThesIterator& other) = default;
    ThesIterator& operator=(const ThesIterator& other) = default;

    // Clones are ThesIterators again.
    Holdwell::RefPtr<vosk::IteratorT<IThesNodePtr>> CreateIteratorClone() const override;
    Holdwell::RefPtr<vosk::BiIteratorT<IThesNodePtr>> CreateBiIteratorClone() const override;

    // The ID path and descriptor path of the current position (a new iterator made
    // from the ID path stands at the same position); both empty without one.
    PathInfo GetCurrentPathInfo() const;

private:
    explicit ThesIterator(Holdwell::RefPtr<vosk::BiIteratorT<IThesNodePtr>> it);
};

} // namespace KelmarThes
