/*
 * Builds, combines, searches and converts filter conditions, which are SQL text with or without
 * query parameters. The two filter classes share the file's helpers for joining by AND and for
 * writing the XML element, so a change there reaches both. Joining never alters its operands: it
 * yields a new filter, or null when neither side has a condition. Parameter arrays hold counted
 * pointers, so filters made from one another share the parameter objects, except where a parameter
 * is added by reference and copied first. The property set conversions at the end run in both
 * directions and keep null as null.
 */
#include "Askwell_Filter.h"

#include "Askwell_XMLConstants.h"

#include <Textura_Functions.h>
#include <markwell_xmlwritestream.h>

#include <utility>

namespace Askwell {

namespace {

// The characters between the words of a condition (besides white space).
bool IsDelimiter(char16_t c)
{
    // The dot is in the list, so a qualified name falls into its parts: "T.Price>=10" gives the
    // words T, Price and 10. The underscore is not, so ORDER_ID stays one word. Quotes and the
    // opening brace are left out because the scan must stop on them and treat them itself.
    switch (c) {
    case u'!':
    case u'(':
    case u')':
    case u'+':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u'<':
    case u'=':
    case u'>':
    case u'[':
    case u']':
    case u'|':
        return true;
    default:
        return Textura::IsSpace(c);
    }
}

// Column names are identifiers: equal ignoring case means equal unit for unit after
// upper-casing, never a linguistic comparison.
bool SameIgnoringCase(const char16_t* a, int n, const Textura::LightStringT<char16_t>& column)
{
    // The lengths must agree before any unit is compared, so Price does not match PriceList. An
    // empty word, such as the name between two adjacent double quotes, matches nothing.
    if (n == 0 || n != column.Length())
        return false;
    const char16_t* b = column.c_str();
    for (int i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        // MakeUpper changes its buffer in place, so it works on copies of single units; the
        // condition and the column stay untouched. Units that are already equal never get here.
        char16_t x = a[i], y = b[i];
        Textura::MakeUpper(&x, 1);
        Textura::MakeUpper(&y, 1);
        if (x != y)
            return false;
    }
    return true;
}

// Scans the condition word by word: table placeholders in braces and literals in
// single quotes are passed over, names in double quotes (a backslash escaping the
// next character) and bare words are compared. An opening quote without its closing
// quote starts a bare word. Every character is looked at a bounded number of times:
// a quote left open leaves no later token that could start another long scan.
bool TextContainsColumn(const Textura::StringT<char16_t>& sql, const Textura::LightStringT<char16_t>& column)
{
    if (column.Length() == 0)
        return false;
    const char16_t* const text = sql.c_str();
    const int n = sql.Length();
    Textura::StringT<char16_t> quoted;
    int i = 0;
    while (i < n) {
        while (i < n && IsDelimiter(text[i]))
            ++i;
        if (i >= n)
            break;
        // What stands in braces is not compared, so "{Price}.ID" contains the column ID but not
        // Price. A brace without its partner takes the rest of the text with it.
        if (text[i] == u'{') {
            while (i < n && text[i] != u'}')
                ++i;
            // After an unclosed brace this leaves i at n + 1, which is why the loops test i < n
            // and not i != n.
            ++i; // past the brace (or the end)
            continue;
        }
        if (text[i] == u'\'') {
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == u'\'') {
                    // A doubled quote is a quote inside the literal and does not end it. For
                    // 'a''b' the scan meets the quote at 2, sees another at 3, goes on at 4 and
                    // closes at 5, so i becomes 6. Without this step the literal would end early
                    // and its remainder would be compared as words.
                    if (j + 1 < n && text[j + 1] == u'\'') {
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++j;
            }
            if (closed) {
                i = j + 1;
                continue;
            }
        } else if (text[i] == u'"') {
            std::u16string name;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == u'"') {
                    closed = true;
                    break;
                }
                // The backslash itself is dropped and the next character is taken whatever it is,
                // so an escaped double quote joins the name and does not close it. A backslash at
                // the very end of the text has nothing to escape and is kept.
                if (text[j] == u'\\' && j + 1 < n)
                    ++j;
                name += text[j];
                ++j;
            }
            if (closed) {
                if (SameIgnoringCase(name.data(), static_cast<int>(name.size()), column))
                    return true;
                i = j + 1;
                continue;
            }
        }
        // Reached by bare words and by quotes that were never closed. The character at i is no
        // delimiter here, so the word has at least one character and the outer loop always
        // advances. An unclosed quote stays part of its word, so 'Price without its end does not
        // match Price.
        const int start = i;
        while (i < n && !IsDelimiter(text[i]))
            ++i;
        if (SameIgnoringCase(text + start, i - start, column))
            return true;
    }
    return false;
}

// The AND of `self` with `other`, the same steps for both filter classes.
Holdwell::CoPtr<IFilter> AndOf(const IFilter& self, const Holdwell::CoPtrC<IFilter>& other)
{
    // A null filter and an empty one count alike as no condition. With one usable side the result
    // is a copy of it, not the operand itself; with none it is null, which callers must expect.
    const bool otherUsable = other && !other->IsEmpty();
    if (self.IsEmpty())
        return otherUsable ? other->CreateCopy() : Holdwell::CoPtr<IFilter>();
    if (!otherUsable)
        return self.CreateCopy();
    // The parentheses keep each side whole, since AND binds tighter than OR: "a=1 OR b=2" joined
    // with "c=3" gives "(a=1 OR b=2) AND (c=3)". Without them c=3 would restrict b=2 alone.
    Textura::StringT<char16_t> sql(u"(");
    sql += self.GetSQL();
    sql += u") AND (";
    sql += other->GetSQL();
    sql += u")";
    QueryParamArray params;
    // The parameters follow the order of the two conditions in the text, own ones first. Keep both
    // orders in step when changing either.
    self.AppendParamsTo(params);
    other->AppendParamsTo(params);
    if (params.IsEmpty())
        return Holdwell::CoPtr<IFilter>(Filter::Create(sql));
    return Holdwell::CoPtr<IFilter>(ParametrizedFilter::Create(sql, params));
}

void WriteFilterElement(const Textura::StringT<char16_t>& sql, const QueryParamArray* params,
                        Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(XMLConstants::XML_ELEM_W_FILTER, false);
    stream.WriteAttribute(XMLConstants::XML_ATTR_W_SQL, Textura::LightStringT<char16_t>(sql));
    // Null means a filter without parameters. The attribute has to be written before them, because
    // it belongs to the element's start tag.
    if (params)
        WriteQueryParamsToXML(*params, stream);
    stream.EndWriteElement();
}

// Walks an array that `owner` holds, keeping the owner alive.
class OwnedArrayIterator
    : public vosk::Private::IteratorImplT<OwnedArrayIterator, Holdwell::CoPtr<IQueryParam>>
{
public:
    OwnedArrayIterator(const QueryParamArray* params, Holdwell::CoPtrC<IUnknown> owner)
        : m_It(params), m_pOwner(std::move(owner))
    {}

    bool AtEnd() const override { return m_It.AtEnd(); }
    bool AtLast() const override { return m_It.AtLast(); }
    Holdwell::CoPtr<IQueryParam> c_At() const override { return m_It.c_At(); }
    void Next() override { m_It.Next(); }
    void Reset() override { m_It.Reset(); }

private:
    // Walks the owner's array itself, not a copy. The reference in m_pOwner keeps that array from
    // being destroyed, but does not shield the walk from changes made to it meanwhile.
    QueryParamArrayIterator m_It;
    Holdwell::CoPtrC<IUnknown> m_pOwner;
};

} // namespace

// The array must live inside the object passed as owner; otherwise the reference held by the
// iterator does not keep the array alive.
QueryParamIterator OwnedParamsIterator(const QueryParamArray& params, Holdwell::CoPtrC<IUnknown> owner)
{
    return QueryParamIterator(Holdwell::RefPtr<vosk::IteratorT<Holdwell::CoPtr<IQueryParam>>>(
        new OwnedArrayIterator(&params, std::move(owner))));
}

// ---- Filter -------------------------------------------------------------------------

Filter::Filter(const Filter& other) : Holdwell::UnknownImplBase(other), IFilter(), m_SQL(other.m_SQL) {}

Filter::Filter(const Textura::StringT<char16_t>& sql) : m_SQL(sql) {}

Filter& Filter::operator=(const Filter& other)
{
    // Only the condition is assigned; the base part, which belongs to the COM object and not to
    // its value, stays as it is.
    m_SQL = other.m_SQL;
    return *this;
}

Holdwell::CoPtr<Filter> Filter::Create(const Textura::StringT<char16_t>& sql)
{
    return Holdwell::CoPtr<Filter>(new Filter(sql));
}

HRESULT Filter::QueryInterface_(REFIID iid, void** object)
{
    // Answering for the class besides IFilter lets a holder of the interface find out which kind
    // of filter it has.
    if (Holdwell::AnswerInterface<IFilter>(iid, this, object) ||
        Holdwell::AnswerInterface<Filter>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<IFilter> Filter::And(const Holdwell::CoPtrC<IFilter>& other) const
{
    return AndOf(*this, other);
}

bool Filter::ContainsColumn(const Textura::LightStringT<char16_t>& column) const
{
    return TextContainsColumn(m_SQL, column);
}

Holdwell::CoPtr<IFilter> Filter::CreateCopy() const
{
    return Holdwell::CoPtr<IFilter>(Create(m_SQL));
}

void Filter::Empty()
{
    m_SQL = Textura::StringT<char16_t>();
}

void Filter::GetParams(QueryParamInserter inserter) const
{
    // There are no parameters to give, but the target is still emptied, so that a reused one does
    // not keep those of an earlier filter.
    inserter.Empty();
}

void Filter::GetParams(QueryParamArray& params) const
{
    params.RemoveAll();
}

void Filter::WriteToXML(Markwell::XMLWriteStream& stream) const
{
    WriteFilterElement(m_SQL, nullptr, stream);
}

// ---- ParametrizedFilter ---------------------------------------------------------------

ParametrizedFilter::ParametrizedFilter(const ParametrizedFilter& other)
    : Holdwell::UnknownImplBase(other), IFilter(), m_Condition(other.m_Condition), m_Params(other.m_Params)
{}

ParametrizedFilter::ParametrizedFilter(const Textura::StringT<char16_t>& sql) : m_Condition(sql) {}

ParametrizedFilter::ParametrizedFilter(const Textura::StringT<char16_t>& sql, const QueryParamArray& params)
    : m_Condition(sql), m_Params(params)
{}

ParametrizedFilter::ParametrizedFilter(const Textura::StringT<char16_t>& sql, QueryParamIterator params)
    : m_Condition(sql)
{
    // Stores the pointers as they come, so the new filter shares the parameter objects with the
    // iterator's source. An iterator that is already at its end gives a filter without parameters.
    for (; !params.AtEnd(); params.Next())
        m_Params.Add(params.c_At());
}

ParametrizedFilter::ParametrizedFilter(const Textura::StringT<char16_t>& sql, const QueryParam& param)
    : m_Condition(sql)
{
    AddParam(param);
}

ParametrizedFilter::ParametrizedFilter(const Textura::StringT<char16_t>& sql, const QueryParam& param1,
                                       const QueryParam& param2)
    : m_Condition(sql)
{
    AddParam(param1);
    AddParam(param2);
}

ParametrizedFilter& ParametrizedFilter::operator=(const ParametrizedFilter& other)
{
    m_Condition = other.m_Condition;
    m_Params = other.m_Params;
    return *this;
}

Holdwell::CoPtr<ParametrizedFilter> ParametrizedFilter::Create()
{
    return Holdwell::CoPtr<ParametrizedFilter>(new ParametrizedFilter());
}

Holdwell::CoPtr<ParametrizedFilter> ParametrizedFilter::Create(const Textura::StringT<char16_t>& sql)
{
    return Holdwell::CoPtr<ParametrizedFilter>(new ParametrizedFilter(sql));
}

Holdwell::CoPtr<ParametrizedFilter> ParametrizedFilter::Create(const Textura::StringT<char16_t>& sql,
                                                               const QueryParamArray& params)
{
    return Holdwell::CoPtr<ParametrizedFilter>(new ParametrizedFilter(sql, params));
}

Holdwell::CoPtr<ParametrizedFilter> ParametrizedFilter::Create(const Textura::StringT<char16_t>& sql,
                                                               QueryParamIterator params)
{
    return Holdwell::CoPtr<ParametrizedFilter>(new ParametrizedFilter(sql, std::move(params)));
}

Holdwell::CoPtr<ParametrizedFilter> ParametrizedFilter::Create(const Textura::StringT<char16_t>& sql,
                                                               const QueryParam& param)
{
    return Holdwell::CoPtr<ParametrizedFilter>(new ParametrizedFilter(sql, param));
}

Holdwell::CoPtr<ParametrizedFilter> ParametrizedFilter::Create(const Textura::StringT<char16_t>& sql,
                                                               const QueryParam& param1,
                                                               const QueryParam& param2)
{
    return Holdwell::CoPtr<ParametrizedFilter>(new ParametrizedFilter(sql, param1, param2));
}

void ParametrizedFilter::AddParam(const QueryParam& param)
{
    // Takes a copy, so the caller's object may be a local and may change later. The overload below
    // stores the pointer instead, and later changes to that parameter show in this filter.
    m_Params.Add(param.CreateCopy());
}

void ParametrizedFilter::AddParam(const Holdwell::CoPtr<IQueryParam>& param)
{
    m_Params.Add(param);
}

Holdwell::CoPtrC<ParametrizedFilter> ParametrizedFilter::Self() const
{
    return Holdwell::CoPtrC<ParametrizedFilter>(this, true);
}

HRESULT ParametrizedFilter::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IFilter>(iid, this, object) ||
        Holdwell::AnswerInterface<ParametrizedFilter>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<IFilter> ParametrizedFilter::And(const Holdwell::CoPtrC<IFilter>& other) const
{
    return AndOf(*this, other);
}

void ParametrizedFilter::AppendParamsTo(QueryParamArray& params) const
{
    // Appending an array to itself would read from storage that may move as it grows, so the own
    // array is copied first: [a, b] becomes [a, b, a, b].
    if (&params == &m_Params) {
        const QueryParamArray copy(m_Params);
        params.Append(copy);
    } else {
        params.Append(m_Params);
    }
}

void ParametrizedFilter::CopyParamsIt(QueryParamIterator it)
{
    // Collects into a local array and swaps at the end, because the iterator may come from this
    // filter's own GetParams and walk m_Params. Clearing m_Params first would leave such an
    // iterator nothing to read.
    QueryParamArray params;
    for (; !it.AtEnd(); it.Next())
        params.Add(it.c_At());
    m_Params.Swap(params);
}

Holdwell::CoPtr<IFilter> ParametrizedFilter::CreateCopy() const
{
    return Holdwell::CoPtr<IFilter>(Create(m_Condition.GetSQL(), m_Params));
}

void ParametrizedFilter::Empty()
{
    m_Condition.Empty();
    m_Params.RemoveAll();
}

QueryParamIterator ParametrizedFilter::GetParams() const
{
    // The iterator holds a reference to this filter, so it may outlive the caller's own pointer to
    // it.
    return OwnedParamsIterator(m_Params, Holdwell::CoPtrC<IUnknown>(Self()));
}

void ParametrizedFilter::GetParams(QueryParamInserter inserter) const
{
    inserter.Empty();
    for (int i = 0; i < m_Params.Count(); ++i)
        inserter.Add(m_Params[i]);
}

void ParametrizedFilter::WriteParamsToXML(Markwell::XMLWriteStream& stream) const
{
    WriteQueryParamsToXML(m_Params, stream);
}

void ParametrizedFilter::WriteToXML(Markwell::XMLWriteStream& stream) const
{
    WriteFilterElement(m_Condition.GetSQL(), &m_Params, stream);
}

// ---- free functions -------------------------------------------------------------------

Holdwell::CoPtr<IFilter> And(Holdwell::CoPtrC<IFilter> first, Holdwell::CoPtrC<IFilter> second)
{
    // Repeats the checks of AndOf because the first filter may be null here, and a method cannot
    // be called on it. The method is reached only when both sides have a condition.
    const bool secondUsable = second && !second->IsEmpty();
    if (!first || first->IsEmpty())
        return secondUsable ? second->CreateCopy() : Holdwell::CoPtr<IFilter>();
    if (!secondUsable)
        return first->CreateCopy();
    return first->And(second);
}

Holdwell::CoPtr<ZEPT::IProperties> Filter2Properties(Holdwell::CoPtrC<IFilter> filter)
{
    if (!filter)
        return Holdwell::CoPtr<ZEPT::IProperties>();
    const ZEPT::IEditPropertiesPtr set = ZEPT::CreateEditProperties();
    set->SetProperty(u"SQL", ZEPT::VariantValue(filter->GetSQL()));
    QueryParamIterator params = filter->GetParams();
    // "Params" is set only when there is at least one parameter. A parametrized filter without any
    // therefore comes back from Properties2Filter as a plain Filter.
    if (!params.AtEnd())
        set->SetProperty(u"Params", ZEPT::VariantValue(QueryParams2Properties(params)));
    return Holdwell::CoPtr<ZEPT::IProperties>(set);
}

Holdwell::CoPtr<IFilter> Properties2Filter(Holdwell::CoPtrC<ZEPT::IProperties> properties)
{
    if (!properties)
        return Holdwell::CoPtr<IFilter>();
    const Textura::StringT<char16_t> sql = ValueText(ZEPT::GetProperty(properties, u"SQL"));
    // The presence of "Params" alone decides the class, not whether it holds anything.
    if (!ZEPT::ContainsProperty(properties, u"Params"))
        return Holdwell::CoPtr<IFilter>(Filter::Create(sql));
    const Holdwell::CoPtr<ZEPT::IProperties> paramSet =
        ValueInterface<ZEPT::IProperties>(ZEPT::GetProperty(properties, u"Params"));
    QueryParamArray params;
    // The inserter writes into the local array through its address, so the array must be filled
    // before the filter below takes its contents.
    Properties2QueryParams(QueryParamInserter(vosk::ArrayInserterT<Holdwell::CoPtr<IQueryParam>>(&params)),
                           Holdwell::CoPtrC<ZEPT::IProperties>(paramSet));
    return Holdwell::CoPtr<IFilter>(ParametrizedFilter::Create(sql, params));
}

} // namespace Askwell
