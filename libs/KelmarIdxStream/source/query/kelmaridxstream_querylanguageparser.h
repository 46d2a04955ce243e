// The reading of query texts: what ends a bare term (a name or value written without
// quotes), which the parser hands to its text stream's ReadUntil.
#pragma once

namespace KelmarIdxStream_QueryLanguage {

// True for white space (Textura::IsSpace) and for "(", ")", "=", "<" and ">", the
// characters that may follow a term without a blank: "Titel[T1]=x" and "(a)" end their
// terms there. Every other code unit ("!", "*", "'", '"' among them) belongs to the
// term.
bool IsTermDelimiter(char16_t ch);

} // namespace KelmarIdxStream_QueryLanguage
