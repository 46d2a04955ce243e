// Statement texts from outside: the scanner's tokens follow one another without gap
// or overlap and cover the text, only the kinds that may stay open are marked so,
// and a text the select check accepts holds no separator or comment token.
//
// Input: the first byte chooses UTF-16 units (odd) or one character per byte (even)
// for the rest.
#include "Lexmoor_SqlScanner.h"

#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::u16string chars = KelmarTest::FuzzText(data, size, (data[0] & 1) != 0);
    const Textura::LightStringT<char16_t> text(chars.data(), static_cast<int>(chars.size()));

    Lexmoor::SqlScanner scanner(text);
    Lexmoor::SqlToken token;
    int at = 0;
    bool separatorOrComment = false;
    while (scanner.Next(token)) {
        if (token.start != at || token.length < 1 || token.start + token.length > text.Length())
            std::abort();
        if (!token.closed &&
            (token.kind == Lexmoor::SqlTokenKind::Code || token.kind == Lexmoor::SqlTokenKind::Separator ||
             token.kind == Lexmoor::SqlTokenKind::LineComment || token.start + token.length != text.Length()))
            std::abort();
        separatorOrComment |= token.kind == Lexmoor::SqlTokenKind::Separator ||
                              token.kind == Lexmoor::SqlTokenKind::LineComment ||
                              token.kind == Lexmoor::SqlTokenKind::BlockComment;
        at += token.length;
    }
    if (at != text.Length())
        std::abort();
    if (Lexmoor::CheckSingleSelect(text) == Lexmoor::SelectRefusal::None && separatorOrComment)
        std::abort();
    return 0;
}
