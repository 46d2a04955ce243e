// One table written and read back through bound parameters, run on every provider.
#pragma once

#include "helpers.h"

#include <cmath>

namespace dataaccess_test {

// Writes one row into a table through bound parameters, reads it back, and checks values, types
// and reported columns, then reads the same row a second way. RunTableCase has to go first: it
// leaves the table and its row in the database, and RunFirstRowCase queries them. There the values
// and types written into a FirstRowPlaces are compared, column by column, with those of an
// ordinary record set opened on the same command. Fatal assertions guard the steps that later ones
// depend on, while the other checks let the case run on and report further mismatches.
struct SchemaExpectation
{
    std::u16string column;
    DataTypeEnum type;
    LONG maxLength; // -1: VT_NULL (no text column)
    bool nullable;
};

// 2024-03-05 14:02:11.250 as an OLE DATE.
inline DATE TheDate()
{
    // 45356 is 2024-03-05 counted from 1899-12-30.
    return 45356.0 + (14 * 3600 + 2 * 60 + 11.25) / 86400.0;
}

// Counts 24 UTF-16 units, 22 before the surrogate pair and 2 in it, so it fits the 100 characters
// of txt.
inline const char16_t* TheText()
{
    // A quote, a statement separator and a comment start inside the value, and a
    // character beyond U+FFFF (U+1F600 as a surrogate pair).
    return u"it's; DROP TABLE t -- \U0001F600";
}

// `create` makes table "kt" with the columns txt (100 characters), empty (10, not
// null), absent, zero, lowest (integers), half (double), flag (boolean), stamp
// (timestamp) and bytes (binary), in that order, in the dialect's own type names.
inline void RunTableCase(ADOConnection* connection, std::u16string_view create)
{
    // Compared by position further down, so the entries must keep the column order of `create`.
    // Only `empty` is declared not nullable.
    const std::vector<SchemaExpectation> schema = {
        {u"txt", adVarWChar, 100, true},      {u"empty", adVarWChar, 10, false},
        {u"absent", adInteger, -1, true},     {u"zero", adInteger, -1, true},
        {u"lowest", adInteger, -1, true},     {u"half", adDouble, -1, true},
        {u"flag", adBoolean, -1, true},       {u"stamp", adDBTimeStamp, -1, true},
        {u"bytes", adLongVarBinary, -1, true}};
    // Clears a table left by an earlier run, which would make the create statement fail.
    Exec(connection, u"DROP TABLE IF EXISTS kt");
    // The streamed message is evaluated only when the assertion fails, so at(0) is not reached
    // after a success.
    ASSERT_EQ(Exec(connection, create), S_OK) << Narrow(Descriptions(connection).at(0));

    // The parameter list takes the addresses of these variants, so each is a named local that
    // outlives the Exec call.
    Var text = Var::Text(TheText());
    Var empty = Var::Text(u"");
    Var absent;
    // A null still gets a declared type, adInteger, when it is bound below.
    absent.v.vt = VT_NULL;
    Var zero = Var::I4(0);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the literal would
    // have a wider type before the minus applied.
    Var lowest = Var::I4(-2147483647 - 1);
    Var half;
    half.v.vt = VT_R8;
    half.v.dblVal = 1.5;
    Var flag;
    flag.v.vt = VT_BOOL;
    flag.v.boolVal = VARIANT_TRUE;
    Var stamp;
    stamp.v.vt = VT_DATE;
    stamp.v.date = TheDate();
    Var bytes;
    bytes.v.vt = VT_ARRAY | VT_UI1;
    bytes.v.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        // Gives the bytes 00 FF 00. The zeros at both ends show up any handling that stops at a
        // zero byte, and FF any that treats the data as text.
        unsigned char b = i == 1 ? 0xFF : 0x00;
        SafeArrayPutElement(bytes.v.parray, &i, &b);
    }
    // The placeholders are positional: the n-th pair below fills the n-th column named here, so
    // the two lists must change together.
    const HRESULT inserted =
        Exec(connection,
             u"INSERT INTO kt (txt, empty, absent, zero, lowest, half, flag, stamp, bytes) "
             u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {{adVarWChar, &text},
              {adVarWChar, &empty},
              {adInteger, &absent},
              {adInteger, &zero},
              {adInteger, &lowest},
              {adDouble, &half},
              {adBoolean, &flag},
              {adDBTimeStamp, &stamp},
              {adLongVarBinary, &bytes}});
    ASSERT_EQ(inserted, S_OK) << Narrow(Descriptions(connection).at(0));

    Ptr<ADORecordset> rows;
    ASSERT_EQ(
        Query(connection, u"SELECT txt, empty, absent, zero, lowest, half, flag, stamp, bytes FROM kt", rows),
        S_OK);
    LONG count = 0;
    rows->get_RecordCount(&count);
    EXPECT_EQ(count, 1);

    Var v;
    Value(rows.Get(), u"TXT", v); // names ignore case
    EXPECT_EQ(v.v.vt, VT_BSTR);
    EXPECT_EQ(Text(v.v), TheText());
    Value(rows.Get(), u"empty", v);
    // An empty string has to come back as a string of no length and not as VT_NULL, which is what
    // `absent` gives.
    EXPECT_EQ(v.v.vt, VT_BSTR);
    EXPECT_EQ(Text(v.v), u"");
    Value(rows.Get(), u"absent", v);
    EXPECT_EQ(v.v.vt, VT_NULL);
    Value(rows.Get(), u"zero", v);
    EXPECT_EQ(v.v.vt, VT_I4);
    EXPECT_EQ(v.v.lVal, 0);
    Value(rows.Get(), u"lowest", v);
    EXPECT_EQ(v.v.vt, VT_I4);
    EXPECT_EQ(v.v.lVal, -2147483647 - 1);
    Value(rows.Get(), u"half", v);
    EXPECT_EQ(v.v.vt, VT_R8);
    EXPECT_EQ(v.v.dblVal, 1.5);
    Value(rows.Get(), u"flag", v);
    EXPECT_EQ(v.v.vt, VT_BOOL);
    EXPECT_EQ(v.v.boolVal, VARIANT_TRUE);
    Value(rows.Get(), u"stamp", v);
    EXPECT_EQ(v.v.vt, VT_DATE);
    // The tolerance is in days, about 5.8e-9. A provider that dropped the fraction of a second
    // would be 250 ms off and fail.
    EXPECT_NEAR(v.v.date, TheDate(), 0.0005 / 86400); // within half a millisecond
    Value(rows.Get(), u"bytes", v);
    EXPECT_EQ(v.v.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(Bytes(v.v), (std::vector<unsigned char>{0x00, 0xFF, 0x00}));

    Ptr<ADORecordset> columns;
    ASSERT_EQ(connection->OpenSchema(adSchemaColumns, columns.Out()), S_OK);
    std::vector<SchemaExpectation> seen;
    VARIANT_BOOL eof = VARIANT_FALSE;
    // The end flag is read once before the first row and again after each move. The `continue`
    // below still runs the move, so skipping a row cannot stall the loop.
    for (columns->get_EOF(&eof); !eof; columns->MoveNext(), columns->get_EOF(&eof)) {
        Var table, column, type, length, nullable;
        Value(columns.Get(), u"TABLE_NAME", table);
        // The schema record set is opened without restrictions, so rows of other tables are passed
        // over here.
        if (Text(table.v) != u"kt")
            continue;
        Value(columns.Get(), u"COLUMN_NAME", column);
        Value(columns.Get(), u"DATA_TYPE", type);
        Value(columns.Get(), u"CHARACTER_MAXIMUM_LENGTH", length);
        Value(columns.Get(), u"IS_NULLABLE", nullable);
        // A null length becomes -1 to match the expectation: txt gives 100, zero gives -1.
        seen.push_back({Text(column.v), static_cast<DataTypeEnum>(type.v.lVal),
                        length.v.vt == VT_NULL ? -1 : length.v.lVal, nullable.v.boolVal != VARIANT_FALSE});
    }
    // Fatal, because the loop below indexes `seen` with positions of `schema`.
    ASSERT_EQ(seen.size(), schema.size());
    for (std::size_t i = 0; i < schema.size(); ++i) {
        SCOPED_TRACE(Narrow(schema[i].column));
        EXPECT_EQ(seen[i].column, schema[i].column);
        EXPECT_EQ(seen[i].type, schema[i].type);
        EXPECT_EQ(seen[i].maxLength, schema[i].maxLength);
        EXPECT_EQ(seen[i].nullable, schema[i].nullable);
    }
}

// Places for ExecuteADOCommandFirstRow to fill, cleared at the end.
struct FirstRowPlaces
{
    // Types start as adVarWChar rather than adEmpty, so a place the read never writes fails the
    // adEmpty checks.
    explicit FirstRowPlaces(std::size_t count) : values(count), types(count, adVarWChar)
    {
        for (VARIANT& value : values)
            VariantInit(&value);
    }
    ~FirstRowPlaces()
    {
        // Releases the strings and arrays that the last read left in the places.
        for (VARIANT& value : values)
            VariantClear(&value);
    }
    HRESULT Read(ADOCommand* command, VARIANT_BOOL& found)
    {
        // One count serves both arrays, so `values` and `types` must stay the same length.
        return ExecuteADOCommandFirstRow(command, static_cast<LONG>(values.size()), values.data(),
                                         types.data(), &found);
    }

    std::vector<VARIANT> values;
    std::vector<DataTypeEnum> types;
};

inline void ExpectSameValue(const VARIANT& seen, const VARIANT& expected)
{
    // A type mismatch returns from this function alone, before the wrong union member is read. The
    // caller's loop goes on to the next column.
    ASSERT_EQ(seen.vt, expected.vt);
    switch (expected.vt) {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_BSTR:
        EXPECT_EQ(Text(seen), Text(expected));
        break;
    case VT_ARRAY | VT_UI1:
        EXPECT_EQ(Bytes(seen), Bytes(expected));
        break;
    case VT_I4:
        EXPECT_EQ(seen.lVal, expected.lVal);
        break;
    case VT_I8:
        EXPECT_EQ(seen.llVal, expected.llVal);
        break;
    case VT_R8:
        EXPECT_EQ(seen.dblVal, expected.dblVal);
        break;
    case VT_BOOL:
        EXPECT_EQ(seen.boolVal, expected.boolVal);
        break;
    case VT_DATE:
        // Compared exactly, unlike in RunTableCase, since both sides are read from the same stored
        // value.
        EXPECT_EQ(seen.date, expected.date);
        break;
    default:
        // A type without a case above fails here instead of passing unchecked.
        ADD_FAILURE() << "a value of type " << expected.vt;
    }
}

// After RunTableCase: the first row of a statement read without a record set is the
// row a static record set of the same command holds, value for value and type for
// type; a place past the last column, and every place when no row matches, reads
// as nothing, whatever it held; failures are the provider's, recorded as usual.
inline void RunFirstRowCase(ADOConnection* connection)
{
    // The row holds 0 in `zero`, so binding 0 finds it and binding 1 finds nothing.
    CommandOn on(connection, u"SELECT txt, empty, absent, zero, lowest, half, flag, stamp, bytes FROM kt "
                             u"WHERE zero = ?");
    Var zero = Var::I4(0);
    Ptr<ADOParameter> parameter;
    ASSERT_EQ(on.command->CreateParameter(nullptr, adInteger, adParamInput, 0, zero.v, parameter.Out()),
              S_OK);
    ASSERT_EQ(on.parameters->Append(parameter.Get()), S_OK);

    constexpr LONG kColumns = 9;
    // One place more than there are columns: indexes 0 to 8 take the row, index 9 lies past it.
    FirstRowPlaces places(kColumns + 1);
    places.values[kColumns].vt = VT_I4; // stale, to be cleared
    VARIANT_BOOL found = VARIANT_FALSE;
    ASSERT_EQ(places.Read(on.command.Get(), found), S_OK);
    EXPECT_EQ(found, VARIANT_TRUE);

    Ptr<ADORecordset> rows;
    CreateADORecordset(rows.Out());
    // Must precede Open, as the cursor location cannot be changed on an open record set.
    rows->put_CursorLocation(adUseClient);
    // Passing the command itself reuses its text, connection and bound 0, so both reads run the
    // same query.
    Var source = Var::Unknown(on.command.Get());
    ASSERT_EQ(rows->Open(source.v, Var::Omitted().v, adOpenStatic, adLockReadOnly, adCmdText), S_OK);
    Ptr<ADOFields> fields;
    ASSERT_EQ(rows->get_Fields(fields.Out()), S_OK);
    for (LONG i = 0; i < kColumns; ++i) {
        SCOPED_TRACE(i);
        Ptr<ADOField> field;
        Var index = Var::I4(i);
        ASSERT_EQ(fields->get_Item(index.v, field.Out()), S_OK);
        Var expected;
        ASSERT_EQ(field->get_Value(&expected.v), S_OK);
        DataTypeEnum type = adEmpty;
        ASSERT_EQ(field->get_Type(&type), S_OK);
        ExpectSameValue(places.values[static_cast<std::size_t>(i)], expected.v);
        EXPECT_EQ(places.types[static_cast<std::size_t>(i)], type);
    }
    EXPECT_EQ(places.values[kColumns].vt, VT_EMPTY);
    EXPECT_EQ(places.types[kColumns], adEmpty);

    // No row: every place reads as nothing again.
    Var one = Var::I4(1);
    // The command holds this same parameter object, so the new value reaches it without another
    // Append. The places still hold the first row, which the next read has to clear.
    ASSERT_EQ(parameter->put_Value(one.v), S_OK);
    ASSERT_EQ(places.Read(on.command.Get(), found), S_OK);
    EXPECT_EQ(found, VARIANT_FALSE);
    for (std::size_t i = 0; i < places.values.size(); ++i) {
        EXPECT_EQ(places.values[i].vt, VT_EMPTY) << i;
        EXPECT_EQ(places.types[i], adEmpty) << i;
    }

    struct Failing
    {
        const char16_t* sql;
        HRESULT expected; // S_OK: any failure the provider records
    };
    const Failing failing[] = {{u"SELECT txt FROM no_such_table", S_OK},
                               {u"UPDATE kt SET zero = 0 WHERE zero = 1", ADO_E_OBJECTCLOSED}};
    for (const Failing& c : failing) {
        SCOPED_TRACE(Narrow(c.sql));
        CommandOn bad(connection, c.sql);
        // Set to true beforehand, so the check below proves that a failing call resets it.
        found = VARIANT_TRUE;
        const HRESULT hr = places.Read(bad.command.Get(), found);
        EXPECT_TRUE(FAILED(hr));
        if (c.expected != S_OK) {
            EXPECT_EQ(hr, c.expected);
        }
        EXPECT_EQ(found, VARIANT_FALSE);
        EXPECT_FALSE(Descriptions(connection).empty());
    }
}

} // namespace dataaccess_test
