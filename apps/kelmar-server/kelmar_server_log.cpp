/*
 * Splits a time point into whole seconds and leftover milliseconds for the UTC stamp, then
 * normalises the text's line ends before converting it to UTF-8.
 */
#include "kelmar_server_log.h"

#include <platform/codepage.h>

#include <cstdio>
#include <ctime>

namespace KelmarServer {

std::string FormatLogLine(std::chrono::system_clock::time_point when, const std::u16string& text)
{
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char stamp[96];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis % 1000));
    std::u16string flat;
    flat.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            flat += u'\n';
            // Skips the LF of a CR LF pair, so "a\r\nb" gives one line feed, not two.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            flat += text[i];
        }
    }
    return stamp + platform::ToUtf8(flat) + "\n";
}

} // namespace KelmarServer
