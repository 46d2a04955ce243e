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

enum class ResourceLanguageEnum
{
    German,
    English,
};

// The language the texts are loaded in. German, the table's own language, until
// the system's language setting is available to this library.
ResourceLanguageEnum GetResourceLanguage();

// The text of a string in the ANSI code page, at most 4,095 characters; empty for an
// unknown identifier.
std::string LoadResourceString(unsigned id, ResourceLanguageEnum language = GetResourceLanguage());

} // namespace Private
} // namespace Faulter
