// The check of the references between segments, document definitions and block
// definitions that the definition reader runs when "kx:DocumentDefs" ends, over
// everything read up to there.
#pragma once

#include <KelmarDef_DefinitionSet.h>

namespace KelmarDef {
namespace Private {

// The repairing pass: every reference whose source document definition, source
// segment or source fields cannot be found is reported and taken out of its segment,
// and then one error lists them all (cut at 940 characters). Sound pairs mark their
// source fields as primary reference fields. Returns normally when nothing is broken.
void CheckReferences(const DefinitionSetPtr& set);

// The strict pass, for a set the first pass found sound: raises at the first source
// field that is missing, or that has no SQL destination and is not its segment's key.
void CheckReferenceSources(const DefinitionSetPtr& set);

} // namespace Private
} // namespace KelmarDef
