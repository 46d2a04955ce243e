// The sorted-sequence operations: unions, intersections, unique runs and filters of
// sequences (vosk_Sequence.h) whose elements come largest first by a comparer
// (vosk_Compare.h), as the query engine's doc-pointer sequences run from their last
// stored record down. Each input must be so ordered by the comparer given with it; a
// result is ordered so too. A null sequence stands for an empty one: a union passes the
// other input on, an intersection or a filter of it is null. Every result polls the
// terminate status set on it, and hands it on to its inputs: once the status reports
// termination, no result yields anything more.
#pragma once

#include "vosk_Compare.h"
#include "vosk_Inserters.h"
#include "vosk_Iterators.h"
#include "vosk_Match.h"
#include "vosk_Sequence.h"

#include <Holdwell_CoPtr.h>

namespace vosk {

using SequencePtr = Holdwell::CoPtr<ISequence>;

// An empty union of any number of inputs in the comparer's order; equal elements
// of different inputs all pass.
SequencePtr Create_MergeOrSequence(const Holdwell::CoPtrC<ICompare>& comparer);
// Adds an input to a union made by Create_MergeOrSequence without placing it: the
// inputs are ordered (SortSequences) before the next element is read.
void AddInputSequenceUnsorted(const SequencePtr& mergeOr, const SequencePtr& input);
// Adds every input the iterator yields and orders the inputs: ready to read.
void AddInputSequences(const SequencePtr& mergeOr, IteratorT_<SequencePtr> inputs);
// Orders the inputs added unsorted, once.
void SortSequences(const SequencePtr& mergeOr);

// The elements of a and b in the comparer's order (a null input gives the other).
SequencePtr Make_MergeOrSequence(const Holdwell::CoPtrC<ICompare>& comparer, const SequencePtr& a,
                                 const SequencePtr& b);
// The elements of a that have an equal element in b; null when either is null.
SequencePtr Create_MergeAnd2Sequence(const Holdwell::CoPtrC<ICompare>& comparer, const SequencePtr& a,
                                     const SequencePtr& b);
// The first element of every run of equal ones; an empty sequence, never null, for
// a null input.
SequencePtr Make_UniqueSequence(const Holdwell::CoPtrC<ICompare>& comparer, const SequencePtr& input);
// The elements the matcher accepts, in order; null for a null input.
SequencePtr Create_FilteredSequence(const Holdwell::CoPtrC<_IMatch>& matcher, const SequencePtr& input);

// Moves up to `count` elements of the sequence into the inserter; how many (0 for
// a null sequence).
int GetElements(InserterT_<const Holdwell::CoPtr<IUnknown>&> inserter, const SequencePtr& sequence,
                int count);

} // namespace vosk
