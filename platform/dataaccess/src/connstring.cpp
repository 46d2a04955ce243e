/*
 * Splits connection text into key and value pairs, chooses a provider from them, rewrites them for
 * ODBC and hides passwords in the raw text. ReadPiece is the one scanner behind both Parse and
 * MaskConnectionString, so the two agree on where a value ends. Parse keeps the decoded values,
 * while masking uses the reported offsets and copies the rest of the source unchanged. Both move
 * past blanks and stray semicolons with SkipEmpty before they hand ReadPiece a position.
 * ProviderOf and OdbcConnectionString work on the parsed pairs.
 */
#include "connstring.h"

#include "platform/chartype.h"
#include "platform/dataaccess.h"

namespace platform::dataaccess {

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view Trim(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameKey(std::u16string_view a, std::u16string_view b)
{
    // The comparison is ordinal, so the result does not depend on the locale. It returns 2 for
    // equal strings and 0 on failure, which therefore counts as different.
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                true) == 2;
}

std::u16string Where(const char16_t* what, std::size_t position)
{
    std::u16string text(what);
    text += u" at position ";
    // Offsets count from zero in the code but from one in messages, so a fault at offset 0 is
    // reported at position 1.
    const std::string digits = std::to_string(position + 1);
    text.append(digits.begin(), digits.end());
    return text;
}

// One pair's extent in the text: key, value and the position after it.
struct Piece
{
    std::u16string_view key;
    std::u16string value;
    bool masked = false; // for Mask: the value's extent below
    // Offsets into the source text, with any quotes inside the range from valueBegin up to but not
    // including valueEnd. For PWD={a}}b};X=1 they are 4, 10 and 11, while value holds the decoded
    // a}b.
    std::size_t valueBegin = 0, valueEnd = 0, next = 0;
};

// Reads the pair starting at `pos`; false with `error` set when malformed.
bool ReadPiece(std::u16string_view text, std::size_t pos, Piece& piece, std::u16string* error)
{
    const std::size_t equals = text.find(u'=', pos);
    const std::size_t semicolon = text.find(u';', pos);
    // The '=' must belong to this pair. In "abc;X=1" the semicolon at 3 comes before the '=' at 5,
    // so the pair is rejected instead of yielding the key "abc;X".
    if (equals == std::u16string_view::npos ||
        (semicolon != std::u16string_view::npos && semicolon < equals)) {
        if (error)
            *error = Where(u"Expected '=' after a key", pos);
        return false;
    }
    // The key is a view into the source text, so a Piece must not outlive that text; the value is
    // an owned copy because decoding can change it.
    piece.key = Trim(text.substr(pos, equals - pos));
    if (piece.key.empty()) {
        if (error)
            *error = Where(u"Missing key", pos);
        return false;
    }
    std::size_t i = equals + 1;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    piece.valueBegin = i;
    piece.value.clear();
    if (i < text.size() && (text[i] == u'"' || text[i] == u'\'' || text[i] == u'{')) {
        const char16_t open = text[i];
        // A brace closes with its counterpart, a quote with itself. From here the semicolon found
        // earlier is ignored, since it may lie inside the quoted value.
        const char16_t close = open == u'{' ? u'}' : open;
        ++i;
        for (;;) {
            if (i >= text.size()) {
                if (error)
                    *error = Where(u"Unterminated quoted value", piece.valueBegin);
                return false;
            }
            if (text[i] == close) {
                // The doubled closing character has to be tested before the value is ended,
                // otherwise "}}" would stop it at the first brace.
                if (i + 1 < text.size() && text[i + 1] == close) {
                    piece.value += close;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            piece.value += text[i++];
        }
        piece.valueEnd = i;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        // After the closing quote only blanks may precede the ';' or the end of the text, so 'a'b
        // is an error and not the value ab.
        if (i < text.size() && text[i] != u';') {
            if (error)
                *error = Where(u"Unexpected text after a quoted value", i);
            return false;
        }
    } else {
        const std::size_t end = semicolon == std::u16string_view::npos ? text.size() : semicolon;
        piece.value = std::u16string(Trim(text.substr(i, end - i)));
        // Leading blanks were skipped above, so Trim can shorten only the tail and the trimmed
        // length gives the end offset directly.
        piece.valueEnd = i + piece.value.size();
        i = end;
    }
    // Steps over the ';' but stays at the text's size when there is none, which is what ends the
    // callers' loops.
    piece.next = i < text.size() ? i + 1 : i;
    return true;
}

std::size_t SkipEmpty(std::u16string_view text, std::size_t pos)
{
    while (pos < text.size() && (IsBlank(text[pos]) || text[pos] == u';'))
        ++pos;
    return pos;
}

bool NeedsBraces(std::u16string_view value)
{
    // The emptiness test guards front() and back(); an empty value is written without braces.
    if (!value.empty() &&
        (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == u'"' || value.front() == u'\''))
        return true;
    return value.find_first_of(u";{}=") != std::u16string_view::npos;
}

} // namespace

std::optional<ConnectionString> ConnectionString::Parse(std::u16string_view text, std::u16string* error)
{
    ConnectionString result;
    std::size_t pos = SkipEmpty(text, 0);
    while (pos < text.size()) {
        Piece piece;
        if (!ReadPiece(text, pos, piece, error))
            return std::nullopt;
        bool replaced = false;
        // A repeated key keeps the place and spelling of its first use and takes the later value:
        // "A=1;B=2;a=3" gives A=3, B=2.
        for (auto& [key, value] : result.m_pairs)
            if (SameKey(key, piece.key)) {
                value = piece.value;
                replaced = true;
            }
        if (!replaced)
            result.m_pairs.emplace_back(std::u16string(piece.key), piece.value);
        pos = SkipEmpty(text, piece.next);
    }
    return result;
}

std::optional<std::u16string> ConnectionString::Find(std::u16string_view key) const
{
    for (const auto& [k, v] : m_pairs)
        if (SameKey(k, key))
            return v;
    return std::nullopt;
}

ProviderKind ProviderOf(const ConnectionString& text)
{
    // A Provider key settles the matter even when its value is not recognised, so
    // "Provider=X;DSN=Y" is Unknown and the DSN is not considered.
    if (const auto provider = text.Find(u"Provider")) {
        if (SameKey(*provider, u"SQLite"))
            return ProviderKind::SQLite;
        if (SameKey(*provider, u"Scripted"))
            return ProviderKind::Scripted;
        // Accepts the bare name or the name with a suffix, such as MSDASQL.1. Taking substr from 0
        // is valid for names shorter than eight characters too.
        if (SameKey(*provider, u"MSDASQL") || SameKey(provider->substr(0, 8), u"MSDASQL."))
            return ProviderKind::ODBC;
        return ProviderKind::Unknown;
    }
    if (text.Find(u"Driver") || text.Find(u"DSN"))
        return ProviderKind::ODBC;
    return ProviderKind::Unknown;
}

std::u16string OdbcConnectionString(const ConnectionString& text)
{
    // Looked up before the loop because UID may come after "User ID" in the pairs, and the native
    // spelling wins wherever it stands.
    const bool hasUid = text.Find(u"UID").has_value();
    const bool hasPwd = text.Find(u"PWD").has_value();
    std::u16string out;
    for (const auto& [key, value] : text.Pairs()) {
        std::u16string name = key;
        if (SameKey(key, u"Provider"))
            continue;
        if (SameKey(key, u"User ID")) {
            if (hasUid)
                continue;
            name = u"UID";
        } else if (SameKey(key, u"Password")) {
            if (hasPwd)
                continue;
            name = u"PWD";
        }
        out += name;
        out += u'=';
        // With Provider=MSDASQL;User ID=ann;Password="x}y" the result is UID=ann;PWD={x}}y}; since
        // the brace in the value forces the braced form.
        if (NeedsBraces(value)) {
            // ODBC has no escape for '}' inside braces but doubling it; drivers that
            // follow the driver manager accept "}}".
            out += u'{';
            for (char16_t c : value) {
                out += c;
                if (c == u'}')
                    out += u'}';
            }
            out += u'}';
        } else {
            out += value;
        }
        out += u';';
    }
    return out;
}

} // namespace platform::dataaccess

std::u16string MaskConnectionString(std::u16string_view text)
{
    using namespace platform::dataaccess;
    // Pair by pair as Parse reads them; from the first malformed pair on, the rest
    // is hidden, since it cannot be told where a password there would end.
    std::u16string out;
    // Text before copied has already been written or replaced by the mask; pos runs ahead of it
    // over pairs that need no change.
    std::size_t pos = 0, copied = 0;
    pos = SkipEmpty(text, pos);
    while (pos < text.size()) {
        Piece piece;
        if (!ReadPiece(text, pos, piece, nullptr)) {
            // Flushes the intact pairs before the malformed one, then drops everything from its
            // key onward.
            out.append(text.substr(copied, pos - copied));
            out += u"***";
            return out;
        }
        if (SameKey(piece.key, u"Password") || SameKey(piece.key, u"PWD") || SameKey(piece.key, u"PASSWD")) {
            // The key, the '=' and the blanks after it are kept, and the quotes go with the value,
            // so the mask shows neither the password's length nor its quoting.
            out.append(text.substr(copied, piece.valueBegin - copied));
            out += u"***";
            copied = piece.valueEnd;
        }
        pos = SkipEmpty(text, piece.next);
    }
    out.append(text.substr(copied));
    return out;
}
