#include "kelmarnetcli_plainanswer.h"

#include <markwell_xmloutput.h>

#include <string>

namespace KelmarNetCli::Requests::PlainAnswer {

bool TakeSuccessStart(std::string_view& rest, const Vexbind::COMID& requestID)
{
    const Textura::StringT<char16_t> id = requestID.GetString();
    std::string narrowID;
    for (int i = 0; i < id.Length(); ++i) {
        if (id[i] >= 0x80)
            return false;
        narrowID += static_cast<char>(id[i]);
    }
    if (!Take(rest, "<Response RequestID=\"") || !Take(rest, narrowID) ||
        !Take(rest, "\" Result=\"Success\">"))
        return false;
    SkipBlanks(rest);
    return true;
}

bool TakeValue(std::string_view& rest, std::string_view attribute, std::string_view& value)
{
    if (!Take(rest, attribute) || !Take(rest, "=\""))
        return false;
    const std::size_t end = rest.find('"');
    if (end == std::string_view::npos || end > kMostPlainBytes)
        return false;
    value = rest.substr(0, end);
    if (!Markwell::IsPlainValue(value, false))
        return false;
    rest.remove_prefix(end + 1);
    return true;
}

Textura::StringT<char16_t> Widened(std::string_view value, std::u16string& scratch)
{
    if (value.empty())
        return Textura::StringT<char16_t>();
    scratch.assign(value.begin(), value.end());
    return Textura::StringT<char16_t>(scratch.data(), static_cast<int>(scratch.size()));
}

bool TakeSuccessEnd(std::string_view& rest)
{
    if (!Take(rest, "</Response>"))
        return false;
    SkipBlanks(rest);
    return rest.empty();
}

} // namespace KelmarNetCli::Requests::PlainAnswer
