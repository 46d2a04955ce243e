// Look-ups of a segment that take no count on what they find, for readers that ask
// the shared definitions for every field they read, from many threads at once.
#pragma once

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>

#include <Holdwell_AutoPtr.h>
#include <Textura_LightString.h>

namespace KelmarDef {

class FieldDef;

// The root field definition of `segment` for the exact tag ID, as FindRootFieldDef
// answers it, but without a count taken: valid for as long as the segment holds the
// definition, which its caller makes sure of (it holds the segment, and nothing edits
// the segment meanwhile). Null when there is none. A segment of another kind than the
// model's own answers through FindRootFieldDef, counted in `holder`.
const FieldDef* FindRootFieldDefInPlace(ISegment& segment, const Textura::LightStringT<char16_t>& tagID,
                                        Holdwell::AutoPtr<FieldDef>& holder);

// The top-level field definitions of `segment` in its order, as GetRootFieldDefsIterator
// gives them, but read in place: no count is taken on the list or on what it holds.
// Valid while the caller holds the segment and nothing changes its top level. Null for
// a segment of another kind than the model's own, which is walked through the iterator.
const FieldDefTree::ChildList* RootFieldDefsInPlace(const ISegment& segment);

} // namespace KelmarDef
