// The six comparisons of the condition and query languages: their codes, operator
// texts and logical negation.
//
//   | code | kind  | operator | Toggle |
//   |------|-------|----------|--------|
//   | 0    | cmpEQ | " = "    | cmpNE  |
//   | 1    | cmpNE | " <> "   | cmpEQ  |
//   | 2    | cmpGT | " > "    | cmpLE  |
//   | 3    | cmpLT | " < "    | cmpGE  |
//   | 4    | cmpGE | " >= "   | cmpLT  |
//   | 5    | cmpLE | " <= "   | cmpGT  |
//
// Toggle negates (not greater is less or equal); it does not swap the operands.
// The codes are stored by the languages that use them.
#pragma once

#include <Streams_Interfaces.h>
#include <Textura_String.h>

#include <cstdint>

namespace ZEPT {

enum ComparisonKindEnum : std::int32_t
{
    cmpEQ = 0,
    cmpNE = 1,
    cmpGT = 2,
    cmpLT = 3,
    cmpGE = 4,
    cmpLE = 5,
};

// A code outside 0 to 5 raises the assertion "kind == cmpNE".
ComparisonKindEnum Toggle(ComparisonKindEnum kind);
// The operator with one blank on each side; a code outside 0 to 5 raises an
// assertion.
Textura::StringT<char16_t> GetOperator(ComparisonKindEnum kind);
// Writes GetOperator(kind) and returns the stream.
Streams::TextWriteStreamT<char16_t>& WriteOperator(Streams::TextWriteStreamT<char16_t>& stream,
                                                   ComparisonKindEnum kind);

} // namespace ZEPT
