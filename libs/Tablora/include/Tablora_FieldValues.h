// Reading a column of the current row as a plain value, and writing one. The
// readers never fail on the data: NULL, and a value that does not convert to the
// type, give the type's default (false, 0, 0.0, the empty text, the zero
// date-time, no bytes). A column the record set does not have raises as IFields
// does.
#pragma once

#include "Tablora_Fields.h"
#include "Tablora_Interfaces.h"

#include <Chronel_DateTime.h>
#include <vosk_Arrays.h>

#include <optional>
#include <string>
#include <vector>

namespace Tablora {

using FieldsC = Holdwell::CoPtrC<IFields>;
using Fields = Holdwell::CoPtr<IFields>;

// Copies min(size, length) bytes of the column's BLOB and returns that count.
int GetBlobValue(const FieldsC& fields, const FieldSpec& field, void* buffer, int size);
void GetBlobValue(const FieldsC& fields, const FieldSpec& field, StringA& bytes);
void GetBlobValue(const FieldsC& fields, const FieldSpec& field, vosk::ArrayT<unsigned char>& bytes);

void GetValue(const FieldsC& fields, const FieldSpec& field, bool& value);
void GetValue(const FieldsC& fields, const FieldSpec& field, Chronel::DateTime& value);
void GetValue(const FieldsC& fields, const FieldSpec& field, double& value);
void GetValue(const FieldsC& fields, const FieldSpec& field, int& value);
void GetValue(const FieldsC& fields, const FieldSpec& field, String& value);
void GetValue(const FieldsC& fields, const FieldSpec& field, long& value);
void GetValue(const FieldsC& fields, const FieldSpec& field, long long& value);

bool GetBoolValue(const FieldsC& fields, const FieldSpec& field);
Chronel::DateTime GetDateTimeValue(const FieldsC& fields, const FieldSpec& field);
double GetFloatValue(const FieldsC& fields, const FieldSpec& field);
int GetIntValue(const FieldsC& fields, const FieldSpec& field);
// As an int.
long GetLongValue(const FieldsC& fields, const FieldSpec& field);
// The leading integer of the column's text (blanks, an optional minus sign, a radix
// prefix or decimal digits); 0 where the text does not begin with one.
long long GetInt64Value(const FieldsC& fields, const FieldSpec& field);
String GetStringValue(const FieldsC& fields, const FieldSpec& field);
// The text GetStringValue gives, appended to `text`: a text, an integer or NULL
// without a string made for it.
void AppendStringValue(const FieldsC& fields, const FieldSpec& field, std::u16string& text);

// One row read by DBCommand::ReadFirstRow: the values of its first columns by
// position, with their columns' types, read as the fields of a record set on the
// same statement read them.
class DBRow
{
public:
    // Room for the first `columns` columns of the statement.
    explicit DBRow(int columns);
    ~DBRow();
    DBRow(const DBRow&) = delete;
    DBRow& operator=(const DBRow&) = delete;

    int GetCount() const { return static_cast<int>(m_values.size()); }
    VARIANT* Values_() { return m_values.data(); }
    DataTypeEnum* Types_() { return m_types.data(); }
    // The value of the column at `index` as DBFields::PeekVariant_ gives it.
    const VARIANT& PeekVariant_(int index, std::optional<Vexbind::ComVariant>& scratch) const;
    // DBFields' typed reads in place, of the column at `index`; the bytes are lent as
    // long as the row holds its values.
    DBFields::Peeked PeekText(int index, String& value) const;
    DBFields::Peeked PeekKnownText(int index, String& value, const String& known) const;
    DBFields::Peeked PeekInt(int index, int& value) const;
    DBFields::Peeked PeekDateTime(int index, Chronel::DateTime& value) const;
    DBFields::Peeked PeekBytes(int index, const unsigned char*& data, int& count) const;
    // The column's value as DBFields::GetValue gives it.
    void GetValue(int index, ZEPT::VariantValue& value) const;
    // Every value cleared: a kept row holds no blob while it waits.
    void Clear();

private:
    std::vector<VARIANT> m_values; // cleared by the destructor
    std::vector<DataTypeEnum> m_types;
};

// The readers above for the column at `index` of a row.
Chronel::DateTime GetDateTimeValue(const DBRow& row, int index);
int GetIntValue(const DBRow& row, int index);
String GetStringValue(const DBRow& row, int index);

void SetValue(Fields fields, const FieldSpec& field, bool value);
void SetValue(Fields fields, const FieldSpec& field, const Chronel::DateTime& value);
void SetValue(Fields fields, const FieldSpec& field, double value);
void SetValue(Fields fields, const FieldSpec& field, int value);
// As an int.
void SetValue(Fields fields, const FieldSpec& field, long value);
void SetValue(Fields fields, const FieldSpec& field, const String& value);
void SetValue(Fields fields, const FieldSpec& field, const LightString& value);
// As its decimal text, so that no digit is lost to a 32-bit column type.
void SetValue(Fields fields, const FieldSpec& field, long long value);

} // namespace Tablora
