// A compound-title mask of four fields (a separator, an alternative and a
// truncation) evaluated against an in-memory block context, beside SQLite building
// the same text from bound values in a prepared statement.
#include "KelmarDef_TestContext.h"

#include <KelmarDef_PathPanelMaskExpressions.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

using namespace KelmarDef::PathPanelMask;

// Times one compound title over the same four field values in two ways. TitleMask assembles an
// expression tree whose leaves come from F, and the first benchmark evaluates it against a context
// made from Fields; the second binds those values to a prepared SQL statement. Tree, context and
// statement are set up before the loops, so the timings cover evaluation and, for SQLite, binding
// and reset as well.
Textura::StringT<char16_t> S(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

ExpressionPtr F(const char16_t* path)
{
    return ExpressionPtr(KelmarDef::PathPanelMask::New<Field>(S(path)));
}

// Truncate 40 with ellipsis of: ((Title | Code) [", "] Year) & Place
ExpressionPtr TitleMask()
{
    const ExpressionPtr name(KelmarDef::PathPanelMask::New<Parentheses>(
        ExpressionPtr(KelmarDef::PathPanelMask::New<Alter>(F(u"Title"), F(u"Code")))));
    const ExpressionPtr separated(KelmarDef::PathPanelMask::New<Separator>(name, S(u", "), F(u"Year")));
    const ExpressionPtr whole(KelmarDef::PathPanelMask::New<Concat>(separated, F(u"Place")));
    return ExpressionPtr(KelmarDef::PathPanelMask::New<Truncate>(whole, 40, true));
}

const KelmarDefTest::TestContext::Table& Fields()
{
    // Title is empty so that the fallback to Code is exercised. Code has 36 characters, the
    // separator 2, Year 9 and Place 7, 54 in all, so the limit of 40 is exceeded and truncation
    // runs too.
    static const KelmarDefTest::TestContext::Table fields{{u"Title", u""},
                                                          {u"Code", u"Correspondence of the parish council"},
                                                          {u"Year", u"1890-1912"},
                                                          {u"Place", u" (Bern)"}};
    return fields;
}

void BM_CompoundTitleMask(benchmark::State& state)
{
    const ExpressionPtr mask = TitleMask();
    KelmarDefTest::TestContext context(Fields());
    for (auto _ : state) {
        // A fresh string in each pass keeps the result of one evaluation from being reused by the
        // next; its construction and release are timed.
        Textura::StringT<char16_t> text;
        benchmark::DoNotOptimize(mask->Evaluate(context, text));
        benchmark::DoNotOptimize(text.c_str());
    }
}
BENCHMARK(BM_CompoundTitleMask);

void BM_CompoundTitleMask__sqlite(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* statement = nullptr;
    // NULLIF turns an empty ?1 into NULL so that COALESCE takes ?2. With these values x has 54
    // characters, and the result is its first 40 followed by three dots.
    sqlite3_prepare_v2(
        db,
        "SELECT CASE WHEN length(x) > 40 THEN substr(x, 1, 40) || '...' ELSE x END FROM "
        "(SELECT (CASE WHEN a <> '' AND y <> '' THEN a || ', ' || y ELSE a || y END) || ?4 AS x "
        "FROM (SELECT COALESCE(NULLIF(?1, ''), ?2) AS a, ?3 AS y))",
        -1, &statement, nullptr);
    const char16_t* names[] = {u"Title", u"Code", u"Year", u"Place"};
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            const std::u16string& value = Fields().at(names[i]);
            // The length is in bytes, two for each char16_t, and parameters count from 1.
            // SQLITE_TRANSIENT makes SQLite take its own copy.
            sqlite3_bind_text16(statement, i + 1, value.c_str(), static_cast<int>(value.size() * 2),
                                SQLITE_TRANSIENT);
        }
        sqlite3_step(statement);
        // The column text is valid only until the reset, and the reset has to come before the next
        // pass can bind again.
        benchmark::DoNotOptimize(sqlite3_column_text16(statement, 0));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
BENCHMARK(BM_CompoundTitleMask__sqlite);

} // namespace
