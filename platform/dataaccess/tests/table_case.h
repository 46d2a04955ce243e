// One table written and read back through bound parameters, run on every provider.
#pragma once

#include "helpers.h"

#include <cmath>

namespace dataaccess_test {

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
    const std::vector<SchemaExpectation> schema = {
        {u"txt", adVarWChar, 100, true},      {u"empty", adVarWChar, 10, false},
        {u"absent", adInteger, -1, true},     {u"zero", adInteger, -1, true},
        {u"lowest", adInteger, -1, true},     {u"half", adDouble, -1, true},
        {u"flag", adBoolean, -1, true},       {u"stamp", adDBTimeStamp, -1, true},
        {u"bytes", adLongVarBinary, -1, true}};
    Exec(connection, u"DROP TABLE IF EXISTS kt");
    ASSERT_EQ(Exec(connection, create), S_OK) << Narrow(Descriptions(connection).at(0));

    Var text = Var::Text(TheText());
    Var empty = Var::Text(u"");
    Var absent;
    absent.v.vt = VT_NULL;
    Var zero = Var::I4(0);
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
        unsigned char b = i == 1 ? 0xFF : 0x00;
        SafeArrayPutElement(bytes.v.parray, &i, &b);
    }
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
    EXPECT_NEAR(v.v.date, TheDate(), 0.0005 / 86400); // within half a millisecond
    Value(rows.Get(), u"bytes", v);
    EXPECT_EQ(v.v.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(Bytes(v.v), (std::vector<unsigned char>{0x00, 0xFF, 0x00}));

    Ptr<ADORecordset> columns;
    ASSERT_EQ(connection->OpenSchema(adSchemaColumns, columns.Out()), S_OK);
    std::vector<SchemaExpectation> seen;
    VARIANT_BOOL eof = VARIANT_FALSE;
    for (columns->get_EOF(&eof); !eof; columns->MoveNext(), columns->get_EOF(&eof)) {
        Var table, column, type, length, nullable;
        Value(columns.Get(), u"TABLE_NAME", table);
        if (Text(table.v) != u"kt")
            continue;
        Value(columns.Get(), u"COLUMN_NAME", column);
        Value(columns.Get(), u"DATA_TYPE", type);
        Value(columns.Get(), u"CHARACTER_MAXIMUM_LENGTH", length);
        Value(columns.Get(), u"IS_NULLABLE", nullable);
        seen.push_back({Text(column.v), static_cast<DataTypeEnum>(type.v.lVal),
                        length.v.vt == VT_NULL ? -1 : length.v.lVal, nullable.v.boolVal != VARIANT_FALSE});
    }
    ASSERT_EQ(seen.size(), schema.size());
    for (std::size_t i = 0; i < schema.size(); ++i) {
        SCOPED_TRACE(Narrow(schema[i].column));
        EXPECT_EQ(seen[i].column, schema[i].column);
        EXPECT_EQ(seen[i].type, schema[i].type);
        EXPECT_EQ(seen[i].maxLength, schema[i].maxLength);
        EXPECT_EQ(seen[i].nullable, schema[i].nullable);
    }
}

} // namespace dataaccess_test
