// VBScript's operators on values: result subtypes, overflow promotion
// (Byte -> Integer -> Long -> Double), Null propagation and the comparison rules.
#pragma once

#include "locale_info.h"
#include "value.h"

#include <cstdint>

namespace platform::script {

enum class Op : std::uint8_t
{
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    Pow,
    Concat,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Is,
    And,
    Or,
    Xor,
    Eqv,
    Imp,
};

Value Arithmetic(Op op, const Value& a, const Value& b, const Locale& locale);
Value Concatenate(const Value& a, const Value& b, const Locale& locale);
Value Negate(const Value& a, const Locale& locale);
Value LogicalNot(const Value& a, const Locale& locale);
Value Logical(Op op, const Value& a, const Value& b, const Locale& locale);

// Which side of a comparison is a literal in the script text: a numeric literal
// turns a text on the other side into a number, a text literal turns a number on
// the other side into text (otherwise any number is less than any text).
enum class LiteralSide : std::uint8_t
{
    None,
    Left,
    Right,
};

inline constexpr int kCompareNull = 2;
// -1, 0 or 1; kCompareNull when either side is Null.
int Compare(const Value& a, const Value& b, const Locale& locale, LiteralSide literal = LiteralSide::None,
            bool ignoreCase = false);
// =, <>, <, >, <=, >= as a Boolean (or Null).
Value Comparison(Op op, const Value& a, const Value& b, const Locale& locale,
                 LiteralSide literal = LiteralSide::None);
// Object identity (Is); raises 424 unless both are objects.
bool SameObject(const Value& a, const Value& b);

} // namespace platform::script
