/*
 * Parses filter and sort text into clauses and keys, and evaluates them against cell values.
 * Reader is a cursor over the text whose methods each consume one token; ParseCriteria and
 * ParseSort call them in grammar order and give up at the first failure. Matches tests a single
 * clause, so walking the AND and OR groups is left to the caller. CompareCells orders two values
 * and shares the treatment of VT_EMPTY as NULL with Matches, but the two differ on values that
 * cannot be compared.
 */
#include "criteria.h"

#include "errors.h"
#include "types.h"

#include "platform/chartype.h"
#include "platform/collate.h"

namespace platform::dataaccess {

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsNameChar(char16_t c)
{
    // Characters from 0x80 up count as name characters, so accented and non-Latin field names need
    // no brackets.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c >= 0x80;
}

// Holds a view of the text and a pointer to the caller's error string, so both must outlive it.
// m_pos never passes the end of the text, which keeps the length subtraction in Word and the
// substr calls in range.
class Reader
{
public:
    Reader(std::u16string_view text, std::u16string* error) : m_text(text), m_error(error) {}

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
            ++m_pos;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return m_pos >= m_text.size();
    }
    bool Fail(const char* what)
    {
        // The result is false whether or not an error string was given, so callers can return it
        // directly. The position is where the cursor stands now, counted from one.
        if (m_error) {
            *m_error = Utf16(what);
            *m_error += u" at position ";
            const std::string digits = std::to_string(m_pos + 1);
            m_error->append(digits.begin(), digits.end());
        }
        return false;
    }
    // A word (keyword) ignoring case, not followed by a name character.
    bool Word(std::u16string_view word)
    {
        SkipBlanks();
        // Rules out reading past the end, since the comparison below takes the word's full length
        // from the text.
        if (m_text.size() - m_pos < word.size())
            return false;
        if (CompareStringOrdinal(m_text.data() + m_pos, static_cast<int>(word.size()), word.data(),
                                 static_cast<int>(word.size()), true) != 2)
            return false;
        // Without this test OR would match the start of ORDER. On a mismatch nothing but blanks
        // has been consumed, so the caller can try another word.
        if (m_pos + word.size() < m_text.size() && IsNameChar(m_text[m_pos + word.size()]))
            return false;
        m_pos += word.size();
        return true;
    }
    bool Comma()
    {
        SkipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != u',')
            return false;
        ++m_pos;
        return true;
    }
    bool Field(std::u16string& name)
    {
        SkipBlanks();
        name.clear();
        if (m_pos < m_text.size() && m_text[m_pos] == u'[') {
            // The name runs to the first ']' and keeps its inner blanks; a name containing ']'
            // cannot be written in this form.
            const std::size_t close = m_text.find(u']', m_pos + 1);
            if (close == std::u16string_view::npos)
                return Fail("Unterminated field name");
            name = m_text.substr(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
        } else {
            // Keywords are not excluded here, so a field called DESC can be named without brackets
            // where a field is expected.
            while (m_pos < m_text.size() && IsNameChar(m_text[m_pos]))
                name += m_text[m_pos++];
        }
        return name.empty() ? Fail("Expected a field name") : true;
    }
    bool Operator(Clause::Op& op)
    {
        SkipBlanks();
        auto take = [&](std::u16string_view symbol, Clause::Op value) {
            if (m_text.substr(m_pos, symbol.size()) != symbol)
                return false;
            m_pos += symbol.size();
            op = value;
            return true;
        };
        // The two-character symbols come first. If "<" were tried before "<=", then "<=5" would be
        // read as Less and leave "=5" to fail as a value.
        if (take(u"<>", Clause::NotEqual) || take(u"<=", Clause::LessEqual) ||
            take(u">=", Clause::GreaterEqual) || take(u"=", Clause::Equal) || take(u"<", Clause::Less) ||
            take(u">", Clause::Greater))
            return true;
        if (Word(u"LIKE")) {
            op = Clause::Like;
            return true;
        }
        return Fail("Expected a comparison operator");
    }
    bool Literal(Value& value)
    {
        SkipBlanks();
        if (m_pos >= m_text.size())
            return Fail("Expected a value");
        const char16_t c = m_text[m_pos];
        if (c == u'\'' || c == u'"') {
            std::u16string text;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    return Fail("Unterminated text value");
                // A doubled quote of the same kind as the opening one stands for itself: 'it''s'
                // gives it's. The other kind of quote needs no doubling.
                if (m_text[m_pos] == c) {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == c) {
                        text += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                text += m_text[m_pos++];
            }
            value = Value::Text(text);
            return true;
        }
        if (c == u'#') {
            const std::size_t close = m_text.find(u'#', m_pos + 1);
            if (close == std::u16string_view::npos)
                return Fail("Unterminated date value");
            // The cursor stays on the opening '#' until the date is accepted, so both date errors
            // point there.
            const auto date = DateFromText(m_text.substr(m_pos + 1, close - m_pos - 1));
            if (!date)
                return Fail("Invalid date value");
            m_pos = close + 1;
            value = Value::Date(*date);
            return true;
        }
        // Tried before the number, whose scan would collect nothing from this word and report an
        // error.
        if (Word(u"NULL")) {
            value = Value::Null();
            return true;
        }
        std::u16string number;
        if (m_pos < m_text.size() && (m_text[m_pos] == u'-' || m_text[m_pos] == u'+'))
            number += m_text[m_pos++];
        // Gathers characters that can occur in a number and leaves the final check to the
        // conversion. A sign is taken at the start or right after an exponent letter, so "-1.5e+3"
        // is read whole as -1500, while "1-2" stops after the 1.
        while (m_pos < m_text.size() &&
               ((m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') || m_text[m_pos] == u'.' ||
                m_text[m_pos] == u'e' || m_text[m_pos] == u'E' ||
                ((m_text[m_pos] == u'-' || m_text[m_pos] == u'+') && !number.empty() &&
                 (number.back() == u'e' || number.back() == u'E'))))
            number += m_text[m_pos++];
        DOUBLE d = 0;
        if (number.empty() || FAILED(VarR8FromStr(number.c_str(), 1033, 0, &d)))
            return Fail("Expected a number, a quoted text, a #date# or NULL");
        value = Value::R8(d);
        return true;
    }

private:
    std::u16string_view m_text;
    std::u16string* m_error;
    std::size_t m_pos = 0;
};

bool LikeMatch(std::u16string_view text, std::u16string_view pattern)
{
    // Iterative wildcard match with one backtracking point: linear in practice and
    // never recursive, whatever the pattern.
    std::size_t t = 0, p = 0, star = std::u16string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'_' || pattern[p] == u'?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && (pattern[p] == u'*' || pattern[p] == u'%')) {
            star = p++;
            mark = t;
        } else if (star != std::u16string_view::npos) {
            // Retries with the last wildcard run one character longer. For text "abcbd" and
            // pattern "a*bd", the b at 1 matches but c does not match d; mark moves to 2, then to
            // 3, where "bd" fits. Going back to an earlier wildcard is not needed, because its
            // shortest fit leaves the most text for the rest.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Wildcard runs left over at the end of the text can match nothing, so "ab*" accepts "ab".
    while (p < pattern.size() && (pattern[p] == u'*' || pattern[p] == u'%'))
        ++p;
    return p == pattern.size();
}

} // namespace

std::optional<Criteria> ParseCriteria(std::u16string_view text, std::u16string* error)
{
    Reader reader(text, error);
    Criteria criteria;
    // The first group exists before any clause is read, so back() is valid below. AND adds to the
    // last group and OR opens another: "a=1 AND b=2 OR c=3" gives {a, b} and {c}.
    criteria.groups.emplace_back();
    for (;;) {
        Clause clause;
        // Empty text fails here, and so does a trailing AND or OR, so a returned Criteria has no
        // empty group.
        if (!reader.Field(clause.field) || !reader.Operator(clause.op) || !reader.Literal(clause.value))
            return std::nullopt;
        // Checked at parse time so that Matches can take the pattern as text.
        if (clause.op == Clause::Like && clause.value.Type() != VT_BSTR) {
            reader.Fail("LIKE needs a quoted text");
            return std::nullopt;
        }
        criteria.groups.back().push_back(std::move(clause));
        if (reader.AtEnd())
            return criteria;
        if (reader.Word(u"OR"))
            criteria.groups.emplace_back();
        else if (!reader.Word(u"AND")) {
            reader.Fail("Expected AND or OR");
            return std::nullopt;
        }
    }
}

std::optional<std::vector<SortKey>> ParseSort(std::u16string_view text, std::u16string* error)
{
    std::vector<SortKey> keys;
    Reader reader(text, error);
    // Blank text is a valid sort with no keys, unlike blank criteria. After a comma a field is
    // required, so a trailing comma is an error.
    if (reader.AtEnd())
        return keys;
    for (;;) {
        SortKey key;
        if (!reader.Field(key.field))
            return std::nullopt;
        if (reader.Word(u"DESC"))
            key.descending = true;
        else
            reader.Word(u"ASC");
        keys.push_back(std::move(key));
        if (reader.AtEnd())
            return keys;
        if (!reader.Comma()) {
            reader.Fail("Expected ','");
            return std::nullopt;
        }
    }
}

int CompareCells(const VARIANT& a, const VARIANT& b)
{
    const bool an = a.vt == VT_NULL || a.vt == VT_EMPTY, bn = b.vt == VT_NULL || b.vt == VT_EMPTY;
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Shallow copies, made because VarCmp takes non-const pointers. They borrow any string held by
    // the originals and must not be cleared.
    VARIANT left = a, right = b;
    const HRESULT hr = VarCmp(&left, &right, 0, NORM_IGNORECASE);
    if (hr == VARCMP_LT)
        return -1;
    if (hr == VARCMP_GT)
        return 1;
    if (hr == VARCMP_EQ)
        return 0;
    // Values that do not compare (text against a number) order by type.
    return a.vt < b.vt ? -1 : (a.vt > b.vt ? 1 : 0);
}

bool Matches(const Clause& clause, const VARIANT& value)
{
    const bool valueNull = value.vt == VT_NULL || value.vt == VT_EMPTY;
    const bool wantNull = clause.value.IsNull();
    // NULL is settled before any comparison. A NULL field passes "<> 5" and fails "= 5"; a field
    // with a value passes "<> NULL"; the ordering operators and LIKE fail when either side is
    // NULL.
    if (valueNull || wantNull) {
        if (clause.op == Clause::Equal)
            return valueNull && wantNull;
        if (clause.op == Clause::NotEqual)
            return valueNull != wantNull;
        return false;
    }
    if (clause.op == Clause::Like) {
        Value text;
        // The cell is converted to text first, so LIKE also works on numbers: 12 matches '1*'. A
        // value that cannot be converted does not match.
        if (FAILED(VariantChangeType(text.Put(), &value, 0, VT_BSTR)))
            return false;
        return LikeMatch(FoldCase(TextOf(text.Get())), FoldCase(TextOf(clause.value.Get())));
    }
    VARIANT left = value, right = clause.value.Get();
    const HRESULT hr = VarCmp(&left, &right, 0, NORM_IGNORECASE);
    // Values that do not compare fail the clause, even for NotEqual, whereas CompareCells falls
    // back to the type order.
    if (hr != VARCMP_LT && hr != VARCMP_EQ && hr != VARCMP_GT)
        return false;
    switch (clause.op) {
    case Clause::Equal:
        return hr == VARCMP_EQ;
    case Clause::NotEqual:
        return hr != VARCMP_EQ;
    case Clause::Less:
        return hr == VARCMP_LT;
    case Clause::Greater:
        return hr == VARCMP_GT;
    case Clause::LessEqual:
        return hr != VARCMP_GT;
    case Clause::GreaterEqual:
        return hr != VARCMP_LT;
    default:
        return false;
    }
}

} // namespace platform::dataaccess
