// The system's texts for error codes, and their inserts.
//
// A system text may hold inserts "%1" to "%99" that a caller fills with arguments.
// The text is never handed to printf: only the inserts are replaced, each argument in
// its natural form, so that a text can never make the formatter read arguments that
// are not there.
#include "Faulter_Errors.h"

#include <platform/syserror.h>

#include <cstring>
#include <string>

namespace Faulter {
namespace {

// An argument as text, as the formatter prints it by default.
void AppendArgument(std::string& out, const platform::FormatArg& arg)
{
    const char* conversion = "%s";
    switch (arg.kind) {
    case platform::FormatArg::Kind::Signed:
        conversion = "%d";
        break;
    case platform::FormatArg::Kind::Unsigned:
        conversion = "%u";
        break;
    case platform::FormatArg::Kind::Float:
        conversion = "%g";
        break;
    case platform::FormatArg::Kind::NarrowChar:
    case platform::FormatArg::Kind::WideChar:
        conversion = "%c";
        break;
    case platform::FormatArg::Kind::NarrowText:
    case platform::FormatArg::Kind::WideText:
        conversion = "%s";
        break;
    case platform::FormatArg::Kind::Pointer:
        conversion = "%p";
        break;
    }
    platform::FormatAppend(out, conversion, platform::FormatArgs(&arg, 1));
}

std::string FillInserts(const char* text, platform::FormatArgs args)
{
    std::string out;
    for (const char* p = text; *p;) {
        if (p[0] != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        if (p[1] >= '1' && p[1] <= '9') {
            std::size_t index = static_cast<std::size_t>(p[1] - '0');
            int used = 2;
            if (p[2] >= '0' && p[2] <= '9') {
                index = index * 10 + static_cast<std::size_t>(p[2] - '0');
                used = 3;
            }
            if (index <= args.size()) {
                AppendArgument(out, args[index - 1]);
                p += used;
                continue;
            }
        }
        out += *p++; // not an insert, or one without an argument: kept as written
    }
    return out;
}

} // namespace

int GetSysMessage(char* buffer, int size, std::uint32_t code)
{
    if (!buffer || size <= 0)
        return 0;
    const char* text = platform::SysErrorText(code);
    std::size_t length = text ? std::strlen(text) : 0;
    if (length > static_cast<std::size_t>(size - 1))
        length = static_cast<std::size_t>(size - 1);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
        --length;
    if (length > 0)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

int FillMessageInserts(char* buffer, int size, const char* text, platform::FormatArgs args)
{
    if (!buffer || size <= 0)
        return 0;
    const std::string filled = FillInserts(text ? text : "", args);
    const std::size_t limit = static_cast<std::size_t>(size - 1);
    const std::size_t length = filled.size() < limit ? filled.size() : limit;
    std::memcpy(buffer, filled.data(), length);
    buffer[length] = '\0';
    buffer[size - 1] = '\0';
    return static_cast<int>(length);
}

int FormatSysMessage(char* buffer, int size, std::uint32_t code, platform::FormatArgs args)
{
    char message[kMessageBufferSize];
    GetSysMessage(message, kMessageBufferSize, code);
    return FillMessageInserts(buffer, size, message, args);
}

} // namespace Faulter
