// The VBScript parser: tokens to the syntax tree, with VBScript's compile error
// numbers at the line and column of the token where the fault shows. Nesting of
// expressions and blocks is bounded, so hostile text cannot exhaust the stack.
#pragma once

#include "vbs_ast.h"

#include <memory>
#include <string_view>

namespace platform::script::vbs {

inline constexpr int kMaxNesting = 200;
// The deepest expression tree: chains such as a & b & c ... or a.b.c ... grow the
// tree without nesting the text.
inline constexpr int kMaxExpressionDepth = 2000;

std::unique_ptr<Module> ParseModule(std::u16string_view text);
// The text of Eval: one expression and nothing else.
ExprPtr ParseExpression(std::u16string_view text);

} // namespace platform::script::vbs
