/*
 * Describes the columns and indexes of a database table and writes them as XML elements. Columns
 * come from one factory per type and indexes from Index::Create; they are then filled through
 * setters and AddColumn, and WriteToXML puts out their final state. Attributes that would only
 * state the usual case are left out, so a reader of the XML must treat a missing attribute as that
 * case. Both kinds of object are reference counted.
 */
#include <kelmardb_schemacolumns.h>

#include <Faulter_Errors.h>
#include <Textura_Compare.h>
#include <vosk_EnumNames.h>

namespace KelmarDB_SqlScriptGen {

namespace {

constexpr const char* kFile = "source\\kelmardb_schemacolumns";

using StringW = Textura::StringT<char16_t>;
using ColumnType = Column::ColumnType;
using Direction = IndexColumn::Direction;

// The texts carry no values of their own, so their order has to match the order of the
// enumerators. They also end up in the XML as Type and Direction, so rewording one changes the
// written format.
const vosk::EnumNameTableT<ColumnType> kColumnTypes{"Binary", "Boolean", "Date", "Integer", "Long", "Text"};
const vosk::EnumNameTableT<Direction> kDirections{"Normal", "Reverse", "Both"};
const vosk::EnumNameTableT<TableType> kTableTypes{"General", "Document", "History"};

StringW DecimalText(int value)
{
    StringW text;
    text.FromInt(value);
    return text;
}

// -1 stands for no default.
ColumnPtr WithDefault(ColumnPtr column, int defaultValue)
{
    // As -1 is the mark for none, it cannot itself be set as a default through Integer or Long. A
    // 0 is a real default and is stored as the text 0.
    if (defaultValue != -1)
        column->SetDefaultValue(DecimalText(defaultValue));
    return column;
}

} // namespace

VOSK_DEFINE_ENUM_TEXTS(ColumnType, kColumnTypes)
VOSK_DEFINE_ENUM_TEXTS(Direction, kDirections)
VOSK_DEFINE_ENUM_TEXTS(TableType, kTableTypes)

// ---- Column -----------------------------------------------------------------------

Column::Column(const StringW& name, ColumnType type, std::int32_t size)
    : m_strName(name), m_Type(type), m_nSize(size)
{}

ColumnPtr Column::Binary(const StringW& name)
{
    return ColumnPtr(new Column(name, ColumnType::Binary, 0));
}

// A Boolean column leaves here with a default in every case, so false is written out too and does
// not count as missing.
ColumnPtr Column::Boolean(const StringW& name, bool defaultValue)
{
    ColumnPtr column(new Column(name, ColumnType::Boolean, 0));
    column->SetDefaultValue(defaultValue ? StringW(u"true") : StringW(u"false"));
    return column;
}

ColumnPtr Column::Date(const StringW& name)
{
    return ColumnPtr(new Column(name, ColumnType::Date, 0));
}

ColumnPtr Column::Integer(const StringW& name, int defaultValue)
{
    return WithDefault(ColumnPtr(new Column(name, ColumnType::Integer, 0)), defaultValue);
}

ColumnPtr Column::Long(const StringW& name, int defaultValue)
{
    return WithDefault(ColumnPtr(new Column(name, ColumnType::Long, 0)), defaultValue);
}

// The one factory that takes a size; the others pass 0. WriteToXML leaves Size out unless it is
// above 0.
ColumnPtr Column::Text(const StringW& name, std::int32_t size)
{
    return ColumnPtr(new Column(name, ColumnType::Text, size));
}

void Column::SetName(const StringW& name)
{
    // Checked before the assignment, so a refused empty name leaves the old one in place.
    if (name.IsEmpty())
        Faulter::ThrowAssertException("!strName.IsEmpty()", kFile, __LINE__);
    m_strName = name;
}

int Column::CompareName(const Textura::LightStringT<char16_t>& name) const
{
    return Textura::StrCompareBinary(m_strName.c_str(), m_strName.Length(), name.c_str(), name.Length());
}

int Column::Release()
{
    // fetch_sub returns the old count, so one is taken off again to get the new one. The
    // acquire-release order makes the writes of other threads that let go earlier visible before
    // the delete.
    const int count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        // Guards the destructor: if a reference is taken and released while it runs, the count
        // goes to 65536 and back to 65535 and not to 0, which would delete the object a second
        // time.
        m_nRefCount.store(65535, std::memory_order_relaxed);
        delete this;
    }
    // Returns the local copy, as the member may be gone with the object by now.
    return count;
}

void Column::WriteToXML(const vosk::IXMLWriteStreamPtr& stream) const
{
    // Name and Type are always written, the rest only when it says something. A Text column NAME
    // of size 40 that may not be null and has no default gets Name, Type, Size 40 and NotNull, but
    // no Default.
    stream->OpenElement(u"Column");
    stream->WriteAttribute(u"Name", m_strName);
    stream->WriteAttribute(u"Type", EnumToStringW(m_Type));
    if (m_nSize > 0)
        stream->WriteAttribute(u"Size", DecimalText(m_nSize));
    if (!m_strDefaultValue.IsEmpty())
        stream->WriteAttribute(u"Default", m_strDefaultValue);
    if (!m_bNullable)
        stream->WriteAttribute(u"NotNull", u"true");
    stream->CloseElement();
}

// ---- IndexColumn ------------------------------------------------------------------

IndexColumn::IndexColumn(const StringW& name, Direction direction) : m_strName(name), m_Direction(direction)
{
    if (name.IsEmpty())
        Faulter::ThrowAssertException("!strName.IsEmpty()", kFile, __LINE__);
}

bool IndexColumn::IsEqual(const IndexColumn& other) const
{
    return m_Direction == other.m_Direction &&
           Textura::StrCompareBinary(m_strName.c_str(), m_strName.Length(), other.m_strName.c_str(),
                                     other.m_strName.Length()) == 0;
}

int IndexColumn::GetHashValue() const
{
    // Built from the same two members that IsEqual compares, so equal columns get equal hashes.
    // The mask clears the sign bit and keeps the result from 0 to 2147483647: a mixed value of -1
    // becomes 2147483647.
    return (m_strName.GetHashValue() ^ static_cast<int>(m_Direction)) & 0x7FFFFFFF;
}

// ---- Index ------------------------------------------------------------------------

Index::Index(const StringW& tableName, bool unique) : m_strTableName(tableName), m_bUnique(unique)
{
    if (tableName.IsEmpty())
        Faulter::ThrowAssertException("!strTableName.IsEmpty()", kFile, __LINE__);
}

IndexPtr Index::Create(const StringW& tableName, bool unique)
{
    return IndexPtr(new Holdwell::UnknownImplT<Index>(tableName, unique));
}

void Index::AddColumn(const StringW& name, IndexColumn::Direction direction)
{
    if (name.IsEmpty())
        Faulter::ThrowAssertException("!strName.IsEmpty()", kFile, __LINE__);
    AddColumn(IndexColumn(name, direction));
}

void Index::AddColumn(const IndexColumn& column)
{
    // Columns are added at the end because their order is part of an index's meaning, and
    // WriteToXML writes them in this order.
    m_Columns.AddTail(column);
}

HRESULT Index::QueryInterface_(REFIID iid, void** object)
{
    // Follows the COM rule for a refused interface: the out pointer is set to null before
    // E_NOINTERFACE is returned, so the caller is not left with an old value.
    if (Holdwell::AnswerInterface<Index>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void Index::WriteToXML(const vosk::IXMLWriteStreamPtr& stream) const
{
    // An index without columns writes nothing at all, not even an empty element.
    if (m_Columns.IsEmpty())
        return;
    stream->OpenElement(u"Index");
    if (m_bUnique)
        stream->WriteAttribute(u"Unique", u"true");
    for (IndexColumn_HashList::Iterator it = m_Columns.GetFirst(); !it.AtEnd(); it.Next()) {
        const IndexColumn& column = it.cref_At();
        stream->OpenElement(u"Column");
        stream->WriteAttribute(u"Name", column.GetName());
        // Normal is the implied direction, so only Reverse and Both appear in the XML.
        if (column.GetDirection() != Direction::Normal)
            stream->WriteAttribute(u"Direction", EnumToStringW(column.GetDirection()));
        stream->CloseElement();
    }
    stream->CloseElement();
}

} // namespace KelmarDB_SqlScriptGen
