// A pattern and a subject from outside, as a condition or a script gives them: the
// first line is the pattern, the rest the subject, and a first byte 'i' or 'm' asks
// for ignoring case or multiline. A pattern compiles or is refused, and a
// match ends in a result or at a limit, never in a crash or a hang. Matched again
// past the match at which the pattern goes to the JIT, every match reads as the first.
#include "platform/codepage.h"
#include "platform/regex.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace platform::regex;

namespace {

struct Reading
{
    MatchStatus status;
    Span whole;
};

bool operator==(const Reading& a, const Reading& b)
{
    return a.status == b.status && (a.status != MatchStatus::Matched ||
                                    (a.whole.start == b.whole.start && a.whole.length == b.whole.length));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    Options options;
    if (!input.empty() && (input[0] == 'i' || input[0] == 'm')) {
        (input[0] == 'i' ? options.ignoreCase : options.multiline) = true;
        input.remove_prefix(1);
    }
    const std::size_t end = input.find('\n');
    const std::u16string pattern = platform::FromUtf8(input.substr(0, end));
    const std::u16string subject =
        end == std::string_view::npos ? std::u16string() : platform::FromUtf8(input.substr(end + 1));

    Pattern regex;
    if (regex.Compile(pattern, options) != CompileStatus::Compiled)
        return 0;
    const auto read = [&] {
        const MatchStatus status = regex.Match(subject);
        return Reading{status, status == MatchStatus::Matched ? regex.Group(0) : Span{}};
    };
    const auto started = std::chrono::steady_clock::now();
    const Reading first = read();
    // A match that takes long (a hostile pattern, up to its limit) is not worth its
    // time again and again.
    const bool quick = std::chrono::steady_clock::now() - started < std::chrono::milliseconds(2);
    for (int i = 0; quick && i < 80; ++i)
        if (!(read() == first))
            std::abort();
    return 0;
}
