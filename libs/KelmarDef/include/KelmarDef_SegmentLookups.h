// Look-ups of a segment that take no count on what they find, for readers that ask
// the shared definitions for every field they read, from many threads at once.
#pragma once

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

} // namespace KelmarDef
