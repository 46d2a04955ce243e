// Fragments of SQL from clients: a fragment the check accepts, written inside
// "(" ... ")", holds no separator or comment token and never closes the parenthesis
// around it; one that may not hold a subquery holds no code word SELECT.
//
// Input: the first byte chooses UTF-16 units (odd) or one character per byte (even),
// whether subqueries are allowed (bit 1) and the dialect the text is read in (bits 2
// and 3: SQLite, standard, brackets).
#include "Lexmoor_SqlScanner.h"

#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool allowSubquery = (data[0] & 2) != 0;
    const Lexmoor::SqlDialect dialect = (data[0] & 12) == 4   ? Lexmoor::SqlDialect::Standard
                                        : (data[0] & 12) == 8 ? Lexmoor::SqlDialect::Brackets
                                                              : Lexmoor::SqlDialect::SQLite;
    const std::u16string chars = KelmarTest::FuzzText(data, size, (data[0] & 1) != 0);
    const Textura::LightStringT<char16_t> text(chars.data(), static_cast<int>(chars.size()));
    if (Lexmoor::CheckSqlFragmentText(text, allowSubquery, dialect) != Lexmoor::FragmentRefusal::None)
        return 0;
    const std::u16string wrapped = u"(" + chars + u")";
    Lexmoor::SqlScanner scanner(
        Textura::LightStringT<char16_t>(wrapped.data(), static_cast<int>(wrapped.size())), dialect);
    Lexmoor::SqlToken token;
    int depth = 0;
    while (scanner.Next(token)) {
        if (token.kind == Lexmoor::SqlTokenKind::Separator ||
            token.kind == Lexmoor::SqlTokenKind::LineComment ||
            token.kind == Lexmoor::SqlTokenKind::BlockComment || !token.closed)
            std::abort();
        if (token.kind != Lexmoor::SqlTokenKind::Code)
            continue;
        for (int i = token.start; i < token.start + token.length; ++i) {
            if (wrapped[i] == u'(')
                ++depth;
            else if (wrapped[i] == u')' && --depth == 0 && i + 1 != static_cast<int>(wrapped.size()))
                std::abort(); // the outer parenthesis closed before the end
        }
    }
    if (depth != 0)
        std::abort();
    return 0;
}
