// DBFields: the columns of a record set's current row, through the data-access
// record set's fields, and the same row as a read-only property set (one property
// per column, named by the column). It lives inside its record set and shares the
// record set's identity and count; it keeps no values, so it always reads the row
// the cursor stands on.
//
// Values a column reads as (the data-access layer's VARIANT types):
//
//   | VARIANT                          | value                     |
//   |----------------------------------|---------------------------|
//   | VT_EMPTY, VT_NULL                | none (NULL)               |
//   | VT_I2 / VT_I4, VT_INT / VT_R4    | short / int / float       |
//   | VT_R8, VT_DECIMAL                | double                    |
//   | VT_DATE                          | Chronel::DateTime         |
//   | VT_BSTR                          | wide string               |
//   | VT_BOOL                          | bool                      |
//   | VT_I1, VT_UI1, VT_UI2, VT_UI4    | the integer of that width |
//   | VT_I8, VT_UI8                    | 64-bit integers           |
//   | VT_ARRAY | VT_UI1                | byte array                |
//   | anything else                    | none                      |
//
// A column of type adNumeric reads as an int (rounded) where its value fits one.
//
// The data-access fields of the record set and its columns by position are asked
// for once and kept: they read whatever row the cursor stands on.
#pragma once

#include "Tablora_Interfaces.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_DPtr.h>

#include <optional>
#include <vector>

namespace Tablora {

class DBRecordset;

class DBFields : public IFields, public ZEPT::IProperties
{
public:
    explicit DBFields(DBRecordset* recordset);
    virtual ~DBFields() = default;
    DBFields(const DBFields&) = delete;
    DBFields& operator=(const DBFields&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override { return m_outer.QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return m_outer.AddRef(); }
    std::uint32_t Release() override { return m_outer.Release(); }

    // ---- IFields ----

    void ClearField(const FieldSpec& field) override;
    bool FieldIsNull(const FieldSpec& field) const override;
    bool FindField(const LightString& name, int& index) const override;
    int GetActualFieldSize(const FieldSpec& field) const override;
    void GetBlobValue(const FieldSpec& field, StringA& bytes) const override;
    int GetCount() const override;
    int GetDefinedFieldSize(const FieldSpec& field) const override;
    int GetFieldAttributes(const FieldSpec& field) const override;
    int GetFieldDataType(const FieldSpec& field) const override;
    String GetFieldName(const FieldSpec& field) const override;
    void GetValue(const FieldSpec& field, Value& value) const override;
    void SetBlobValue(const FieldSpec& field, const char* data, int count) override;
    void SetValue(const FieldSpec& field, Value value) override;

    // ---- ZEPT::IProperties: the row, read-only ----

    // The column's value and true; the value cleared and false for no such column.
    bool GetProperty(const LightString& name, Value& value) const override;
    // Pairs of column name and value, from the first column.
    ZEPT::Iterator_Pair_Prop PropertiesBegin() const override;
    int PropertyCount() const override { return GetCount(); }

    // ---- on one column ----

    // Raise "Could not find field with index %d" / "... with name '%s'" whatever the
    // data-access layer reported.
    Holdwell::CoPtr<ADOField> GetField(const FieldSpec& field) const;
    Holdwell::CoPtr<ADOField> GetFieldByIndex_(int index) const;
    Holdwell::CoPtr<ADOField> GetFieldByName_(const String& name) const;
    // The data-access record set's fields.
    Holdwell::CoPtr<ADOFields> GetFields() const;
    // The VARIANT GetValue reads the column's value from, in place: valid until the
    // cursor moves or the row changes. A NUMERIC column's value that fits VT_I4 is
    // given as that, made in `scratch`, which stays empty otherwise.
    const VARIANT& PeekVariant_(const FieldSpec& field, std::optional<Vexbind::ComVariant>& scratch) const;
    // What PeekVariant_ gives for `value`, read from a column of `type`.
    static const VARIANT& ColumnVariant_(const VARIANT& value, DataTypeEnum type,
                                         std::optional<Vexbind::ComVariant>& scratch);
    // The positions of the `count` columns named in `names` into `indexes`, as FindField
    // finds them (-1 for a column the fields lack). They are found once per opening for
    // each such list and kept under its address: `names` is a list of constant names
    // that stays as it is, at that address, while the fields live (a static array).
    void FindFields(const char16_t* const* names, std::size_t count, int* indexes) const;
    // The record set closes: the columns' names and positions that FindField and
    // FindFields keep go with it.
    void ForgetColumns_();
    // The name of the column at a position, as GetFieldName gives it, from the names
    // kept for the opening: shared, not made anew for each row.
    String ColumnName_(int index) const;

    // ---- typed reads of the current row, in place ----
    //
    // The value of the column at a position, read from the row's VARIANT where it holds
    // the type asked for, as GetValue and ZEPT's conversion to that type would give it,
    // without making a value: kRead with `value` set; kNone (value untouched) for a
    // VT_EMPTY or VT_NULL value, which reads as no value; kOther for any other VARIANT,
    // which the caller reads the general way (GetValue). A position the fields do not
    // have raises as GetValue does.
    enum class Peeked
    {
        kRead,
        kNone,
        kOther
    };
    Peeked PeekText(int index, String& value) const; // VT_BSTR
    // As PeekText, but a column that holds the very text of `known` gives `known`
    // itself, shared, and no text is made (the columns of a row that name one user).
    Peeked PeekKnownText(int index, String& value, const String& known) const;
    Peeked PeekInt(int index, int& value) const;                    // VT_I4
    Peeked PeekDateTime(int index, Chronel::DateTime& value) const; // VT_DATE
    // VT_UI1 | VT_ARRAY, lent: `data` points at the bytes where they lie in the row,
    // `count` of them (data may be null for none). They are the row's own and live only
    // as long as PeekVariant_'s value does: until the cursor moves, the row changes or
    // the record set closes. Whoever keeps them longer copies them.
    Peeked PeekBytes(int index, const unsigned char*& data, int& count) const;
    // The same typed reads of a value as PeekVariant_ gives it (DBRow's reads of a row
    // read without a record set), and GetValue's conversion of such a value.
    static Peeked PeekedText_(const VARIANT& peeked, String& value);
    static Peeked PeekedKnownText_(const VARIANT& peeked, String& value, const String& known);
    static Peeked PeekedInt_(const VARIANT& peeked, int& value);
    static Peeked PeekedDateTime_(const VARIANT& peeked, Chronel::DateTime& value);
    static Peeked PeekedBytes_(const VARIANT& peeked, const unsigned char*& data, int& count);
    static void ConvertPeeked_(const VARIANT& peeked, Value& value);

private:
    void Put_(const FieldSpec& field, const VARIANT& value);
    // Reads every column's name and fills the slots of FindField.
    void KnowColumns_() const;
    // The column, borrowed from the kept ones for a position, else held in `keep`.
    ADOField* Column_(const FieldSpec& field, Holdwell::CoPtr<ADOField>& keep) const;
    ADOFields* Fields_() const;
    // PeekVariant_ of a position, for the typed reads: the row's VARIANT in one call to
    // the data-access fields, with no selector made; a NUMERIC column, or a position
    // they do not have, goes the general way.
    const VARIANT& PeekAt_(int index, std::optional<Vexbind::ComVariant>& scratch) const;
    template <class T>
    Peeked Peek_(int index, VARTYPE type, T& value) const;

    Holdwell::AggregatedUnknown m_outer;
    DBRecordset* m_recordset; // the owner; not counted
    mutable Holdwell::CoPtr<ADOFields> m_fields;
    mutable std::vector<Holdwell::CoPtr<ADOField>> m_byPosition;
    mutable std::vector<String> m_names; // of every column, once read; empty while unknown
    mutable std::vector<int> m_slots;    // by the names' hashes: a column's position + 1, 0 free
    struct KeptPositions
    {
        const char16_t* const* names;
        std::vector<int> indexes;
    };
    mutable std::vector<KeptPositions> m_kept; // of FindFields, by the lists' addresses
};

// Destroys a DBFields in the library that made it; null is ignored.
void Delete_DBFields(const DBFields* fields);

using DBFieldsPtr = Holdwell::DPtr<DBFields, Holdwell::DeleteFunc<DBFields, &Delete_DBFields>>;

} // namespace Tablora
