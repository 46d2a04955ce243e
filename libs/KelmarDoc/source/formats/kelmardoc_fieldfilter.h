// The options that every document writer of this folder applies to a field alike:
// reference data, hierarchical fields and sensitive data can each be left out.
// Emptiness is each format's own rule and is not tested here.
#pragma once

#include <kelmardoc_field.h>

namespace KelmarDoc {
namespace Private {

struct FieldFilter
{
    bool writeForeignFields = false;
    bool writeHierarchicalFields = false;
    bool writeSensitiveData = true;

    // The tests run in this order: reference data, hierarchical, sensitive.
    bool Passes(const Field& field) const
    {
        if (!writeForeignFields && field.IsReferenceData())
            return false;
        if (!writeHierarchicalFields && field.IsHierarchical())
            return false;
        if (!writeSensitiveData) {
            const Field::FieldDefPtrC& def = field.GetFieldDef();
            if (def && def->IsSensitive())
                return false;
        }
        return true;
    }
};

} // namespace Private
} // namespace KelmarDoc
