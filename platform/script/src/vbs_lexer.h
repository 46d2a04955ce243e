// VBScript tokens. Names are case-insensitive; keywords are recognised by the lexer
// and carry their id, but any keyword may also serve as a member name after a dot.
// Line continuations (" _" at a line's end) and comments (' and Rem) never reach the
// parser. Lines are 1-based, columns 0-based.
#pragma once

#include "errors.h"
#include "value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::script::vbs {

enum class Tok : std::uint8_t
{
    End,
    Newline,
    Colon,
    Name,
    Literal, // number, string or date: the token's value
    LParen,
    RParen,
    Comma,
    Dot,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Plus,
    Minus,
    Star,
    Slash,
    Backslash,
    Caret,
    Amp,
};

enum class Kw : std::uint8_t
{
    None,
    And,
    ByRef,
    ByVal,
    Call,
    Case,
    Class,
    Const,
    Default,
    Dim,
    Do,
    Each,
    Else,
    ElseIf,
    Empty,
    End,
    Eqv,
    Erase,
    Error,
    Exit,
    Explicit,
    False,
    For,
    Function,
    Get,
    GoTo,
    If,
    Imp,
    In,
    Is,
    Let,
    Loop,
    Me,
    Mod,
    New,
    Next,
    Not,
    Nothing,
    Null,
    On,
    Option,
    Or,
    Preserve,
    Private,
    Property,
    Public,
    ReDim,
    Resume,
    Select,
    Set,
    Step,
    Stop,
    Sub,
    Then,
    To,
    True,
    Until,
    Wend,
    While,
    With,
    Xor,
};

struct Token
{
    Tok kind = Tok::End;
    Kw kw = Kw::None;
    bool spaceBefore = false; // white space directly before the token
    int line = 1;
    int column = 0;
    std::u16string text; // a name as written
    Value value;         // a literal's value
};

// A compile error: number, line and column.
[[noreturn]] void CompileError(int number, int line, int column);

// Splits the whole text into tokens (ending with Tok::End); raises compile errors for
// bad characters, unterminated strings, invalid numbers and dates.
std::vector<Token> Tokenise(std::u16string_view text);

// Keywords that cannot name a variable or procedure (the rest, such as Property,
// Step, Error or Explicit, are names outside their statements).
bool IsReservedKeyword(Kw kw);

} // namespace platform::script::vbs
