#include "Tablora_Fields.h"

#include "Tablora_Keys.h"
#include "Tablora_Recordset.h"
#include "Tablora_Resources.h"

#include <Faulter_Errors.h>
#include <Vexbind_ValueBridge.h>
#include <ZEPT_CreateValue.h>
#include <vosk_ComString.h>
#include <vosk_Iterators.h>

#include <platform/chartype.h>
#include <platform/collate.h>
#include <platform/safearray.h>

#include <algorithm>
#include <cstring>

namespace Tablora {

namespace {

constexpr const char kFile[] = "Tablora_Fields.cpp";

using Private::IndexKey;
using Private::LoadStringA;
using Private::NameKey;

// Names spelt alike agree at once (a reader of rows asks for a column as the table
// names it); else ASCII units are compared folded on the spot, and from the first
// unit beyond ASCII on the rest goes to the folding comparison.
bool SameName(const LightString& a, const LightString& b)
{
    const int length = a.Length();
    if (length != b.Length())
        return false;
    const char16_t* x = a.c_str();
    const char16_t* y = b.c_str();
    if (std::memcmp(x, y, static_cast<std::size_t>(length) * sizeof(char16_t)) == 0)
        return true;
    const auto small = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (int i = 0; i < length; ++i) {
        if ((x[i] | y[i]) >= 0x80)
            return platform::CompareStringOrdinal(x + i, length - i, y + i, length - i, true) ==
                   platform::CSTR_EQUAL;
        if (small(x[i]) != small(y[i]))
            return false;
    }
    return true;
}

// A hash that names agreeing under SameName share: that of the units as simple case
// folding leaves them. ASCII units fold on the spot; a rest from the first unit
// beyond ASCII on goes through the folding itself.
std::size_t NameHash(const LightString& name)
{
    std::size_t hash = 14695981039346656037ull;
    const auto mix = [&hash](char16_t c) { hash = (hash ^ c) * 1099511628211ull; };
    const char16_t* units = name.c_str();
    const int length = name.Length();
    int i = 0;
    for (; i < length && units[i] < 0x80; ++i)
        mix(units[i] >= u'A' && units[i] <= u'Z' ? char16_t(units[i] + 32) : units[i]);
    if (i < length) {
        for (const char16_t c : platform::FoldCase(std::u16string_view(units + i, length - i)))
            mix(c);
    }
    return hash;
}

// The pairs of column name and value of one row, from a position on. It counts its
// own references and keeps the fields, and so the record set, alive. The names are
// the ones the fields keep for the opening, shared: a row copied column by column
// (a data set's Peek) makes no name.
class FieldIterator : public vosk::Private::IteratorImplT<FieldIterator, ZEPT::Pair_Prop>
{
public:
    explicit FieldIterator(const DBFields* fields)
        : m_fields(static_cast<const IFields*>(fields), true), m_db(fields)
    {}
    FieldIterator(const FieldIterator& other)
        : vosk::Private::IteratorImplT<FieldIterator, ZEPT::Pair_Prop>(), m_fields(other.m_fields),
          m_db(other.m_db), m_index(other.m_index)
    {}

    bool AtEnd() const override { return m_index >= m_db->GetCount(); }
    bool AtLast() const override { return m_db->GetCount() == m_index + 1; }
    ZEPT::Pair_Prop c_At() const override
    {
        if (AtEnd())
            Faulter::ThrowAssertException("!AtEnd()", kFile, __LINE__);
        IFields::Value value;
        m_db->GetValue(m_index, value);
        return ZEPT::Pair_Prop(m_db->ColumnName_(m_index), value);
    }
    void Next() override
    {
        if (AtEnd())
            Faulter::ThrowAssertException("!AtEnd()", kFile, __LINE__);
        ++m_index;
    }
    void Reset() override { m_index = 0; }

private:
    Holdwell::CoPtrC<IFields> m_fields; // keeps m_db alive
    const DBFields* m_db;
    int m_index = 0;
};

} // namespace

// ---- the selector --------------------------------------------------------------

int FieldSpec::GetIndex() const
{
    if (m_Type != fstIndex)
        Faulter::ThrowAssertException("m_Type == fstIndex", kFile, __LINE__);
    return m_nIndex;
}

const String& FieldSpec::GetName() const
{
    if (m_Type != fstName)
        Faulter::ThrowAssertException("m_Type == fstName", kFile, __LINE__);
    return m_Name;
}

// ---- construction --------------------------------------------------------------

DBFields::DBFields(DBRecordset* recordset) : m_outer(recordset->GetUnknown_()), m_recordset(recordset) {}

void Delete_DBFields(const DBFields* fields)
{
    delete fields;
}

// ---- finding a column ----------------------------------------------------------

ADOFields* DBFields::Fields_() const
{
    if (m_fields.IsNull()) [[unlikely]] {
        ADOFields* fields = nullptr;
        m_recordset->Check_(m_recordset->ADORecordset_()->get_Fields(&fields));
        m_fields = Holdwell::CoPtr<ADOFields>(fields);
    }
    return m_fields.Get();
}

Holdwell::CoPtr<ADOFields> DBFields::GetFields() const
{
    return Holdwell::CoPtr<ADOFields>(Fields_(), true);
}

Holdwell::CoPtr<ADOField> DBFields::GetFieldByIndex_(int index) const
{
    ADOField* field = nullptr;
    m_recordset->Check_(Fields_()->get_Item(IndexKey(index), &field));
    return Holdwell::CoPtr<ADOField>(field);
}

Holdwell::CoPtr<ADOField> DBFields::GetFieldByName_(const String& name) const
{
    const vosk::ComString key(name);
    ADOField* field = nullptr;
    m_recordset->Check_(Fields_()->get_Item(NameKey(key.Get()), &field));
    return Holdwell::CoPtr<ADOField>(field);
}

// Whatever the data-access layer reported, a column it does not give is reported by
// its selector. The collection is asked directly: a failed look-up is common enough
// (FindProperty) that it should cost no raised error underneath.
ADOField* DBFields::Column_(const FieldSpec& field, Holdwell::CoPtr<ADOField>& keep) const
{
    if (field.GetType() == FieldSpec::fstIndex) {
        // A kept column serves while its position is one of the record set's, which
        // may have been opened anew since.
        const int index = field.GetIndex();
        LONG count = 0;
        if (index >= 0 && index < static_cast<int>(m_byPosition.size()) && !m_byPosition[index].IsNull() &&
            SUCCEEDED(Fields_()->get_Count(&count)) && index < count) [[likely]]
            return m_byPosition[index].Get();
        keep = GetField(field);
        if (index >= static_cast<int>(m_byPosition.size()))
            m_byPosition.resize(static_cast<std::size_t>(index) + 1);
        m_byPosition[index] = keep;
        return keep.Get();
    }
    keep = GetField(field);
    return keep.Get();
}

Holdwell::CoPtr<ADOField> DBFields::GetField(const FieldSpec& field) const
{
    ADOField* found = nullptr;
    ADOFields* fields = Fields_();
    if (field.GetType() == FieldSpec::fstName) {
        const vosk::ComString key(field.GetName());
        if (FAILED(fields->get_Item(NameKey(key.Get()), &found)) || !found)
            Faulter::ThrowException(
                LoadStringA(Private::IDS_FIELD_NAME_NOT_FOUND, "IDS_FIELD_NAME_NOT_FOUND").c_str(),
                StringA(field.GetName().SQuote()));
    } else if (field.GetType() == FieldSpec::fstIndex) {
        if (FAILED(fields->get_Item(IndexKey(field.GetIndex()), &found)) || !found)
            Faulter::ThrowException(
                LoadStringA(Private::IDS_FIELD_INDEX_NOT_FOUND, "IDS_FIELD_INDEX_NOT_FOUND").c_str(),
                field.GetIndex());
    } else {
        Faulter::ThrowAssertException("spec.GetType() == FieldSpec::fstName", kFile, __LINE__);
    }
    return Holdwell::CoPtr<ADOField>(found);
}

// The columns' names are read from the data-access layer once per opening, with a
// table of slots by their hashes (linear probing, at most half the slots used), so
// that a look-up by name, which readers of rows make for every row, hashes the name
// and compares it with the columns of its hash alone. Of two columns whose names
// agree the first is found.
void DBFields::KnowColumns_() const
{
    const int count = GetCount();
    m_names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_names.push_back(GetFieldName(i));
    std::size_t slots = 8;
    while (slots < 2 * m_names.size())
        slots *= 2;
    m_slots.assign(slots, 0);
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        std::size_t at = NameHash(m_names[i]) & (slots - 1);
        while (m_slots[at] != 0 && !SameName(m_names[m_slots[at] - 1], m_names[i]))
            at = (at + 1) & (slots - 1);
        if (m_slots[at] == 0)
            m_slots[at] = static_cast<int>(i) + 1;
    }
}

String DBFields::ColumnName_(int index) const
{
    if (m_names.empty()) [[unlikely]]
        KnowColumns_();
    if (index >= 0 && index < static_cast<int>(m_names.size())) [[likely]]
        return m_names[static_cast<std::size_t>(index)];
    return GetFieldName(index);
}

bool DBFields::FindField(const LightString& name, int& index) const
{
    if (m_names.empty()) [[unlikely]]
        KnowColumns_();
    if (!m_names.empty()) {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = NameHash(name) & mask; m_slots[at] != 0; at = (at + 1) & mask) {
            if (SameName(m_names[m_slots[at] - 1], name)) {
                index = m_slots[at] - 1;
                return true;
            }
        }
    }
    index = -1;
    return false;
}

void DBFields::FindFields(const char16_t* const* names, std::size_t count, int* indexes) const
{
    for (const KeptPositions& kept : m_kept) {
        if (kept.names == names && kept.indexes.size() == count) {
            std::copy(kept.indexes.begin(), kept.indexes.end(), indexes);
            return;
        }
    }
    KeptPositions found{names, std::vector<int>(count, -1)};
    for (std::size_t i = 0; i < count; ++i)
        FindField(names[i], found.indexes[i]);
    std::copy(found.indexes.begin(), found.indexes.end(), indexes);
    m_kept.push_back(std::move(found));
}

void DBFields::ForgetColumns_()
{
    m_names.clear();
    m_slots.clear();
    m_kept.clear();
}

// ---- what a column is ----------------------------------------------------------

int DBFields::GetCount() const
{
    LONG count = 0;
    m_recordset->Check_(Fields_()->get_Count(&count));
    return count;
}

String DBFields::GetFieldName(const FieldSpec& field) const
{
    vosk::ComString name;
    m_recordset->Check_(GetField(field)->get_Name(name.GetAddress()));
    return name.ToStringW();
}

int DBFields::GetFieldDataType(const FieldSpec& field) const
{
    DataTypeEnum type = adEmpty;
    m_recordset->Check_(GetField(field)->get_Type(&type));
    return type;
}

int DBFields::GetActualFieldSize(const FieldSpec& field) const
{
    LONG size = 0;
    m_recordset->Check_(GetField(field)->get_ActualSize(&size));
    return size;
}

int DBFields::GetDefinedFieldSize(const FieldSpec& field) const
{
    LONG size = 0;
    m_recordset->Check_(GetField(field)->get_DefinedSize(&size));
    return size;
}

int DBFields::GetFieldAttributes(const FieldSpec& field) const
{
    LONG attributes = 0;
    m_recordset->Check_(GetField(field)->get_Attributes(&attributes));
    return attributes;
}

// ---- reading -------------------------------------------------------------------

bool DBFields::FieldIsNull(const FieldSpec& field) const
{
    Holdwell::CoPtr<ADOField> keep;
    ADOField* column = Column_(field, keep);
    LONG status = adFieldOK;
    if (SUCCEEDED(column->get_Status(&status)) && status == adFieldIsNull)
        return true;
    LONG size = 0;
    if (SUCCEEDED(column->get_ActualSize(&size)) && size >= 1)
        return false;
    Vexbind::ComVariant value;
    m_recordset->Check_(column->get_Value(&value));
    return value.vt == VT_EMPTY || value.vt == VT_NULL;
}

// The value stays in the data-access record set's row; the column object may go.
// A position is read in one call to the data-access fields; a name, or a position
// they do not have, goes through the column object, which raises the selector's
// own error for a column that is not there.
const VARIANT& DBFields::PeekVariant_(const FieldSpec& field,
                                      std::optional<Vexbind::ComVariant>& scratch) const
{
    const VARIANT* value = nullptr;
    DataTypeEnum type = adEmpty;
    HRESULT hr = ADO_E_ITEMNOTFOUND;
    if (field.GetType() == FieldSpec::fstIndex) [[likely]]
        hr = Fields_()->get_ValueAt(field.GetIndex(), &value, &type);
    if (hr == ADO_E_ITEMNOTFOUND) {
        Holdwell::CoPtr<ADOField> keep;
        ADOField* column = Column_(field, keep);
        m_recordset->Check_(column->get_Type(&type));
        hr = column->get_ValueRef(&value);
    }
    if (FAILED(hr)) [[unlikely]]
        m_recordset->Check_(hr);
    return ColumnVariant_(*value, type, scratch);
}

const VARIANT& DBFields::PeekAt_(int index, std::optional<Vexbind::ComVariant>& scratch) const
{
    const VARIANT* value = nullptr;
    DataTypeEnum type = adEmpty;
    if (Fields_()->get_ValueAt(index, &value, &type) != S_OK || type == adNumeric) [[unlikely]]
        return PeekVariant_(FieldSpec(index), scratch);
    return *value;
}

const VARIANT& DBFields::ColumnVariant_(const VARIANT& value, DataTypeEnum type,
                                        std::optional<Vexbind::ComVariant>& scratch)
{
    if (type == adNumeric && value.vt != VT_EMPTY && value.vt != VT_NULL && value.vt != VT_I4) {
        // NUMERIC columns read as 32-bit integers, rounded; a value beyond them reads
        // as what it is rather than failing.
        scratch.emplace();
        if (SUCCEEDED(VariantChangeType(&*scratch, &value, 0, VT_I4)))
            return *scratch;
    }
    return value;
}

void DBFields::GetValue(const FieldSpec& field, Value& value) const
{
    std::optional<Vexbind::ComVariant> scratch;
    ConvertPeeked_(PeekVariant_(field, scratch), value);
}

void DBFields::ConvertPeeked_(const VARIANT& peeked, Value& value)
{
    // The conversion copies what it keeps, so it reads the row's variant itself
    // rather than a copy (a blob would be copied twice): `lent` holds the row's
    // bits and gives them back untouched, on every path, instead of freeing them.
    struct Lent
    {
        Vexbind::ComVariant variant;
        ~Lent() { VariantInit(&variant); }
    } lent;
    static_cast<VARIANT&>(lent.variant) = peeked;
    Vexbind::ConvertFromVariant<ZEPT::VariantValue>::Convert(value, lent.variant);
}

namespace {

// The value of a variant of the very type read, as the conversion to that type gives
// it (a text as it stands, embedded zeros kept and null as empty), taken straight
// from the variant.
void Take(const VARIANT& peeked, String& value)
{
    value = String(peeked.bstrVal, static_cast<int>(SysStringLen(peeked.bstrVal)));
}

void Take(const VARIANT& peeked, int& value)
{
    value = peeked.lVal;
}

void Take(const VARIANT& peeked, Chronel::DateTime& value)
{
    value.Copy(peeked.date); // unchanged where the date has no moment
}

// A peeked value of the type asked for.
template <class T>
DBFields::Peeked ReadPeeked(const VARIANT& peeked, VARTYPE type, T& value)
{
    if (peeked.vt == VT_EMPTY || peeked.vt == VT_NULL)
        return DBFields::Peeked::kNone;
    if (peeked.vt != type)
        return DBFields::Peeked::kOther;
    Take(peeked, value);
    return DBFields::Peeked::kRead;
}

} // namespace

template <class T>
DBFields::Peeked DBFields::Peek_(int index, VARTYPE type, T& value) const
{
    std::optional<Vexbind::ComVariant> scratch;
    return ReadPeeked(PeekAt_(index, scratch), type, value);
}

DBFields::Peeked DBFields::PeekText(int index, String& value) const
{
    return Peek_(index, VT_BSTR, value);
}

DBFields::Peeked DBFields::PeekKnownText(int index, String& value, const String& known) const
{
    std::optional<Vexbind::ComVariant> scratch;
    return PeekedKnownText_(PeekAt_(index, scratch), value, known);
}

DBFields::Peeked DBFields::PeekInt(int index, int& value) const
{
    return Peek_(index, VT_I4, value);
}

DBFields::Peeked DBFields::PeekDateTime(int index, Chronel::DateTime& value) const
{
    return Peek_(index, VT_DATE, value);
}

DBFields::Peeked DBFields::PeekBytes(int index, const unsigned char*& data, int& count) const
{
    std::optional<Vexbind::ComVariant> scratch;
    return PeekedBytes_(PeekAt_(index, scratch), data, count);
}

DBFields::Peeked DBFields::PeekedText_(const VARIANT& peeked, String& value)
{
    return ReadPeeked(peeked, VT_BSTR, value);
}

DBFields::Peeked DBFields::PeekedKnownText_(const VARIANT& peeked, String& value, const String& known)
{
    if (peeked.vt == VT_BSTR && !known.IsEmpty() &&
        SysStringLen(peeked.bstrVal) == static_cast<UINT>(known.Length()) &&
        std::memcmp(peeked.bstrVal, known.c_str(), known.Length() * sizeof(char16_t)) == 0) {
        value = String(known); // shared: an assignment would copy into the block `value` holds
        return Peeked::kRead;
    }
    return ReadPeeked(peeked, VT_BSTR, value);
}

DBFields::Peeked DBFields::PeekedInt_(const VARIANT& peeked, int& value)
{
    return ReadPeeked(peeked, VT_I4, value);
}

DBFields::Peeked DBFields::PeekedDateTime_(const VARIANT& peeked, Chronel::DateTime& value)
{
    return ReadPeeked(peeked, VT_DATE, value);
}

DBFields::Peeked DBFields::PeekedBytes_(const VARIANT& peeked, const unsigned char*& data, int& count)
{
    if (peeked.vt == VT_EMPTY || peeked.vt == VT_NULL)
        return Peeked::kNone;
    if (peeked.vt != (VT_UI1 | VT_ARRAY))
        return Peeked::kOther;
    // As the general read counts them: the first dimension's bounds (a vector's only
    // bound read straight from its descriptor).
    data = nullptr;
    count = 0;
    SAFEARRAY* array = peeked.parray;
    if (array && array->cDims == 1) {
        if (const ULONG cells = array->rgsabound[0].cElements) {
            data = static_cast<const unsigned char*>(array->pvData);
            count = static_cast<int>(cells);
        }
        return Peeked::kRead;
    }
    LONG low = 0, high = -1;
    if (array && SUCCEEDED(SafeArrayGetLBound(array, 1, &low)) &&
        SUCCEEDED(SafeArrayGetUBound(array, 1, &high)) && high >= low) {
        data = static_cast<const unsigned char*>(array->pvData);
        count = static_cast<int>(high - low + 1);
    }
    return Peeked::kRead;
}

void DBFields::GetBlobValue(const FieldSpec& field, StringA& bytes) const
{
    Vexbind::ComVariant held;
    m_recordset->Check_(GetField(field)->get_Value(&held));
    if (held.vt == VT_EMPTY || held.vt == VT_NULL) {
        bytes.Empty();
        return;
    }
    if (held.vt != (VT_ARRAY | VT_UI1))
        Faulter::ThrowException(LoadStringA(Private::IDS_FIELD_NOT_BLOB, "IDS_FIELD_NOT_BLOB").c_str(),
                                StringA(GetFieldName(field).SQuote()));
    bytes.Empty();
    SAFEARRAY* array = held.parray;
    LONG low = 0, high = -1;
    if (!array || FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high)) ||
        high < low)
        return;
    void* data = nullptr;
    m_recordset->Check_(SafeArrayAccessData(array, &data));
    bytes = StringA(static_cast<const char*>(data), static_cast<int>(high - low + 1));
    SafeArrayUnaccessData(array);
}

// ---- writing -------------------------------------------------------------------

void DBFields::Put_(const FieldSpec& field, const VARIANT& value)
{
    m_recordset->Check_(GetField(field)->put_Value(value));
}

void DBFields::ClearField(const FieldSpec& field)
{
    Put_(field, Vexbind::ComVariant_Null());
}

void DBFields::SetValue(const FieldSpec& field, Value value)
{
    if (value.GetCategory() == ZEPT::vcBool) {
        // Oracle has no boolean type: its columns hold 1 or 0. Without a connection
        // the record set cannot tell, which is the empty pointer's error.
        if (m_recordset->GetConnection_()->GetDriverType() == dtORACLE) {
            bool flag = false;
            ZEPT::Convert(flag, value);
            value = Value(flag ? 1 : 0);
        }
    } else if (value.GetCategory() == ZEPT::vcString) {
        String text;
        ZEPT::Convert(text, value);
        if (text.IsEmpty())
            value = Value();
    }
    Vexbind::ComVariant variant;
    Vexbind::ConvertToVariant<ZEPT::VariantValue>::Convert(variant, value);
    Put_(field, variant);
}

void DBFields::SetBlobValue(const FieldSpec& field, const char* data, int count)
{
    if (!data || count <= 0) {
        ClearField(field);
        return;
    }
    Vexbind::ComVariant bytes;
    Vexbind::ConvertToVariant<ZEPT::VariantValue>::Convert(bytes,
                                                           Value(ZEPT::CreateByteArrayValue(data, count)));
    Put_(field, bytes);
}

// ---- the property view ---------------------------------------------------------

bool DBFields::GetProperty(const LightString& name, Value& value) const
{
    value = Value();
    int index = -1;
    if (!FindField(name, index))
        return false;
    GetValue(index, value);
    return true;
}

ZEPT::Iterator_Pair_Prop DBFields::PropertiesBegin() const
{
    return ZEPT::Iterator_Pair_Prop(
        Holdwell::RefPtr<vosk::IteratorT<ZEPT::Pair_Prop>>(new FieldIterator(this)));
}

} // namespace Tablora
