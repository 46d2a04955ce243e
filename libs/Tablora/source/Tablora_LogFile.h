// Opening an SQL log file the way every log of the database layer does: under its
// name, or with the date and time added to the name, replacing an existing file, with
// the log library's default buffer and flush interval.
#pragma once

#include <Textura_String.h>

namespace Ledgerly {
struct IEventLogFile;
} // namespace Ledgerly

namespace Tablora {
namespace Private {

// Returns the name the file opened under.
Textura::StringT<char16_t> OpenLogFile(Ledgerly::IEventLogFile& file, const Textura::StringT<char16_t>& name,
                                       bool timeStamp);

} // namespace Private
} // namespace Tablora
