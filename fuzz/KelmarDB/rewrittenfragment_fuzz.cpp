// A client's fragment as the database gets it: a fragment that the check passes,
// rewritten by an SQLite and by a PostgreSQL connection (braced table names, function
// names), passes the check in that connection's dialect too, unless the rewriting
// refuses it, and then stays inside the parenthesis it is written in. Two refusals
// the rewriting may bring in, both refusals and never a way through:
// - a quoted name: a braced name written right before a quoted one runs into it
//   ("{a}\"b\"" becomes "\"a\"\"b\"", one name holding a quote);
// - parentheses, where a braced name held one: code to the first reading, it is
//   inside a quoted name once rewritten ("(x{a)}" becomes "(x\"a)\"").
//
// Input: the first byte chooses UTF-16 units (odd) or one character per byte (even)
// and whether subqueries are allowed (bit 1).
#include <Lexmoor_SqlScanner.h>
#include <Tablora_Connection.h>
#include <Tablora_ReadOnlyQuery.h>

#include <kelmar/testing/FuzzInput.h>
#include <kelmar/testing/ScriptedDatabase.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Catalogues
{
    Catalogues()
    {
        sqlite->Open(Tablora::String(u"Provider=SQLite;Data Source=:memory:"));
        postgres->Open(Tablora::String(u"Provider=Scripted;Driver={PostgreSQL Unicode}"));
    }

    KelmarTest::ScriptedDatabase db;
    Holdwell::CoPtr<Tablora::DBConnection> sqlite = Tablora::DBConnection::Create(false);
    Holdwell::CoPtr<Tablora::DBConnection> postgres = Tablora::DBConnection::Create(false);
};

// Whether a braced stretch of the text holds a parenthesis.
bool BraceHoldsParenthesis(const std::u16string& text)
{
    for (std::size_t open = text.find(u'{'); open != std::u16string::npos; open = text.find(u'{', open + 1)) {
        const std::size_t close = text.find(u'}', open);
        if (close == std::u16string::npos)
            return false;
        const std::u16string_view name(text.data() + open, close - open);
        if (name.find(u'(') != std::u16string_view::npos || name.find(u')') != std::u16string_view::npos)
            return true;
    }
    return false;
}

// Written inside "(" ... ")", the text holds no separator or comment token, nothing
// left open, and never closes the parenthesis around it.
void CheckStaysInside(const Tablora::String& text, Lexmoor::SqlDialect dialect)
{
    const std::u16string wrapped =
        u"(" + std::u16string(text.c_str(), static_cast<std::size_t>(text.Length())) + u")";
    Lexmoor::SqlScanner scanner(
        Textura::LightStringT<char16_t>(wrapped.data(), static_cast<int>(wrapped.size())), dialect);
    Lexmoor::SqlToken token;
    int depth = 0;
    while (scanner.Next(token)) {
        if (token.kind == Lexmoor::SqlTokenKind::Separator ||
            token.kind == Lexmoor::SqlTokenKind::LineComment ||
            token.kind == Lexmoor::SqlTokenKind::BlockComment || !token.closed)
            std::abort();
        if (token.kind != Lexmoor::SqlTokenKind::Code)
            continue;
        for (int i = token.start; i < token.start + token.length; ++i) {
            if (wrapped[i] == u'(')
                ++depth;
            else if (wrapped[i] == u')' && --depth == 0 && i + 1 != static_cast<int>(wrapped.size()))
                std::abort();
        }
    }
    if (depth != 0)
        std::abort();
}

void Check(const Tablora::DBConnection& connection, const std::u16string& chars, bool allowSubquery)
{
    const Textura::LightStringT<char16_t> text(chars.data(), static_cast<int>(chars.size()));
    const Lexmoor::SqlDialect dialect = Tablora::SqlDialectOf(connection.GetDriverType());
    if (Lexmoor::CheckSqlFragmentText(text, allowSubquery, dialect) != Lexmoor::FragmentRefusal::None)
        return;
    Tablora::String rewritten;
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { rewritten = connection.PrepareCommandText(text); }, error);
    if (!error.IsNull())
        return;
    switch (Lexmoor::CheckSqlFragmentText(rewritten, allowSubquery, dialect)) {
    case Lexmoor::FragmentRefusal::None:
        return CheckStaysInside(rewritten, dialect);
    case Lexmoor::FragmentRefusal::QuotedName:
        return;
    case Lexmoor::FragmentRefusal::Parentheses:
        if (BraceHoldsParenthesis(chars))
            return;
        break;
    default:
        break;
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Catalogues catalogues;
    if (size < 1)
        return 0;
    const bool allowSubquery = (data[0] & 2) != 0;
    const std::u16string chars = KelmarTest::FuzzText(data, size, (data[0] & 1) != 0);
    Check(*catalogues.sqlite, chars, allowSubquery);
    Check(*catalogues.postgres, chars, allowSubquery);
    return 0;
}
