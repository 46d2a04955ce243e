// Evaluating a parsed condition against a block context, beside SQLite evaluating
// the same expression as a prepared statement with the field texts bound; and
// MatchRegExp beside a direct pcre2_match of the compiled pattern. MatchRegExp reads
// its text from a context that hands out the text it holds, as a document hands out
// a field's stored text, so that the pair compares the evaluation and the match, not
// the test context's table look-up and copy.
#include "KelmarDef_TestContext.h"

#include <KelmarDef_ConditionExpressions.h>

#include <benchmark/benchmark.h>
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#include <sqlite3.h>

#include <string>

namespace {

using namespace KelmarDef::ConditionExpressions;

Textura::StringT<char16_t> S(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

ExpressionPtr Compare(std::uint32_t code, const char16_t* field, const char16_t* literal)
{
    return ExpressionPtr(New<Comparison>(code, ExpressionPtr(New<FieldRef>(S(field))),
                                         ExpressionPtr(New<StringLiteral>(S(literal)))));
}

// (Status eq 'final' AND Year ge '1990') OR (Type ne 'x' AND Code lt 'M') OR Title eq 'T'
ExpressionPtr FiveComparisons()
{
    const ExpressionPtr first(
        New<BoolAnd>(Compare(CMP_EQ, u"Status", u"final"), Compare(CMP_GE, u"Year", u"1990")));
    const ExpressionPtr second(New<BoolAnd>(Compare(CMP_NE, u"Type", u"x"), Compare(CMP_LT, u"Code", u"M")));
    const ExpressionPtr rest(New<BoolOr>(second, Compare(CMP_EQ, u"Title", u"T")));
    return ExpressionPtr(New<BoolOr>(first, rest));
}

// Values that make every comparison run: the first AND fails on its second operand
// and the second on its second, so that the OR reaches the last comparison.
const KelmarDefTest::TestContext::Table& Fields()
{
    static const KelmarDefTest::TestContext::Table fields{
        {u"Status", u"final"}, {u"Year", u"1980"}, {u"Type", u"y"}, {u"Code", u"Q7"}, {u"Title", u"T"}};
    return fields;
}

void BM_Condition(benchmark::State& state)
{
    const ExpressionPtr tree = FiveComparisons();
    const KelmarDefTest::TestContext context(Fields());
    for (auto _ : state) {
        bool result = false;
        tree->Evaluate(context, result);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Condition);

void BM_Condition__sqlite(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT (?1 = 'final' AND ?2 >= '1990') OR (?3 <> 'x' AND ?4 < 'M') OR ?5 = 'T'",
                       -1, &statement, nullptr);
    const char16_t* names[] = {u"Status", u"Year", u"Type", u"Code", u"Title"};
    for (auto _ : state) {
        // The values are read from the same table each time, as the context reads them.
        for (int i = 0; i < 5; ++i) {
            const std::u16string& value = Fields().at(names[i]);
            sqlite3_bind_text16(statement, i + 1, value.c_str(), static_cast<int>(value.size() * 2),
                                SQLITE_TRANSIENT);
        }
        sqlite3_step(statement);
        benchmark::DoNotOptimize(sqlite3_column_int(statement, 0));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
BENCHMARK(BM_Condition__sqlite);

const char16_t kPattern[] = u"^[A-Z]{2}-[0-9]{4}/[a-z]+$";
const char16_t kText[] = u"KM-2024/archive";

// Every field reads as the one text it holds.
class HeldTextContext : public KelmarDefTest::TestContext
{
public:
    explicit HeldTextContext(const Textura::StringT<char16_t>& text) : m_Text(text) {}
    bool GetFieldValue(const Textura::LightStringT<char16_t>&, Textura::StringT<char16_t>& value,
                       bool) const override
    {
        value = m_Text;
        return !value.IsEmpty();
    }
    using KelmarDefTest::TestContext::GetFieldValue;

private:
    Textura::StringT<char16_t> m_Text;
};

void BM_MatchRegExp(benchmark::State& state)
{
    MethodPtr method = Method::Create(u"MatchRegExp");
    ExpressionArray params;
    params.Add(ExpressionPtr(New<FieldRef>(S(u"Code"))));
    params.Add(ExpressionPtr(New<StringLiteral>(S(kPattern))));
    method->SetParams(params);
    const ExpressionPtr tree(method);
    const HeldTextContext context(S(kText));
    for (auto _ : state) {
        bool result = false;
        tree->Evaluate(context, result);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_MatchRegExp);

void BM_MatchRegExp__pcre2(benchmark::State& state)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    const std::u16string pattern(kPattern);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(pattern.c_str()), pattern.size(),
                                     PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX, &error, &offset, nullptr);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const std::u16string text(kText);
    for (auto _ : state) {
        const int rc =
            pcre2_match(code, reinterpret_cast<PCRE2_SPTR16>(text.c_str()), text.size(), 0, 0, data, nullptr);
        benchmark::DoNotOptimize(rc);
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
}
BENCHMARK(BM_MatchRegExp__pcre2);

} // namespace
