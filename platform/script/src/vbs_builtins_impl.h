// Helpers shared by the units that implement the built-in functions.
#pragma once

#include "convert.h"
#include "vbs_builtins.h"
#include "vbs_runtime.h"

namespace platform::script::vbs {

inline bool Given(const Value* args, int count, int i)
{
    return i < count && !args[i].IsMissing();
}

// A required argument as the plain value (objects by their default value).
inline Value Arg0(const Value* args, int i)
{
    return args[i].IsObject() ? Plain(args[i]) : args[i];
}

inline std::int32_t LongArg(Interp& in, const Value* args, int count, int i, std::int32_t fallback)
{
    return Given(args, count, i) ? ToLong(args[i], in.locale()) : fallback;
}

inline Value IntegerResult(std::int32_t v)
{
    return Value::Integer(static_cast<std::int16_t>(v));
}

// The builtin tables of each unit, joined by FindBuiltin.
std::span<const Builtin> DateBuiltins();
std::span<const Builtin> FormatBuiltins();

} // namespace platform::script::vbs
