// The string table of the error library (used inside the library only).
#pragma once

#include <string>

namespace Faulter {
namespace Private {

enum : unsigned
{
    IDS_UNKNOWN_ASSERTION = 1000, // stands for a missing condition text
    IDS_ASSERTION_FAILED = 1001,  // the format of every assertion message
};

// The text of a string in the ANSI code page, at most 4,095 characters, in the
// language the system's setting selects for the running program (German, the
// table's own language, without one); empty for an unknown identifier.
std::string LoadResourceString(unsigned id);

} // namespace Private
} // namespace Faulter
