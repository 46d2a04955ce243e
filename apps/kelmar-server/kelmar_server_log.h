// The server's log lines as the program writes them to standard error: the UTC time
// in ISO 8601 with milliseconds, a blank and the text in UTF-8, one line each.
//
//   2027-01-01T19:40:12.345Z User 'admin' connected.
//
// A CR LF or a lone CR inside a text is written as a line feed.
#pragma once

#include <chrono>
#include <string>

namespace KelmarServer {

// One line, its line end included.
std::string FormatLogLine(std::chrono::system_clock::time_point when, const std::u16string& text);

} // namespace KelmarServer
