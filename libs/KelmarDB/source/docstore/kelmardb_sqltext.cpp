/*
 * Reads, checks and rebuilds the SQL fragments that document queries consist of: column lists,
 * ORDER BY texts, filters and whole SELECT statements. Small helpers over string views split lists
 * and take names apart, and the public functions build on them. For a range of documents,
 * ParseRangeOrderBy settles columns and direction, and both BuildRangeOrderByClause and
 * AnchorFilter start from it, so the sort and the condition around an anchor document come from
 * one reading of the order text. CheckClientTexts tests a client's fragments and order columns and
 * throws on a refusal. No state is kept between calls.
 */
#include "kelmardb_sqltext.h"

#include <kelmardb_clientrowrights.h>
#include <kelmardb_databaseservice.h>
#include <kelmardb_sessionbase.h>

#include <kelmardoc_documentproxy.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <KelmarDef_Segment.h>
#include <KelmarUser_Functions.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_ReadOnlyQuery.h>
#include <vosk_ServiceEnvironment.h>

#include <string>
#include <string_view>

namespace KelmarDB {

namespace {

using View = std::u16string_view;

// The view borrows the string's buffer, so it holds only while that string lives unchanged. Code
// that rewrites an array element therefore views a copy of it first, as RequalifyColumns does.
View ViewOf(const Textura::LightStringT<char16_t>& text)
{
    return View(text.c_str(), static_cast<size_t>(text.Length()));
}

// Passes pointer and length, so a piece cut from the middle of a string needs no terminator.
// CatalogueName and ReplaceWholeWord hand in a local buffer, so the result has to own its
// characters.
SqlText TextOf(View text)
{
    return SqlText(text.data(), static_cast<int>(text.size()));
}

// Folds just a to z, by their fixed distance of 0x20 from the capitals. Other letters compare as
// they stand, which keeps keyword matching independent of the locale.
char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Decides where a word ends for ReplaceWholeWord and FindFromWord. As the underscore counts, DOC
// is not found inside DOC_ID; a letter outside ASCII counts as a boundary.
bool IsWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool StartsWithNoCase(View text, View prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Upper(text[i]) != Upper(prefix[i]))
            return false;
    }
    return true;
}

bool EndsWithNoCase(View text, View suffix)
{
    return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool ContainsNoCase(View text, View part)
{
    // Adding part.size() to i, instead of subtracting it from text.size(), avoids an unsigned wrap
    // when part is the longer one; the loop then does not run.
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (StartsWithNoCase(text.substr(i), part))
            return true;
    }
    return false;
}

// Narrows the view without copying, so the result still points into the caller's buffer. A text of
// blanks alone gives an empty view, which callers test for.
View Trimmed(View text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The bracket belongs to the prefix, so plain columns named COUNTRY or MINUTES are not taken for
// aggregates.
bool IsAggregate(View expression)
{
    return StartsWithNoCase(expression, u"COUNT(") || StartsWithNoCase(expression, u"MIN(") ||
           StartsWithNoCase(expression, u"MAX(") || StartsWithNoCase(expression, u"SUM(");
}

// The position of the first or last "." outside double-quoted names and literals;
// npos when there is none.
size_t FindDot(View text, bool last)
{
    size_t found = View::npos;
    // Holds the character that opened the quoted stretch, or 0 outside one. In "a.b".C the dot at
    // 2 is skipped and the one at 5 is found, whether the first or the last is asked for.
    char16_t quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0; // a doubled quote closes and reopens: the same reading
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'.') {
            found = i;
            if (!last)
                return found;
        }
    }
    return found;
}

// The column name after the qualifier, or the whole expression.
View Unqualified(View expression)
{
    // The last dot counts, so with several qualifiers just the final part is left: S.T.A gives A.
    const size_t dot = FindDot(expression, true);
    return dot == View::npos ? expression : expression.substr(dot + 1);
}

SqlText WithAlias(View name, const Textura::LightStringT<char16_t>& alias)
{
    // An empty alias gives the bare name without a dot; callers pass u"" to strip qualifiers.
    if (alias.Length() == 0)
        return TextOf(name);
    SqlText out(alias);
    out += u'.';
    out += TextOf(name);
    return out;
}

// A name as the catalogue holds it: one pair of double quotes taken off.
SqlText CatalogueName(View name)
{
    if (name.size() >= 2 && name.front() == u'"' && name.back() == u'"') {
        std::u16string out;
        for (size_t i = 1; i + 1 < name.size(); ++i) {
            out += name[i];
            // A doubled quote stands for one, so the second of the pair is skipped: "a""b" becomes
            // a"b. The bound i + 2 keeps the closing quote from being taken as half of a pair.
            if (name[i] == u'"' && i + 2 < name.size() && name[i + 1] == u'"')
                ++i;
        }
        return TextOf(out);
    }
    return TextOf(name);
}

} // namespace

// Computed means an aggregate at the very start or an " AS " anywhere in the text. QualifyColumn
// and ValidateSelectColumns leave such expressions alone, since they are not plain column names.
bool IsComputedColumn(const Textura::LightStringT<char16_t>& expression)
{
    const View text = ViewOf(expression);
    return IsAggregate(text) || ContainsNoCase(text, u" AS ");
}

bool HasAggregateColumn(const SqlTextArray& columns)
{
    for (int i = 0; i < columns.Count(); ++i) {
        if (IsAggregate(ViewOf(columns[i])))
            return true;
    }
    return false;
}

// Replaces whatever qualifier the column had: with alias tbl1, DOC.A and A both become tbl1.A,
// while COUNT(A) comes back unchanged.
SqlText QualifyColumn(const Textura::LightStringT<char16_t>& expression,
                      const Textura::LightStringT<char16_t>& alias)
{
    if (IsComputedColumn(expression))
        return SqlText(expression);
    return WithAlias(Unqualified(ViewOf(expression)), alias);
}

// Touches only the columns that already have a qualifier; a bare name stays bare even when an
// alias is given. An empty alias strips the qualifiers.
void RequalifyColumns(SqlTextArray& columns, const Textura::LightStringT<char16_t>& alias)
{
    for (int i = 0; i < columns.Count(); ++i) {
        // The element is copied because the view must outlive the assignment to columns[i] below.
        const SqlText column = columns[i];
        const View text = ViewOf(column);
        if (FindDot(text, true) != View::npos)
            columns[i] = WithAlias(Unqualified(text), alias);
    }
}

// Unlike RequalifyColumns, it gives the alias to bare names too: A and DOC.B with alias x join to
// "x.A, x.B", and with an empty alias to "A, B".
SqlText JoinQualifiedColumns(const SqlTextArray& columns, const Textura::LightStringT<char16_t>& alias)
{
    SqlText out;
    for (int i = 0; i < columns.Count(); ++i) {
        if (i > 0)
            out += u", ";
        out += WithAlias(Unqualified(ViewOf(columns[i])), alias);
    }
    return out;
}

// Scans once from left to right and matches with case. With word DOC and replacement tbl, "DOC.A,
// DOCKEY" becomes "tbl.A, DOCKEY". Text already put in is not scanned again, so a replacement that
// contains the word cannot loop.
SqlText ReplaceWholeWord(const Textura::LightStringT<char16_t>& text,
                         const Textura::LightStringT<char16_t>& word,
                         const Textura::LightStringT<char16_t>& replacement)
{
    const View s = ViewOf(text);
    const View w = ViewOf(word);
    const View r = ViewOf(replacement);
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == u'\'' || s[i] == u'{') {
            // A literal is copied whole; a doubled quote inside it reads as a close
            // and a reopening, which copies the same characters. A table in braces
            // (a subquery's) names the table itself, never the aliased one.
            const size_t end = s.find(s[i] == u'{' ? u'}' : u'\'', i + 1);
            // An unclosed literal or brace runs to the end of the text, which is then copied
            // unchanged.
            const size_t stop = end == View::npos ? s.size() : end + 1;
            out.append(s.substr(i, stop - i));
            i = stop;
            continue;
        }
        // The substr clips at the end of the text, so a match proves that i + w.size() is in range
        // before the character behind the word is read. The test for an empty word matters: it
        // would match everywhere without moving i.
        if (!w.empty() && s.substr(i, w.size()) == w && (i == 0 || !IsWordChar(s[i - 1])) &&
            (i + w.size() == s.size() || !IsWordChar(s[i + w.size()]))) {
            out.append(r);
            i += w.size();
            continue;
        }
        out += s[i++];
    }
    return TextOf(out);
}

// Builds a WHERE clause step by step; firstCondition is shared across the calls and picks WHERE or
// AND. A blank condition leaves it untouched, so the next real one still opens with WHERE.
void AppendCondition(SqlText& out, const Textura::LightStringT<char16_t>& condition, bool& firstCondition)
{
    if (Trimmed(ViewOf(condition)).empty())
        return;
    out += firstCondition ? u" WHERE " : u" AND ";
    firstCondition = false;
    // The brackets keep an OR inside one condition from reaching into its neighbours: A=1 OR B=2
    // followed by C=3 must not read as A=1 OR (B=2 AND C=3).
    out += u" (";
    out += condition;
    out += u") ";
}

// Throws at the first column that the table lacks or that names another table. Computed
// expressions are passed over unchecked.
void ValidateSelectColumns(const SqlTextArray& columns, const Tablora::ITableDef& table)
{
    const SqlText tableName = table.GetName();
    for (int i = 0; i < columns.Count(); ++i) {
        const SqlText column = columns[i];
        if (IsComputedColumn(column))
            continue;
        const View text = ViewOf(column);
        // Splits at the first dot, so what stands before it has to be the table's own name. T.A
        // gives prefix T and name A.
        const size_t dot = FindDot(text, false);
        if (dot == View::npos) {
            if (!table.ColumnExists(CatalogueName(Trimmed(text))))
                Faulter::ThrowException(
                    u"Error found in SQL statement:\r\nColumn %s does not exist in table %s.",
                    column.SQuote(), tableName.SQuote());
            continue;
        }
        const SqlText prefix = CatalogueName(Trimmed(text.substr(0, dot)));
        const SqlText name = CatalogueName(Trimmed(text.substr(dot + 1)));
        if (prefix == tableName) {
            if (!table.ColumnExists(name))
                Faulter::ThrowException(
                    u"Error found in SQL statement:\r\nColumn %s does not exist in table %s.", name.SQuote(),
                    tableName.SQuote());
        } else {
            Faulter::ThrowException(u"Error found in SQL statement:\r\nColumn %s refers to table %s which is "
                                    u"not found in the FROM "
                                    u"clause.",
                                    column.SQuote(), prefix.SQuote());
        }
    }
}

// Cuts at commas outside quotes and brackets: A, COUNT(B, C), "x,y" gives three pieces. Pieces are
// appended to what columns already holds, so callers wanting a fresh list clear it first. Empty
// pieces are dropped.
void SplitColumnList(const Textura::LightStringT<char16_t>& text, SqlTextArray& columns)
{
    const View s = ViewOf(text);
    char16_t quote = 0;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        // One round past the end sees a made-up comma, which flushes the last piece without a
        // second copy of the code.
        const char16_t c = i < s.size() ? s[i] : u',';
        if (quote) {
            if (c == quote)
                quote = 0;
            // Inside quotes, characters are skipped, but the final round must go on so that a text
            // with an unclosed quote still delivers its last piece.
            if (i < s.size())
                continue;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        }
        // Testing depth <= 0 lets commas still separate after a stray closing bracket, and the
        // second test flushes the last piece even when a bracket was left open.
        if (c == u',' && (depth <= 0 || i == s.size())) {
            const View piece = Trimmed(s.substr(start, i - start));
            if (!piece.empty())
                columns.Add(TextOf(piece));
            start = i + 1;
        }
    }
}

// Fills columns with at least one entry, falling back to keyColumn in ascending order for a blank
// text. The direction is read from the end of the whole text: "A, B DESC" gives A and B with
// ascending false.
void ParseOrderByText(const Textura::LightStringT<char16_t>& orderBy, SqlTextArray& columns, bool& ascending,
                      const Textura::LightStringT<char16_t>& keyColumn)
{
    columns.RemoveAll();
    ascending = true;
    View text = Trimmed(ViewOf(orderBy));
    if (text.empty()) {
        columns.Add(SqlText(keyColumn));
        return;
    }
    // The blank in the suffix keeps a column whose name merely ends in ASC or DESC from being cut.
    if (EndsWithNoCase(text, u" ASC")) {
        text.remove_suffix(4);
    } else if (EndsWithNoCase(text, u" DESC")) {
        text.remove_suffix(5);
        ascending = false;
    }
    SplitColumnList(TextOf(text), columns);
    // A text of commas and blanks names no column: it orders as an empty one, so the
    // clause never reads "ORDER BY , key".
    if (columns.IsEmpty())
        columns.Add(SqlText(keyColumn));
}

// dirPrev and dirLast are read from the far end, so their sort is turned round to let a row limit
// pick the rows nearest that end.
bool IsBackwardRange(const KelmarDoc::DocumentRangeQuery& query)
{
    return query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirPrev ||
           query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirLast;
}

// Gives the direction in which rows are fetched, not the one written in the query: "A DESC" with
// dirLast comes out as ascending true.
void ParseRangeOrderBy(const KelmarDoc::DocumentRangeQuery& query, SqlTextArray& columns, bool& ascending)
{
    ParseOrderByText(query.GetOrderBy(), columns, ascending, query.GetPrimaryKeyColumn());
    if (IsBackwardRange(query))
        ascending = !ascending;
}

// Writes the ORDER BY with the primary key appended as tie-breaker, so rows with equal order
// values keep a definite sequence. With reverse set, the directions are turned round, which
// AnchorRowCommandText uses to pick the last row of a fetched set.
SqlText BuildRangeOrderByClause(const KelmarDoc::DocumentRangeQuery& query,
                                const Textura::LightStringT<char16_t>& alias, bool reverse,
                                const Textura::LightStringT<char16_t>& keyExpression)
{
    SqlTextArray columns;
    bool ascending = true;
    ParseRangeOrderBy(query, columns, ascending);
    SqlText joined = JoinQualifiedColumns(columns, alias);
    if (alias.Length() > 0) {
        // Whole words equal to the table's name that are still left in the list must become the
        // alias, because a query that aliases a table cannot name it otherwise. The definition's
        // SQL destination is preferred over the query's table name.
        const KelmarDoc::DocumentQuery::DocumentDefPtrC def = query.GetDocumentDef();
        const SqlText table = def ? SqlText(def->GetSqlDest()) : SqlText(query.GetTableName());
        if (table.Length() > 0)
            joined = ReplaceWholeWord(joined, table, alias);
    }
    const SqlText key = query.GetPrimaryKeyColumn();
    SqlText clause(u"ORDER BY ");
    clause += joined;
    // Reversing an ascending order and keeping a descending one both end in DESC; the two equal
    // cases are exactly these.
    if (reverse == ascending)
        clause += u" DESC";
    const SqlText aliasedKey = alias.Length() > 0 ? WithAlias(ViewOf(key), alias) : key;
    const auto sameNoCase = [](const SqlText& a, const SqlText& b) {
        return a.Length() == b.Length() && StartsWithNoCase(ViewOf(a), ViewOf(b));
    };
    // When the order is by the key alone, appending it would name the same column twice. The key
    // is compared bare and aliased, since joined may carry the alias.
    if (sameNoCase(joined, key) || sameNoCase(joined, aliasedKey))
        return clause;
    clause += u", ";
    if (alias.Length() > 0) {
        clause += alias;
        clause += u'.';
    }
    clause += keyExpression.Length() > 0 ? SqlText(keyExpression) : key;
    // The key's direction follows the range and reverse, not the query's own DESC: "A DESC" read
    // forward gives ORDER BY A DESC, KEY.
    if (reverse != IsBackwardRange(query))
        clause += u" DESC";
    return clause;
}

// An unknown table throws, whereas an unknown column just answers false, so that ColumnValue then
// treats it as text.
bool ExprIsInteger(const Tablora::ITableDefs& tables, const Textura::LightStringT<char16_t>& table,
                   const Textura::LightStringT<char16_t>& expression)
{
    Holdwell::CoPtrC<Tablora::ITableDef> def;
    if (!tables.FindTableDef(table, def))
        Faulter::ThrowException(u"%s - Table %s does not exist in database",
                                SqlText(u"DBDocumentServiceBase::ExprIsInteger"), SqlText(table).SQuote());
    const View text = ViewOf(expression);
    const size_t dot = FindDot(text, false);
    const SqlText column = CatalogueName(Trimmed(dot == View::npos ? text : text.substr(dot + 1)));
    Holdwell::CoPtrC<Tablora::IColumnDef> columnDef;
    return def->FindColumnDef(column, columnDef) && columnDef->IsInteger();
}

namespace {

// Narrows the filter to documents for which the permission table holds a fitting row. The rows are
// matched through IN with a subquery, so several rows for one document do not multiply it in the
// result.
Holdwell::CoPtrC<Askwell::IFilter> EffectiveTableFilter(const DBSessionBase& session,
                                                        const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                                                        KelmarDoc::AccessRight right)
{
    static constexpr char16_t kTable[] = u"EFFECTIVE_USER_PERMISSION";
    // Without a demanded right, or in a database lacking the table, the given filter goes back as
    // it is, possibly null.
    if (right == KelmarDoc::arAny || !session.GetDatabaseService_()->TableExists(kTable))
        return filter;
    const auto param = [](const char16_t* name, const Askwell::QueryValue& value) {
        return Askwell::QueryParam(name, value);
    };
    // Permissions are looked up for the user whom the client's user represents, not directly for
    // the client's user.
    const KelmarUser::UserID represented = KelmarUser::GetRepresentedUser(
        KelmarUser::UserServicePtrC(session.GetService<KelmarUser::IUserService>()),
        session.GetClientUserID());
    const Askwell::QueryValue user{SqlText(represented.Get())};
    SqlText text = SqlText(u"DOCKEY IN (SELECT t.DOCKEY FROM {") + kTable;
    Holdwell::CoPtr<Askwell::ParametrizedFilter> rights;
    // Completes the half-built text with one question mark for the user and one for the
    // permission. Parameters are given in the order of the marks, here and in the variant for two
    // permissions.
    const auto one = [&](int permission) {
        text += u"} t WHERE t.USERID=? AND t.PERMISSION=?)";
        rights = Askwell::ParametrizedFilter::Create(text, param(u"USERID", user),
                                                     param(u"PERMISSION", Askwell::QueryValue(permission)));
    };
    const auto two = [&](int first, int second) {
        text += u"} t WHERE t.USERID=? AND (t.PERMISSION=? OR t.PERMISSION=?))";
        rights = Askwell::ParametrizedFilter::Create(text, param(u"USERID", user),
                                                     param(u"PERMISSION1", Askwell::QueryValue(first)));
        rights->AddParam(param(u"PERMISSION2", Askwell::QueryValue(second)));
    };
    // A stored 3 satisfies read, write and full; 1 satisfies just read and 2 just write. Hence
    // read and write each accept two values, and full accepts one.
    switch (right) {
    case KelmarDoc::arNone:
        one(0);
        break;
    case KelmarDoc::arRead:
        two(1, 3);
        break;
    case KelmarDoc::arWrite:
        two(2, 3);
        break;
    case KelmarDoc::arFull:
        one(3);
        break;
    default:
        FAULTER_ASSERT(right >= KelmarDoc::arNone && right <= KelmarDoc::arAny,
                       "source\\kelmardb_dbdocumentservicebase", __LINE__);
        return filter;
    }
    // There may be no filter to combine with; the rights condition then stands alone.
    if (!filter)
        return Holdwell::CoPtrC<Askwell::IFilter>(rights);
    return Holdwell::CoPtrC<Askwell::IFilter>(rights->And(filter));
}

} // namespace

// Joins two independent restrictions, the permission table's and the client rows', so a row has to
// pass both. The result is null when no filter was given and neither restriction applies.
Holdwell::CoPtrC<Askwell::IFilter> EffectiveUserRightsFilter(const DBSessionBase& session,
                                                             const Textura::LightStringT<char16_t>& table,
                                                             const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                                                             KelmarDoc::AccessRight right)
{
    const Holdwell::CoPtrC<Askwell::IFilter> effective = EffectiveTableFilter(session, filter, right);
    const Holdwell::CoPtrC<Askwell::IFilter> client =
        ClientRowsFilter(session.GetServices().Get(), table, right);
    if (!client)
        return effective;
    return Holdwell::CoPtrC<Askwell::IFilter>(Askwell::And(client, effective));
}

} // namespace KelmarDB

// ---- command texts ---------------------------------------------------------------------------

namespace KelmarDB {

namespace {

constexpr const char* kFile = "source\\kelmardb_dbdocumentservicebase";

bool SameNoCase(View a, View b)
{
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The digits and the minus sign are ASCII, so widening them one character at a time gives the
// right UTF-16 text.
SqlText Decimal(long long value)
{
    const std::string digits = std::to_string(value);
    return TextOf(std::u16string(digits.begin(), digits.end()));
}

// A trailing " ASC" or " DESC" of one order column taken off.
View WithoutDirection(View column)
{
    // Blanks are trimmed before the test so the suffix really stands at the end, and again
    // afterwards so "A   DESC" leaves A. ParseOrderByText strips only the end of the whole text,
    // so a column inside a list can still carry its own direction.
    column = Trimmed(column);
    if (EndsWithNoCase(column, u" ASC"))
        column.remove_suffix(4);
    else if (EndsWithNoCase(column, u" DESC"))
        column.remove_suffix(5);
    return Trimmed(column);
}

// The text read as a decimal integer (blanks around it allowed); 0 when it is none.
long long DecimalValue(View text)
{
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    // Eighteen digits always fit in a long long, so the loop below needs no overflow check. A
    // longer text counts as no number and gives 0, as does a sign on its own.
    if (text.empty() || text.size() > 18)
        return 0;
    long long value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

SqlText JoinColumns(const SqlTextArray& columns)
{
    SqlText out;
    for (int i = 0; i < columns.Count(); ++i) {
        if (i > 0)
            out += u", ";
        out += columns[i];
    }
    return out;
}

// The position of the first whole word FROM outside literals and quoted names, or
// npos.
size_t FindFromWord(View text)
{
    // Square brackets count as quotes here as well, so a column named [FROM] does not end the
    // list. The opening bracket is remembered and its own closing partner looked for.
    char16_t quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (quote) {
            if (c == quote || (quote == u'[' && c == u']'))
                quote = 0;
        } else if (c == u'\'' || c == u'"' || c == u'[') {
            quote = c;
        } else if (StartsWithNoCase(text.substr(i), u"FROM") && (i == 0 || !IsWordChar(text[i - 1])) &&
                   (i + 4 == text.size() || !IsWordChar(text[i + 4]))) {
            return i;
        }
    }
    return View::npos;
}

} // namespace

namespace {

// A client's text as the database gets it. The rewriting refuses only braced names
// that could leave their quoting; such a text is refused as any other unsafe one.
void CheckClientText(const Tablora::IConnection& connection, const Textura::LightStringT<char16_t>& text,
                     const Textura::LightStringT<char16_t>& tableName, bool allowSubquery)
{
    // An absent text has nothing to refuse, so callers can pass optional fragments without testing
    // them.
    if (text.Length() == 0)
        return;
    SqlText prepared;
    Faulter::ExceptionInfoPtr error;
    // The check runs on the prepared text because that is what the database receives. An exception
    // from the preparation is caught and turned into the same refusal, which quotes the client's
    // own text.
    Faulter::SafeExecuteCall([&] { prepared = connection.PrepareCommandText(text); }, error);
    if (!error.IsNull() || Lexmoor::CheckSqlFragmentText(prepared, allowSubquery,
                                                         Tablora::SqlDialectOf(connection.GetDriverType())) !=
                               Lexmoor::FragmentRefusal::None)
        Lexmoor::ErrUnsafeSqlFragment(text, tableName);
}

} // namespace

void CheckQueryTexts(const Tablora::IConnection& connection, const KelmarDoc::DocumentSelectQuery& query,
                     const Tablora::ITableDef& table, const Textura::LightStringT<char16_t>& tableName,
                     const Textura::LightStringT<char16_t>& keyColumn)
{
    CheckClientTexts(connection, query.GetFilter(), query.GetSelectColumns(), query.GetOrderBy(), table,
                     tableName, keyColumn);
}

// The texts are checked first, then the order columns are looked up in the table. Only the filter
// may hold a subquery; column list, order and key may not.
void CheckClientTexts(const Tablora::IConnection& connection,
                      const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                      const Textura::LightStringT<char16_t>& columnsText,
                      const Textura::LightStringT<char16_t>& orderBy, const Tablora::ITableDef& table,
                      const Textura::LightStringT<char16_t>& tableName,
                      const Textura::LightStringT<char16_t>& keyColumn)
{
    if (!filter.IsNull() && !filter->IsEmpty())
        CheckClientText(connection, filter->GetSQL(), tableName, true);
    CheckClientText(connection, columnsText, tableName, false);
    CheckClientText(connection, orderBy, tableName, false);
    SqlTextArray columns;
    // A blank order is left unparsed; the key it would fall back to is added below anyway.
    if (!Trimmed(ViewOf(orderBy)).empty()) {
        bool ascending = true;
        ParseOrderByText(orderBy, columns, ascending, keyColumn);
    }
    // The key is put into the ORDER BY by this code itself, so it has to pass the same checks as
    // the client's columns.
    if (keyColumn.Length() > 0) {
        CheckClientText(connection, keyColumn, tableName, false);
        columns.Add(SqlText(keyColumn));
    }
    CheckOrderColumns(columns, table);
}

// Binds a parameter of the column's own kind, so an integer column is compared with a number. A
// text that is no number becomes 0 there.
Askwell::QueryValue ColumnValue(bool integer, const Textura::LightStringT<char16_t>& text)
{
    return integer ? Askwell::QueryValue(DecimalValue(ViewOf(text))) : Askwell::QueryValue(SqlText(text));
}

// Joins the first count columns with AND, the last one using lastOp: A and B with "=" and ">" give
// "A=? AND B>?". A parameter is added for each question mark as it is written, so text and params
// stay in step.
void AppendColumnComparisons(SqlText& text, Askwell::QueryParamArray& params, const SqlTextArray& columns,
                             int count, const char16_t* op, const char16_t* lastOp,
                             const std::function<SqlText(int)>& name,
                             const std::function<Askwell::QueryValue(int)>& value)
{
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += u" AND ";
        text += columns[i];
        text += i + 1 == count ? lastOp : op;
        text += u"?";
        params.Add(Askwell::QueryParam(name(i), value(i)).CreateCopy());
    }
}

// The named column ends up last in either case. From SYNC, A, inserting "sync" gives A, SYNC and
// returns false, as the caller had asked for it already; true means the column is new.
bool InsertColumn(SqlTextArray& columns, const Textura::LightStringT<char16_t>& name)
{
    for (int i = 0; i < columns.Count(); ++i) {
        if (SameNoCase(ViewOf(columns[i]), ViewOf(name))) {
            // The copy is needed because RemoveAt discards the element, and it keeps the caller's
            // spelling.
            const SqlText held = columns[i];
            columns.RemoveAt(i);
            columns.Add(held);
            return false;
        }
    }
    columns.Add(SqlText(name));
    return true;
}

// Any missing link on the way from the definition to its root segment answers false.
bool HasSqlDests(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef)
{
    if (documentDef.IsNull())
        return false;
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> root = documentDef->GetRootBlockDef();
    if (root.IsNull())
        return false;
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = root->GetSegment();
    return !segment.IsNull() && segment->HasSqlDest();
}

// Appends the columns SYNC, BLOBENCODING and BLOB, in this order, and reports which were not asked
// for. Columns already in the list are moved behind the others.
SyncColumnsAdded AddSyncColumns(SqlTextArray& columns,
                                const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                const Tablora::ITableDef& table)
{
    SyncColumnsAdded added;
    // An empty list stands for all columns, so nothing has to be added to it. Plain columns beside
    // an aggregate would need a GROUP BY, so such lists are left alone too.
    if (columns.IsEmpty() || !HasSqlDests(documentDef) || !table.ColumnExists(u"SYNC") ||
        HasAggregateColumn(columns))
        return added;
    added.any = InsertColumn(columns, u"SYNC");
    // The call stands left of the || on purpose: the other way round, a SYNC just added would
    // short-circuit it and BLOBENCODING would be left out.
    added.any = InsertColumn(columns, u"BLOBENCODING") || added.any;
    added.blob = InsertColumn(columns, u"BLOB");
    added.any = added.any || added.blob;
    return added;
}

// A blank text and "*" both give an empty list, which RangeCommandText and AddSyncColumns read as
// all columns.
void SelectColumnList(const Textura::LightStringT<char16_t>& text, SqlTextArray& columns)
{
    columns.RemoveAll();
    const View trimmed = Trimmed(ViewOf(text));
    if (trimmed.empty() || trimmed == u"*")
        return;
    SplitColumnList(TextOf(trimmed), columns);
}

bool SingleQualifier(const SqlTextArray& columns, bool exemptComputed, SqlText& qualifier)
{
    qualifier.Empty();
    for (int i = 0; i < columns.Count(); ++i) {
        const View text = ViewOf(columns[i]);
        const size_t dot = FindDot(text, false);
        if (dot == View::npos || (exemptComputed && ContainsNoCase(text, u" AS ")))
            continue;
        const SqlText found = CatalogueName(Trimmed(text.substr(0, dot))).UpperCase();
        if (qualifier.IsEmpty())
            qualifier = found;
        else if (!(qualifier == found))
            return false;
    }
    return true;
}

// Direction, qualifier and quotes are taken off in this order, so t."A" DESC is looked up as A.
// The message quotes the column as it was given.
void CheckOrderColumns(const SqlTextArray& columns, const Tablora::ITableDef& table)
{
    for (int i = 0; i < columns.Count(); ++i) {
        const SqlText name = CatalogueName(Trimmed(Unqualified(WithoutDirection(ViewOf(columns[i])))));
        if (!table.ColumnExists(name))
            Faulter::ThrowException(u"Error found in SQL statement:\r\nColumn %s does not exist in table %s.",
                                    SqlText(columns[i]).SQuote(), SqlText(table.GetName()).SQuote());
    }
}

// Limits the result to count rows in the dialect of the driver. The table gets the alias tbl1, so
// columns, conditions and order clause have to use it, and the last two bring their own WHERE and
// ORDER BY. For SQL Server with count 10 the text begins "SELECT TOP 10 ".
SqlText RangeCommandText(Tablora::DriverType driver, const SqlTextArray& mappedColumns,
                         const Textura::LightStringT<char16_t>& table,
                         const Textura::LightStringT<char16_t>& conditions,
                         const Textura::LightStringT<char16_t>& orderClause, int count)
{
    const SqlText columns = mappedColumns.IsEmpty() ? SqlText() : JoinColumns(mappedColumns);
    SqlText from(u" FROM {");
    from += table;
    from += u"} tbl1 ";
    from += conditions;
    from += u" ";
    from += orderClause;
    const SqlText n = Decimal(count);
    SqlText head, every(u"*"), tail;
    switch (driver) {
    case Tablora::dtORACLE:
        // Oracle numbers rows before it sorts them, so the sorted query is wrapped and ROWNUM
        // applied outside; otherwise it would pick arbitrary rows and sort those.
        head = u"SELECT * FROM (SELECT ";
        every = u"tbl1.*";
        tail = u") WHERE ROWNUM<=" + n;
        break;
    case Tablora::dtMSACCESS:
    case Tablora::dtMSSQL:
        head = u"SELECT TOP " + n + u" ";
        break;
    case Tablora::dtSQLITE:
    case Tablora::dtPOSTGRESQL:
        head = u"SELECT ";
        tail = u" LIMIT " + n;
        break;
    default:
        Faulter::ThrowAssertException("Unknown driver type", kFile, __LINE__);
    }
    return head + (columns.IsEmpty() ? every : columns) + from + tail;
}

// Selects the single row at the zero-based position row. Where the text nests, the inner query
// takes the first row + 1 rows and the outer one sorts them in reverse and keeps the top one; the
// others skip rows with OFFSET.
SqlText AnchorRowCommandText(Tablora::DriverType driver, const KelmarDoc::DocumentRangeQuery& query,
                             const Textura::LightStringT<char16_t>& table,
                             const Textura::LightStringT<char16_t>& keyColumn,
                             const SqlTextArray& orderColumns, bool ascending,
                             const Textura::LightStringT<char16_t>& filterSql, int row)
{
    const SqlText t(table);
    const SqlText k(keyColumn);
    const SqlText orderText = JoinQualifiedColumns(orderColumns, u"");
    // DOCKEY is selected in any case, so the key is added only when it is another column, and the
    // order columns only when they are more than the key itself.
    const bool selectKey = !k.IsEmpty() && !(k == u"DOCKEY");
    const bool selectOrder = !orderText.IsEmpty() && !SameNoCase(ViewOf(orderText), ViewOf(k));
    // The selected columns after DOCKEY, each qualified by `prefix` when it is given.
    const auto more = [&](const SqlText& prefix) {
        SqlText out;
        const auto one = [&](const SqlText& column) {
            out += u", ";
            if (!prefix.IsEmpty()) {
                out += prefix;
                out += u".";
            }
            out += column;
            // The column's own name as alias lets the enclosing query sort by it without the table
            // qualifier.
            if (!prefix.IsEmpty()) {
                out += u" ";
                out += column;
            }
        };
        if (selectKey)
            one(k);
        if (selectOrder) {
            for (int i = 0; i < orderColumns.Count(); ++i)
                one(orderColumns[i]);
        }
        return out;
    };
    SqlText where;
    if (filterSql.Length() > 0) {
        where = u" WHERE ";
        where += filterSql;
    }
    // Widened before the addition, so the largest int cannot overflow.
    const SqlText n = Decimal(static_cast<long long>(row) + 1);
    SqlText text;
    switch (driver) {
    case Tablora::dtORACLE:
        text = u"SELECT * FROM ( SELECT * FROM (SELECT " + t + u".DOCKEY DOCKEY" + more(t) + u" FROM {" + t +
               u"}" + where + u" " + BuildRangeOrderByClause(query, t, false, u"") + u") tbl WHERE ROWNUM<=" +
               n + u" " + BuildRangeOrderByClause(query, u"tbl", true, u"") + u") WHERE ROWNUM<=1";
        break;
    case Tablora::dtMSACCESS:
    case Tablora::dtMSSQL: {
        SqlText inner, outer;
        if (!selectOrder) {
            inner = ascending ? k : k + u" DESC";
            outer = ascending ? k + u" DESC" : k;
        } else {
            // With row 4 and ascending order A, the inner query takes the top 5 by A and key, and
            // the outer one sorts by A DESC and key DESC. Its first row is the fifth, or the last
            // one when there are fewer.
            inner = orderText + (ascending ? u"" : u" DESC") + u", " + k;
            outer = orderText + (ascending ? u" DESC" : u"") + u", " + k + u" DESC";
        }
        const SqlText columns = more(SqlText());
        text = u"SELECT TOP 1 DOCKEY" + columns + u" FROM (SELECT TOP " + n + u" DOCKEY " + columns +
               u" FROM {" + t + u"} AS nestedtable" + where + u" ORDER BY " + inner + u") AS resulttable" +
               u" ORDER BY " + outer;
        break;
    }
    case Tablora::dtSQLITE:
    case Tablora::dtPOSTGRESQL:
        // OFFSET counts the rows to skip, so it takes row itself and not row + 1.
        text = u"SELECT DOCKEY" + more(SqlText()) + u" FROM {" + t + u"}" + where + u" " +
               BuildRangeOrderByClause(query, u"", false, u"") + u" LIMIT 1 OFFSET " + Decimal(row);
        break;
    default:
        Faulter::ThrowAssertException("Unknown driver type", kFile, __LINE__);
    }
    return text;
}

// Builds the condition that continues a range from the anchor document, whose own order values
// become the parameters. For A and B ascending it reads "(A>?) OR (A=? AND B>?) OR ( A=? AND B=?
// AND KEY>?)": a later column decides only where all earlier ones are equal.
Holdwell::CoPtrC<Askwell::IFilter> AnchorFilter(const KelmarDoc::DocumentRangeQuery& query,
                                                const Textura::LightStringT<char16_t>& alias,
                                                const KelmarDoc::IDocumentProxy& proxy,
                                                const Tablora::ITableDefs& tables)
{
    const SqlText table = query.GetTableName();
    SqlTextArray columns;
    bool ascending = true;
    ParseRangeOrderBy(query, columns, ascending);
    // Qualifiers go, because the bare names are used to read the proxy's properties and to name
    // the parameters.
    RequalifyColumns(columns, u"");
    const SqlText orderText = JoinQualifiedColumns(columns, alias);

    const SqlText primary = query.GetPrimaryKeyColumn();
    const bool byDocKey = SameNoCase(ViewOf(primary), u"DOCKEY");
    // The proxy supplies just these two keys, so another primary key cannot be anchored here.
    FAULTER_ASSERT(byDocKey || SameNoCase(ViewOf(primary), u"BLOCKKEY"), kFile, __LINE__);
    const SqlText key = byDocKey ? SqlText(u"DOCKEY") : SqlText(u"BLOCKKEY");
    const SqlText keyValue =
        byDocKey ? SqlText(proxy.GetDocKey().GetText()) : SqlText(proxy.GetBlockKey().GetText());
    FAULTER_ASSERT(byDocKey || !keyValue.IsEmpty(), kFile, __LINE__);

    std::vector<SqlText> values;
    std::vector<bool> integer;
    bool allEmpty = true;
    for (int i = 0; i < columns.Count(); ++i) {
        SqlText value;
        ZEPT::Convert(value, proxy.GetProperty(columns[i]));
        allEmpty = allEmpty && value.IsEmpty();
        values.push_back(value);
        integer.push_back(ExprIsInteger(tables, table, columns[i]));
    }
    const SqlText aliasedKey = WithAlias(ViewOf(key), alias);
    // When the order is by the key alone, the column comparisons already cover it and no separate
    // tie-break is wanted.
    const bool tieBreak =
        !SameNoCase(ViewOf(orderText), ViewOf(key)) && !SameNoCase(ViewOf(orderText), ViewOf(aliasedKey));

    SqlText text;
    Askwell::QueryParamArray params;
    const int count = columns.Count();
    // Builds parameter names. The suffix tells apart the groups in which a column recurs, as in
    // A1, A2 and A3. It is captured by value, since the argument is a temporary that ends before a
    // stored function would.
    const auto named = [&](const char16_t* prefix, const SqlText& suffix) {
        return [&columns, prefix, suffix](int i) { return SqlText(prefix) + columns[i] + suffix; };
    };
    // What an empty column is compared with: 0 for an integer one, a single blank for the others.
    const auto marker = [&](int i) { return ColumnValue(integer[i], integer[i] ? u"0" : u" "); };
    const auto anchorValue = [&](int i) { return ColumnValue(integer[i], values[i]); };
    // With all order values empty, an ascending order on A read with dirNext gives "(A<>?) OR (A=?
    // AND KEY>?)": the filled rows, and the empty ones behind the anchor's key.
    if (allEmpty) {
        // The anchor sorts before every value of an ascending order.
        if (ascending) {
            text += u" (";
            AppendColumnComparisons(text, params, columns, count, u"<>", u"<>", named(u"Anchor_", u"1"),
                                    marker);
            text += u") ";
        }
        if (tieBreak) {
            text += ascending ? u" OR (" : u"(";
            AppendColumnComparisons(text, params, columns, count, u"=", u"=", named(u"Anchor_", u"2"),
                                    marker);
            text += u" AND " + aliasedKey +
                    (query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirNext ? u">?)" : u"<?)");
            params.Add(Askwell::QueryParam(u"Anchor_" + key, Askwell::QueryValue(keyValue)).CreateCopy());
        }
    } else {
        const char16_t* comparison = ascending ? u">" : u"<";
        // Group n fixes the first n - 1 columns by equality and lets column n move on, so the
        // groups do not overlap.
        for (int n = 1; n <= count; ++n) {
            text += n > 1 ? u" OR (" : u"(";
            AppendColumnComparisons(text, params, columns, n, u"=", comparison, named(u"", Decimal(n)),
                                    anchorValue);
            text += u")";
        }
        if (tieBreak) {
            text += u" OR ( ";
            AppendColumnComparisons(text, params, columns, count, u"=", u"=", named(u"", Decimal(count + 1)),
                                    anchorValue);
            text += (count > 0 ? u" AND " : u"") + key + comparison + u"?)";
            params.Add(Askwell::QueryParam(key, Askwell::QueryValue(keyValue)).CreateCopy());
        }
    }
    return Holdwell::CoPtrC<Askwell::IFilter>(Askwell::ParametrizedFilter::Create(text, params));
}

// Extends a plain SELECT with the sync columns. "SELECT A FROM DOC WHERE X=1" becomes "SELECT A,
// SYNC, BLOBENCODING, BLOB FROM {DOC} WHERE X=1". A statement whose form is not recognised comes
// back unchanged with blobAdded false.
SqlText PrepareDocumentSQLStatement(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                                    const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                    const Textura::LightStringT<char16_t>& statement, bool& blobAdded)
{
    blobAdded = false;
    const SqlText unchanged(statement);
    if (!HasSqlDests(documentDef))
        return unchanged;
    View text = ViewOf(statement);
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    // The character after SELECT is tested so that a longer word beginning with it does not count.
    if (!StartsWithNoCase(text, u"SELECT") || (text.size() > 6 && IsWordChar(text[6])))
        return unchanged;
    text.remove_prefix(6);
    const size_t from = FindFromWord(text);
    if (from == View::npos)
        return unchanged;
    const View list = Trimmed(text.substr(0, from));
    if (list.empty() || list == u"*")
        return unchanged;
    SqlTextArray columns;
    SplitColumnList(TextOf(list), columns);

    View rest = text.substr(from + 4);
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    View table;
    if (!rest.empty() && rest.front() == u'{') {
        const size_t close = rest.find(u'}');
        if (close == View::npos)
            return unchanged;
        // The length close - 1 leaves out both braces: in {DOC} the closing one is at 4, so three
        // characters are taken from position 1.
        table = Trimmed(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
    } else {
        size_t end = 0;
        while (end < rest.size() && !IsBlank(rest[end]))
            ++end;
        table = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    if (table.empty())
        return unchanged;
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);

    const Holdwell::CoPtr<Tablora::IConnection> connection =
        environment->GetService<Tablora::IConnectionProvider>()->GetConnection();
    const Holdwell::CoPtrC<Tablora::ITableDef> tableDef =
        connection->GetTableDefs()->GetTableDef(TextOf(table));
    const SyncColumnsAdded added = AddSyncColumns(columns, documentDef, *tableDef);
    // Runs even when no column was added, so an unknown column or a foreign qualifier throws here
    // in either case.
    ValidateSelectColumns(columns, *tableDef);
    // Adding may have reordered the list without extending it; the statement's own text is
    // returned then, with its columns in the original order.
    if (!added.any)
        return unchanged;
    blobAdded = added.blob;
    SqlText out(u"SELECT ");
    out += JoinColumns(columns);
    // The table goes into braces even if the statement named it without them, and the remainder
    // follows as it was.
    out += u" FROM {";
    out += TextOf(table);
    out += u"} ";
    out += TextOf(rest);
    return out;
}

} // namespace KelmarDB
