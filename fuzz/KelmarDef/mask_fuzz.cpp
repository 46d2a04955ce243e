// Mask texts from definitions and the path-panel control (see
// expression_parser_fuzz.h). The simple text is not read back: the mask syntax
// cannot quote every field path and data path a tree may hold (a ")" in a field
// path, a leading blank), so not every accepted tree has a text that reads back.
#include "expression_parser_fuzz.h"

#include <KelmarDef_PathPanelMaskParser.h>
#include <KelmarDef_Segment.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace KelmarDef::PathPanelMask;
    return KelmarFuzz::FuzzExpressionParser<Parser, ExpressionPtr>(data, size, false);
}
