#include "ZEPT_CompareUtils.h"

#include <Faulter_Errors.h>

namespace ZEPT {

namespace {

constexpr const char kFile[] = "source\\zept_compareutils";

const char16_t* const g_ComparisonOperators[] = {u" = ", u" <> ", u" > ", u" < ", u" >= ", u" <= "};

} // namespace

ComparisonKindEnum Toggle(ComparisonKindEnum kind)
{
    switch (kind) {
    case cmpEQ:
        return cmpNE;
    case cmpNE:
        return cmpEQ;
    case cmpGT:
        return cmpLE;
    case cmpLT:
        return cmpGE;
    case cmpGE:
        return cmpLT;
    case cmpLE:
        return cmpGT;
    }
    Faulter::ThrowAssertException("kind == cmpNE", kFile, __LINE__);
}

Textura::StringT<char16_t> GetOperator(ComparisonKindEnum kind)
{
    if (!(0 <= static_cast<int>(kind)))
        Faulter::ThrowAssertException("0 <= (int)kind", kFile, __LINE__);
    if (!(static_cast<int>(kind) <
          static_cast<int>(sizeof(g_ComparisonOperators) / sizeof(g_ComparisonOperators[0]))))
        Faulter::ThrowAssertException(
            "(int)kind < sizeof(g_ComparisonOperators) / sizeof(g_ComparisonOperators[0])", kFile, __LINE__);
    return Textura::StringT<char16_t>(g_ComparisonOperators[static_cast<int>(kind)]);
}

Streams::TextWriteStreamT<char16_t>& WriteOperator(Streams::TextWriteStreamT<char16_t>& stream,
                                                   ComparisonKindEnum kind)
{
    stream.WriteString(Textura::LightStringT<char16_t>(GetOperator(kind)));
    return stream;
}

} // namespace ZEPT
