// Replacing the local definition file with the one the server sent, so that the
// local path always holds a whole file, the old one or the new one:
//
//   1. the inflated content goes into "<name><time stamp>.<ext>" beside the file,
//      created exclusively (never through a symbolic link), and is synced to disk;
//   2. that file is renamed over the local path in one step;
//   3. the file takes the server's last-write time as its modification and access
//      times (a Linux file has no creation time that can be set).
//
// A failure before step 2 removes the temporary file and leaves the old file as it
// was; a failure of step 3 raises the system error with the new content in place.
#pragma once

#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/wintypes.h>

#include <cstdint>

namespace KelmarNetCli::Requests::DefinitionFileReplacement {

// The points between the steps, for tests that stop the process there.
enum class StepEnum
{
    TemporaryWritten, // after step 1
    Renamed,          // after step 2
};
using StepHook = void (*)(StepEnum step);
// Process-wide; null (the default) calls nothing.
void SetStepHook(StepHook hook);

void Replace(const Textura::StringT<char16_t>& path, const vosk::ArrayT<unsigned char>& compressed,
             std::uint64_t limit, const FILETIME& lastWriteTime);

} // namespace KelmarNetCli::Requests::DefinitionFileReplacement
