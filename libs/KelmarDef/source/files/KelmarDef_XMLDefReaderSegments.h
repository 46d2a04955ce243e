// What the definition reader's sections below a segment share.
#pragma once

#include "KelmarDef_XMLDefReaderElements.h"

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Tag.h>

namespace KelmarDef {
namespace Private {

// A tag of the set by its ID, exactly, then ignoring case; "Tag %s is not defined."
// when neither finds one.
TagPtr FindTagOrFail(XMLDefReaderImpl& reader, const Textura::LightStringT<char16_t>& id);

// The field definition a "kx:FieldDef" token carries; null for the token of one that
// failed at its start (with errors kept reading goes on inside it).
FieldDefPtr FieldOf(const XMLDefToken& token);
// The same without a reference, valid while the token stands on the stack.
FieldDef* HeldFieldOf(const XMLDefToken& token);

} // namespace Private
} // namespace KelmarDef
