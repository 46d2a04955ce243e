// Tag paths from field paths. A field path ("K/A[2].B": a block key, "/", then the
// tags of the steps with their repetitions) names one field below a block; its tag
// path ("A.B") names the field definition, as the definitions' tag-path functions
// read it.
#pragma once

#include <Textura_String.h>

namespace KelmarDoc {
namespace TagHelpers {

// The tags of the steps joined by ".", without repetitions and without whatever
// stands up to the last "/". `lastIndex` becomes the number of the last repetition
// read (0 when the path has none). A step without a tag ("A..B") gives an empty text.
// A bad number in brackets or an unclosed bracket gives an empty text, or with
// `raiseErrors` raises "'x' is not a valid number in brackets in FieldPath: 'A[x]'"
// or "Unclosed brackets in FieldPath: 'A[2'".
Textura::StringT<char16_t> FieldPathToTagPath(const Textura::StringT<char16_t>& fieldPath, int& lastIndex,
                                              bool raiseErrors);
Textura::StringT<char16_t> FieldPathToTagPath(const Textura::StringT<char16_t>& fieldPath, bool raiseErrors);

} // namespace TagHelpers
} // namespace KelmarDoc
