// Connection strings: "key=value" pairs separated by ';'.
//
//   keys      trimmed, compared ignoring case; a later pair replaces an earlier one
//   values    trimmed; a value beginning with '"' or '\'' runs to the matching quote
//             (the quote doubled stands for itself), one beginning with '{' runs to
//             the next single '}' ("}}" stands for '}', ODBC's form), so either may
//             hold ';' and '='
//   empties   ";;" and a trailing ';' are ignored; a pair without '=' is an error
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::dataaccess {

class ConnectionString
{
public:
    // nullopt for a malformed text; `error` then names what and where.
    static std::optional<ConnectionString> Parse(std::u16string_view text, std::u16string* error = nullptr);

    // The value of `key` (any case); nullopt when absent.
    std::optional<std::u16string> Find(std::u16string_view key) const;
    const std::vector<std::pair<std::u16string, std::u16string>>& Pairs() const { return m_pairs; }

private:
    std::vector<std::pair<std::u16string, std::u16string>> m_pairs;
};

enum class ProviderKind
{
    SQLite,
    ODBC,
    Scripted,
    Unknown
};

// "Provider=SQLite" is SQLite; "Driver", "DSN" or "Provider=MSDASQL" is ODBC;
// "Provider=Scripted" the tests' scripted provider.
ProviderKind ProviderOf(const ConnectionString& text);

// The ODBC connection string for the driver manager: the pairs as given, with
// "User ID" and "Password" passed as UID and PWD unless those are present, and
// "Provider" left out. Values with ';', '{', '}' or surrounding blanks are braced.
std::u16string OdbcConnectionString(const ConnectionString& text);

} // namespace platform::dataaccess
