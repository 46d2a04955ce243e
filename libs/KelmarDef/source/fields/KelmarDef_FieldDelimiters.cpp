#include "KelmarDef_FieldDelimiters.h"

#include "KelmarDef_DefinitionObjects.h"
#include "KelmarDef_DelimiterRule.h"
#include "KelmarDef_FieldDef.h"
#include "KelmarDef_Split.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

#include <vector>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_taghelpers";

using String = Textura::StringT<char16_t>;

std::vector<DelimiterRulePtrC> CollectRules(const Holdwell::AutoPtrC<FieldDef>& fieldDef)
{
    std::vector<DelimiterRulePtrC> rules;
    for (auto it = fieldDef->GetIndexEntriesIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::AutoPtrC<IndexSection> section = it.c_At()->GetIndexSection();
        const DelimiterRulePtrC rule = section->GetDelimiterRule(); // null section: the pointer's error
        if (!rule)
            continue;
        const String id = rule->GetID();
        bool known = false;
        for (const DelimiterRulePtrC& other : rules) {
            const String otherID = other->GetID();
            known = known || Textura::StrCompareBinary(id.c_str(), id.Length(), otherID.c_str(),
                                                       otherID.Length()) == 0;
        }
        if (!known)
            rules.push_back(rule);
    }
    return rules;
}

} // namespace

bool GetMultDescListFromValue(vosk::InserterT<const String&>& out,
                              const Holdwell::AutoPtrC<FieldDef>& fieldDef, const String& value)
{
    const std::vector<DelimiterRulePtrC> rules = CollectRules(fieldDef);
    out.Empty();
    if (rules.empty()) {
        out.Add(value);
        return false;
    }
    for (const DelimiterRulePtrC& rule : rules) {
        Split(out, value, rule->GetDelimiters(), false, rule->GetDelimiterMode(), true, false);
        if (out.Count() > 1)
            return true;
    }
    return false;
}

String GetFirstDelimRuleByTagID(const Holdwell::AutoPtrC<FieldDef>& fieldDef)
{
    for (auto it = fieldDef->GetIndexEntriesIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::AutoPtr<IndexEntry> entry = it.c_At();
        if (!entry)
            continue;
        const Holdwell::AutoPtrC<IndexSection> section = entry->GetIndexSection();
        if (!section)
            continue;
        const DelimiterRulePtrC rule = section->GetDelimiterRule();
        if (!rule || rule->GetDelimitersCount() == 0)
            continue;
        const DelimiterSetW delimiters = rule->GetDelimiters();
        const char16_t first = delimiters.GetFirst().cref_At();
        if (rule->GetDelimiterMode() == dmBlank) {
            const char16_t shown[] = {u' ', first, u' '};
            return String(shown, 3);
        }
        return String(&first, 1);
    }
    return String();
}

namespace DelimiterHelper {

bool FindDelimRuleForFieldDef(const Holdwell::AutoPtrC<FieldDef>& fieldDef, DelimiterRulePtrC& rule)
{
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!fieldDef.IsEmpty()", kFile, __LINE__);
    rule = DelimiterRulePtrC();
    for (auto it = fieldDef->GetIndexEntriesIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::AutoPtrC<IndexEntry> entry(it.c_At());
        if (entry.IsNull())
            Faulter::ThrowAssertException("!pIndexEntry.IsEmpty()", kFile, __LINE__);
        const Holdwell::AutoPtrC<IndexSection> section = entry->GetIndexSection();
        if (section.IsNull())
            continue;
        const DelimiterRulePtrC candidate = section->GetDelimiterRule();
        if (!candidate.IsNull() && candidate->GetDelimitersCount() > 0) {
            rule = candidate;
            return true;
        }
    }
    return false;
}

bool FindDelimsForFieldDef(const Holdwell::AutoPtrC<FieldDef>& fieldDef,
                           vosk::InserterT_<const char16_t&> out, DelimiterModeEnum& mode,
                           const String& defaultDelims)
{
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, __LINE__);
    out.Empty();
    DelimiterRulePtrC rule;
    String delimiters = defaultDelims;
    mode = dmNoBlank;
    if (FindDelimRuleForFieldDef(fieldDef, rule)) {
        delimiters = rule->GetDelimitersAsString();
        mode = rule->GetDelimiterMode();
    }
    for (int i = 0; i < delimiters.Length(); ++i)
        out.Add(delimiters.c_str()[i]);
    return out.Count() > 0;
}

} // namespace DelimiterHelper

} // namespace KelmarDef
