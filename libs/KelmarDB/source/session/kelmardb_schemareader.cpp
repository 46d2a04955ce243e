#include <kelmardb_schemareader.h>

#include <Faulter_Errors.h>
#include <Lexmoor_SqlName.h>
#include <Textura_Compare.h>
#include <Textura_NumberText.h>
#include <ZEPT_TextUtils.h>
#include <markwell_xmlhelpers.h>
#include <vosk_Strings.h>

#include <array>
#include <cstddef>

namespace KelmarDB_SqlScriptGen {

namespace {

using Markwell::XMLView;
using StringW = Textura::StringT<char16_t>;
using ColumnType = Column::ColumnType;
using Direction = IndexColumn::Direction;

const XMLView kTables(u"Tables");
const XMLView kTable(u"Table");
const XMLView kColumn(u"Column");
const XMLView kPrimaryKeys(u"PrimaryKeys");
const XMLView kPrimaryKey(u"PrimaryKey");
const XMLView kIndexes(u"Indexes");
const XMLView kIndex(u"Index");
const XMLView kExtraData(u"ExtraData");

const XMLView kName(u"Name");
const XMLView kType(u"Type");
const XMLView kSize(u"Size");
const XMLView kDefault(u"Default");
const XMLView kNotNull(u"NotNull");
const XMLView kUnique(u"Unique");
const XMLView kDirection(u"Direction");

// Names of elements and attributes: ordinal after simple case folding.
bool SameName(const XMLView& a, const XMLView& b)
{
    return vosk::HashTableTraits_String<StringW, true>::Equal(a, b);
}

[[noreturn]] void ErrUnexpectedAttribute(const XMLView& element, const XMLView& attribute,
                                         const XMLView& value)
{
    Faulter::ThrowException(u"Unexpected attribute: %s in element: %s\r\nAttribute value: %s",
                            StringW(attribute).SQuote(), StringW(element).SQuote(), StringW(value).SQuote());
}

// The values of the attributes `names` allows, by position there (empty when absent);
// any other attribute raises.
template <std::size_t N>
std::array<XMLView, N> ReadAttributes(const XMLView& element,
                                      const Markwell::XMLElementAttributes& attributes,
                                      const std::array<XMLView, N>& names)
{
    std::array<XMLView, N> values;
    for (int i = 0; i < attributes.Count(); ++i) {
        XMLView name, value;
        attributes.Get(i, name, value);
        std::size_t k = 0;
        while (k < N && !SameName(name, names[k]))
            ++k;
        if (k == N)
            ErrUnexpectedAttribute(element, name, value);
        values[k] = value;
    }
    return values;
}

// A required name that becomes an SQL identifier. `reported` is the attribute's name
// in the error for a missing or empty value.
StringW SqlName(const XMLView& element, const XMLView& reported, const XMLView& value)
{
    if (value.Length() == 0)
        Markwell::ErrInvalidAttributeValue(element, reported, value);
    if (!Lexmoor::IsSafeSqlName(value))
        Markwell::ErrInvalidAttributeValue(element, kName, value);
    return StringW(value);
}

bool SameUnits(const XMLView& text, const char16_t* word)
{
    const XMLView other(word);
    return Textura::StrCompareBinary(text.c_str(), text.Length(), other.c_str(), other.Length()) == 0;
}

bool IsDigits(const char16_t* p, int n)
{
    if (n <= 0)
        return false;
    for (int i = 0; i < n; ++i)
        if (p[i] < u'0' || p[i] > u'9')
            return false;
    return true;
}

// The stylesheets put a default into the column's SQL definition as it is, except
// for text, which they write as a quoted literal.
bool IsDefaultAllowed(ColumnType type, const XMLView& text)
{
    const char16_t* p = text.c_str();
    const int n = text.Length();
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Long:
        return n > 0 && p[0] == u'-' ? IsDigits(p + 1, n - 1) : IsDigits(p, n);
    case ColumnType::Boolean:
        return SameUnits(text, u"true") || SameUnits(text, u"false") || SameUnits(text, u"0") ||
               SameUnits(text, u"1");
    case ColumnType::Text:
        return true;
    case ColumnType::Binary:
    case ColumnType::Date:
        break;
    }
    return false;
}

} // namespace

XMLReader_DBSchema::XMLReader_DBSchema() : XMLReaderWrapper(true) {}

void XMLReader_DBSchema::DoStartDocument()
{
    m_Elements.Empty();
    m_CurrentTables.RemoveAll();
}

bool XMLReader_DBSchema::ParentIs(const XMLView& name) const
{
    return !m_Elements.IsEmpty() && SameName(XMLView(m_Elements.Peek(0).GetName()), name);
}

void XMLReader_DBSchema::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                        Markwell::XMLAttributesPtr attributes)
{
    const Markwell::XMLElementAttributes& attrs = *attributes;
    if (SameName(qName, kTable)) {
        if (m_Elements.IsEmpty())
            Markwell::ErrInvalidRootElement(qName);
        if (!ParentIs(kTables))
            Markwell::ErrParentElementExpected(qName, kTables);
        m_Elements.Push(Markwell::XMLToken(StringW(qName)));
        StartTable(qName, attrs);
    } else if (SameName(qName, kColumn)) {
        const bool definition = ParentIs(kTable);
        if (!definition && !ParentIs(kIndex))
            Markwell::ErrParentElementExpected(qName, kIndex);
        m_Elements.Push(Markwell::XMLToken(StringW(qName)));
        if (definition)
            StartColumn(qName, attrs);
        else
            StartIndexColumn(qName, attrs);
    } else if (SameName(qName, kIndexes)) {
        if (!ParentIs(kTable))
            Markwell::ErrParentElementExpected(qName, kTable);
        m_Elements.Push(Markwell::XMLToken(StringW(qName)));
        StartIndexes();
    } else if (SameName(qName, kIndex)) {
        if (!ParentIs(kIndexes))
            Markwell::ErrParentElementExpected(qName, kIndexes);
        m_Elements.Push(Markwell::XMLToken(StringW(qName)));
        StartIndex(qName, attrs);
    } else if (SameName(qName, kPrimaryKeys)) {
        if (!ParentIs(kTable))
            Markwell::ErrParentElementExpected(qName, kTable);
        m_Elements.Push(Markwell::XMLToken(StringW(qName)));
        StartPrimaryKeys();
    } else if (SameName(qName, kPrimaryKey)) {
        if (!ParentIs(kPrimaryKeys))
            Markwell::ErrParentElementExpected(qName, kPrimaryKeys);
        m_Elements.Push(Markwell::XMLToken(StringW(qName)));
        StartPrimaryKey(qName, attrs);
    } else {
        m_Elements.Push(Markwell::XMLToken(StringW(qName)));
    }
}

void XMLReader_DBSchema::StartTable(const XMLView& element, const Markwell::XMLElementAttributes& attributes)
{
    const auto values = ReadAttributes(element, attributes, std::array{kName, kType});
    ZEPT::Split(values[0], m_CurrentTables, u' ', true);
    // A name of blanks alone names no table: refused as an empty one.
    if (m_CurrentTables.IsEmpty())
        Markwell::ErrInvalidAttributeValue(element, XMLView(u"name"), values[0]);
    // The error shows the attribute as written, not the one part it refuses.
    for (int i = 0; i < m_CurrentTables.Count(); ++i)
        if (!Lexmoor::IsSafeSqlName(m_CurrentTables[i]))
            Markwell::ErrInvalidAttributeValue(element, kName, values[0]);

    TableType type = TableType::General;
    const bool typed = StringWToEnum(values[1], type);
    for (int i = 0; i < m_CurrentTables.Count(); ++i) {
        const StringW& table = m_CurrentTables[i];
        if (m_TableColumns.Contains(table))
            continue;
        const ColumnHashListPtr columns(new ColumnHashList);
        m_TableColumns.Set(table, columns);
        if (m_InitTable.IsEmpty() || !typed)
            continue;
        PrimaryKeyArrayPtr keys;
        if (!m_PrimaryKeys.Lookup(table, keys)) {
            keys = PrimaryKeyArrayPtr(new PrimaryKeyArray);
            m_PrimaryKeys.Set(table, keys);
        }
        IndexArrayPtr indexes;
        if (!m_Indexes.Lookup(table, indexes)) {
            indexes = IndexArrayPtr(new IndexArray);
            m_Indexes.Set(table, indexes);
        }
        m_InitTable(type, columns, keys, indexes);
    }
}

void XMLReader_DBSchema::StartColumn(const XMLView& element, const Markwell::XMLElementAttributes& attributes)
{
    const auto values =
        ReadAttributes(element, attributes, std::array{kName, kType, kSize, kDefault, kNotNull});
    const StringW name = SqlName(element, kName, values[0]);
    ColumnType type = ColumnType::Text;
    StringWToEnum(values[1], type);
    int size = 0;
    Textura::StringIteratorT<char16_t> digits(values[2].c_str(), values[2].Length());
    if (!digits._GetInt(size, 0))
        size = 0;
    const XMLView& defaultValue = values[3];
    if (!IsDefaultAllowed(type, defaultValue) && defaultValue.Length() > 0)
        Markwell::ErrInvalidAttributeValue(element, kDefault, defaultValue);

    const ColumnPtr column(new Column(name, type, size));
    if (defaultValue.Length() > 0)
        column->SetDefaultValue(StringW(defaultValue));
    if (values[4].Length() > 0)
        column->SetNullable(false);
    for (int i = 0; i < m_CurrentTables.Count(); ++i) {
        ColumnHashListPtr columns;
        if (m_TableColumns.Lookup(m_CurrentTables[i], columns))
            columns->AddTail(column);
    }
}

void XMLReader_DBSchema::StartIndexColumn(const XMLView& element,
                                          const Markwell::XMLElementAttributes& attributes)
{
    const auto values = ReadAttributes(element, attributes, std::array{kName, kDirection});
    const StringW name = SqlName(element, kName, values[0]);
    Direction direction = Direction::Normal;
    StringWToEnum(values[1], direction);
    for (int i = 0; i < m_CurrentTables.Count(); ++i) {
        IndexArrayPtr indexes;
        if (!m_Indexes.Lookup(m_CurrentTables[i], indexes))
            continue;
        if (indexes->IsEmpty())
            indexes->Add(Index::Create(m_CurrentTables[i], false));
        indexes->GetLast()->AddColumn(name, direction);
    }
}

void XMLReader_DBSchema::StartIndexes()
{
    for (int i = 0; i < m_CurrentTables.Count(); ++i)
        if (!m_Indexes.Contains(m_CurrentTables[i]))
            m_Indexes.Set(m_CurrentTables[i], IndexArrayPtr(new IndexArray));
}

void XMLReader_DBSchema::StartIndex(const XMLView& element, const Markwell::XMLElementAttributes& attributes)
{
    const auto values = ReadAttributes(element, attributes, std::array{kUnique});
    const bool unique = values[0].Length() > 0;
    for (int i = 0; i < m_CurrentTables.Count(); ++i) {
        IndexArrayPtr indexes;
        if (m_Indexes.Lookup(m_CurrentTables[i], indexes))
            indexes->Add(Index::Create(m_CurrentTables[i], unique));
    }
}

void XMLReader_DBSchema::StartPrimaryKeys()
{
    for (int i = 0; i < m_CurrentTables.Count(); ++i)
        if (!m_PrimaryKeys.Contains(m_CurrentTables[i]))
            m_PrimaryKeys.Set(m_CurrentTables[i], PrimaryKeyArrayPtr(new PrimaryKeyArray));
}

void XMLReader_DBSchema::StartPrimaryKey(const XMLView& element,
                                         const Markwell::XMLElementAttributes& attributes)
{
    const auto values = ReadAttributes(element, attributes, std::array{kName});
    const StringW name = SqlName(element, kName, values[0]);
    for (int i = 0; i < m_CurrentTables.Count(); ++i) {
        PrimaryKeyArrayPtr keys;
        if (m_PrimaryKeys.Lookup(m_CurrentTables[i], keys))
            keys->Add(name);
    }
}

void XMLReader_DBSchema::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    if (m_Elements.IsEmpty())
        Markwell::ErrElementNotOpen(qName);
    const StringW open = m_Elements.Peek(0).GetName();
    if (!SameName(XMLView(open), qName))
        Markwell::ErrElementNotClosed(XMLView(open));
    m_Elements.Pop();
    if (SameName(qName, kTable)) {
        m_CurrentTables.RemoveAll();
    } else if (SameName(qName, kExtraData)) {
        const auto trimmed = [](char16_t c) { return c == u' ' || c == u'\r' || c == u'\n'; };
        int first = 0, end = m_strExtraData.Length();
        while (first < end && trimmed(m_strExtraData[first]))
            ++first;
        while (end > first && trimmed(m_strExtraData[end - 1]))
            --end;
        if (first > 0 || end < m_strExtraData.Length()) {
            StringW kept;
            kept.Copy(m_strExtraData.c_str() + first, end - first);
            m_strExtraData = kept;
        }
    }
}

void XMLReader_DBSchema::DoCharacters(const XMLView& text)
{
    if (ParentIs(kExtraData))
        m_strExtraData += text;
}

} // namespace KelmarDB_SqlScriptGen
