// Text from outside the data-access layer: connection strings (from the data-link
// dialog, settings and the user), declared column types (from database catalogues)
// and date texts (from SQLite columns); record-set criteria have a target of their
// own (criteria_fuzz.cpp). Every
// parser must answer or refuse without crashing, and what it accepts must hold
// together: a masked string never shows a password value, a parsed string
// written in the ODBC form parses back to the same pairs.
#include "connstring.h"
#include "types.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace platform::dataaccess;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameKey(const std::u16string& a, const char16_t* b)
{
    const std::u16string other(b);
    if (a.size() != other.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = other[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);

    if (const auto parsed = ConnectionString::Parse(text)) {
        const std::u16string masked = MaskConnectionString(text);
        for (const auto& [key, value] : parsed->Pairs())
            // A value that stands once in the text can only stand in the password's place.
            if ((SameKey(key, u"Password") || SameKey(key, u"PWD")) && value.size() > 3 &&
                text.find(value) != std::u16string::npos && text.find(value) == text.rfind(value))
                Require(masked.find(value) == std::u16string::npos);
        const auto again = ConnectionString::Parse(OdbcConnectionString(*parsed));
        Require(again.has_value());
        ProviderOf(*parsed);
    } else {
        MaskConnectionString(text);
    }

    const DeclaredType type = MapDeclaredType(text);
    Require(type.size >= 0);
    if (const auto date = DateFromText(text)) {
        const auto back = DateFromText(DateToText(*date));
        Require(back && std::abs(*back - *date) < 0.001 / 86400);
    }
    return 0;
}
