// The upload's reading of arbitrary script text into statements (the first byte
// chooses UTF-16 units or one character per byte): every statement is non-empty and
// trimmed, and read again with the SQL scanner it holds no separator and no comment
// outside its literals and quoted names.
#include <kelmardb_localdatabase.h>

#include <Lexmoor_SqlScanner.h>

#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::u16string chars = KelmarTest::FuzzText(data, size, (data[0] & 1) != 0);
    Textura::StringT<char16_t> script;
    script.Copy(chars.data(), static_cast<int>(chars.size()));
    for (const auto& statement : KelmarDB_MSAccessHelpers::SplitSqlScript(script)) {
        Require(statement.Length() > 0);
        Require(!IsBlank(statement[0]) && !IsBlank(statement[statement.Length() - 1]));
        Lexmoor::SqlScanner scanner{Textura::LightStringT<char16_t>(statement)};
        Lexmoor::SqlToken token;
        while (scanner.Next(token))
            Require(token.kind != Lexmoor::SqlTokenKind::Separator &&
                    token.kind != Lexmoor::SqlTokenKind::LineComment &&
                    token.kind != Lexmoor::SqlTokenKind::BlockComment);
    }
    return 0;
}
