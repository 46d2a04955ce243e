// Data-path texts from definition files and masks (see expression_parser_fuzz.h);
// every accepted text also reads back from its stored form to the same tree.
#include "expression_parser_fuzz.h"

#include <KelmarDef_DataPathParser.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace KelmarDef::DataPath;
    return KelmarFuzz::FuzzExpressionParser<Parser, ExpressionPtr>(data, size, true);
}
