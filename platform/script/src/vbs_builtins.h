// The built-in functions and constants of VBScript.
#pragma once

#include "value.h"

#include <cstdint>
#include <string_view>

namespace platform::script::vbs {

class Interp;
struct Frame;

// Arguments arrive as values (objects not yet turned into their default value);
// an omitted one is Value::Missing().
using BuiltinFn = Value (*)(Interp& interp, Frame& frame, const Value* args, int count);

struct Builtin
{
    std::u16string_view name;
    std::int8_t minArgs;
    std::int8_t maxArgs;
    BuiltinFn fn;
    // Neither runs script code nor reaches outside objects, so evaluating it cannot
    // change a script variable (see the in-place append of AssignStmt).
    bool pure;
};

const Builtin* FindBuiltin(std::u16string_view name);

} // namespace platform::script::vbs
