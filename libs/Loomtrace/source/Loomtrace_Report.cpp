/*
 * Turns thread ids, source paths and lock positions into the attribute text of the deadlock
 * report.
 */
#include "Loomtrace_Report.h"

#include <cstring>

namespace Loomtrace {

Textura::StringT<char16_t> ThreadIdText(std::uint32_t id)
{
    Textura::StringT<char16_t> text;
    text.FromInt(static_cast<int>(id), 16, true);
    return text;
}

Textura::StringT<char16_t> ReduceFileName(const char* path)
{
    if (!path)
        return Textura::StringT<char16_t>();
    // A backslash wins over a colon: "C:\src\outer.cpp" gives "outer.cpp". "d:inner.cpp." has no
    // backslash, so the text after the colon is taken and its final dot cut, giving "inner.cpp". A
    // forward slash is not a separator here.
    const char* start = std::strrchr(path, '\\');
    if (!start)
        start = std::strrchr(path, ':');
    start = start ? start + 1 : path;
    int length = static_cast<int>(std::strlen(start));
    if (length > 0 && start[length - 1] == '.')
        --length;
    return Textura::StringT<char16_t>(start, length);
}

void WriteWhere(vosk::IXMLWriteStream& xml, const Chronel::DateTime& time, const char* file, int line)
{
    xml.WriteAttribute(u"Time", time.ToStringW(1024)); // the user's default locale
    xml.WriteAttribute(u"FileName", ReduceFileName(file));
    Textura::StringT<char16_t> number;
    number.FromInt(line, 10, false);
    xml.WriteAttribute(u"Line", number);
}

} // namespace Loomtrace
