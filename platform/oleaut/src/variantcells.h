// How an array of VARIANTs copies and releases its cells. A VARIANT may hold an array
// and an array may hold VARIANTs; the array code lies below the VARIANT code and calls
// it only through these two functions, which the VARIANT code installs when the
// library loads (before anything can make an array).
#pragma once

#include "platform/oletypes.h"

namespace platform::oleaut {

struct VariantCells
{
    HRESULT (*copy)(VARIANT* dest, const VARIANT* src); // as VariantCopy
    HRESULT (*clear)(VARIANT* var);                     // as VariantClear
};

// Installs the functions; called once at load.
void SetVariantCells(const VariantCells& cells);

} // namespace platform::oleaut
