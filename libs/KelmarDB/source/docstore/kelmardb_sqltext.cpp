#include "kelmardb_sqltext.h"

#include <kelmardb_databaseservice.h>
#include <kelmardb_sessionbase.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <KelmarUser_Functions.h>

#include <string>
#include <string_view>

namespace KelmarDB {

namespace {

using View = std::u16string_view;

View ViewOf(const Textura::LightStringT<char16_t>& text)
{
    return View(text.c_str(), static_cast<size_t>(text.Length()));
}

SqlText TextOf(View text)
{
    return SqlText(text.data(), static_cast<int>(text.size()));
}

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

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
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (StartsWithNoCase(text.substr(i), part))
            return true;
    }
    return false;
}

View Trimmed(View text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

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
    const size_t dot = FindDot(expression, true);
    return dot == View::npos ? expression : expression.substr(dot + 1);
}

SqlText WithAlias(View name, const Textura::LightStringT<char16_t>& alias)
{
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
            if (name[i] == u'"' && i + 2 < name.size() && name[i + 1] == u'"')
                ++i;
        }
        return TextOf(out);
    }
    return TextOf(name);
}

} // namespace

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

SqlText QualifyColumn(const Textura::LightStringT<char16_t>& expression,
                      const Textura::LightStringT<char16_t>& alias)
{
    if (IsComputedColumn(expression))
        return SqlText(expression);
    return WithAlias(Unqualified(ViewOf(expression)), alias);
}

void RequalifyColumns(SqlTextArray& columns, const Textura::LightStringT<char16_t>& alias)
{
    for (int i = 0; i < columns.Count(); ++i) {
        const SqlText column = columns[i];
        const View text = ViewOf(column);
        if (FindDot(text, true) != View::npos)
            columns[i] = WithAlias(Unqualified(text), alias);
    }
}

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
        if (s[i] == u'\'') {
            // A literal is copied whole; a doubled quote inside it reads as a close
            // and a reopening, which copies the same characters.
            const size_t end = s.find(u'\'', i + 1);
            const size_t stop = end == View::npos ? s.size() : end + 1;
            out.append(s.substr(i, stop - i));
            i = stop;
            continue;
        }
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

void AppendCondition(SqlText& out, const Textura::LightStringT<char16_t>& condition, bool& firstCondition)
{
    if (Trimmed(ViewOf(condition)).empty())
        return;
    out += firstCondition ? u" WHERE " : u" AND ";
    firstCondition = false;
    out += u" (";
    out += condition;
    out += u") ";
}

void ValidateSelectColumns(const SqlTextArray& columns, const Tablora::ITableDef& table)
{
    const SqlText tableName = table.GetName();
    for (int i = 0; i < columns.Count(); ++i) {
        const SqlText column = columns[i];
        if (IsComputedColumn(column))
            continue;
        const View text = ViewOf(column);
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

void SplitColumnList(const Textura::LightStringT<char16_t>& text, SqlTextArray& columns)
{
    const View s = ViewOf(text);
    char16_t quote = 0;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        const char16_t c = i < s.size() ? s[i] : u',';
        if (quote) {
            if (c == quote)
                quote = 0;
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
        if (c == u',' && (depth <= 0 || i == s.size())) {
            const View piece = Trimmed(s.substr(start, i - start));
            if (!piece.empty())
                columns.Add(TextOf(piece));
            start = i + 1;
        }
    }
}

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

bool IsBackwardRange(const KelmarDoc::DocumentRangeQuery& query)
{
    return query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirPrev ||
           query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirLast;
}

void ParseRangeOrderBy(const KelmarDoc::DocumentRangeQuery& query, SqlTextArray& columns, bool& ascending)
{
    ParseOrderByText(query.GetOrderBy(), columns, ascending, query.GetPrimaryKeyColumn());
    if (IsBackwardRange(query))
        ascending = !ascending;
}

SqlText BuildRangeOrderByClause(const KelmarDoc::DocumentRangeQuery& query,
                                const Textura::LightStringT<char16_t>& alias, bool reverse,
                                const Textura::LightStringT<char16_t>& keyExpression)
{
    SqlTextArray columns;
    bool ascending = true;
    ParseRangeOrderBy(query, columns, ascending);
    SqlText joined = JoinQualifiedColumns(columns, alias);
    if (alias.Length() > 0) {
        const KelmarDoc::DocumentQuery::DocumentDefPtrC def = query.GetDocumentDef();
        const SqlText table = def ? SqlText(def->GetSqlDest()) : SqlText(query.GetTableName());
        if (table.Length() > 0)
            joined = ReplaceWholeWord(joined, table, alias);
    }
    const SqlText key = query.GetPrimaryKeyColumn();
    SqlText clause(u"ORDER BY ");
    clause += joined;
    if (reverse == ascending)
        clause += u" DESC";
    const SqlText aliasedKey = alias.Length() > 0 ? WithAlias(ViewOf(key), alias) : key;
    const auto sameNoCase = [](const SqlText& a, const SqlText& b) {
        return a.Length() == b.Length() && StartsWithNoCase(ViewOf(a), ViewOf(b));
    };
    if (sameNoCase(joined, key) || sameNoCase(joined, aliasedKey))
        return clause;
    clause += u", ";
    if (alias.Length() > 0) {
        clause += alias;
        clause += u'.';
    }
    clause += keyExpression.Length() > 0 ? SqlText(keyExpression) : key;
    if (reverse != IsBackwardRange(query))
        clause += u" DESC";
    return clause;
}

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

Holdwell::CoPtrC<Askwell::IFilter> EffectiveUserRightsFilter(const DBSessionBase& session,
                                                             const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                                                             KelmarDoc::AccessRight right)
{
    static constexpr char16_t kTable[] = u"EFFECTIVE_USER_PERMISSION";
    if (right == KelmarDoc::arAny || !session.GetDatabaseService_()->TableExists(kTable))
        return filter;
    const auto param = [](const char16_t* name, const Askwell::QueryValue& value) {
        return Askwell::QueryParam(name, value);
    };
    const KelmarUser::UserID represented = KelmarUser::GetRepresentedUser(
        KelmarUser::UserServicePtrC(session.GetService<KelmarUser::IUserService>()),
        session.GetClientUserID());
    const Askwell::QueryValue user{SqlText(represented.Get())};
    SqlText text = SqlText(u"DOCKEY IN (SELECT t.DOCKEY FROM {") + kTable;
    Holdwell::CoPtr<Askwell::ParametrizedFilter> rights;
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
    if (!filter)
        return Holdwell::CoPtrC<Askwell::IFilter>(rights);
    return Holdwell::CoPtrC<Askwell::IFilter>(rights->And(filter));
}

} // namespace KelmarDB
