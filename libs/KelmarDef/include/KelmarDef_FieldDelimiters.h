// How a field's value splits into descriptors: the delimiter rules of the index
// sections the field's index entries point to, each rule once, in the order the
// entries first reach it.
#pragma once

#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_Enums.h>

#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>
#include <vosk_Inserters.h>

namespace KelmarDef {

class FieldDef;

// Splits the value by each rule in turn (no empty terms) and answers true at the
// first rule that gives more than one descriptor. Without any rule the value itself
// is the one element (false); when no rule splits it, `out` holds the last rule's
// split. An index entry without a section raises the null-pointer error.
bool GetMultDescListFromValue(vosk::InserterT<const Textura::StringT<char16_t>&>& out,
                              const Holdwell::AutoPtrC<FieldDef>& fieldDef,
                              const Textura::StringT<char16_t>& value);

// The first delimiter of the field's first rule with delimiters, as shown between
// descriptors (with a blank on each side in blank mode); empty when there is none.
Textura::StringT<char16_t> GetFirstDelimRuleByTagID(const Holdwell::AutoPtrC<FieldDef>& fieldDef);

namespace DelimiterHelper {

// The rule of the first section of the field's index entries whose rule has at least
// one delimiter; false (and `rule` empty) when there is none. Entries whose section has
// gone are passed over; an empty field fails "!fieldDef.IsEmpty()", an empty entry
// "!pIndexEntry.IsEmpty()".
bool FindDelimRuleForFieldDef(const Holdwell::AutoPtrC<FieldDef>& fieldDef, DelimiterRulePtrC& rule);

// Empties `out` and fills it with the characters of that rule, with its mode, or else
// those of `defaultDelims` with dmNoBlank; true when `out` then holds any. An empty
// field fails "!pFieldDef.IsEmpty()".
bool FindDelimsForFieldDef(const Holdwell::AutoPtrC<FieldDef>& fieldDef,
                           vosk::InserterT_<const char16_t&> out, DelimiterModeEnum& mode,
                           const Textura::StringT<char16_t>& defaultDelims);

} // namespace DelimiterHelper

} // namespace KelmarDef
