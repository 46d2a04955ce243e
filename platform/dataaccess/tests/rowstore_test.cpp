// The store of a static record set keeps its text and bytes in blocks of its own,
// shared by many values: each cell must read back exactly, across chunks of rows and
// blocks, after its row is replaced, and as a copy that owns what it holds.
#include "rowstore.h"

#include "platform/safearray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace platform::dataaccess;

namespace {

// Text lengths that cross a block now and then, and one long enough for a block of
// its own; each text differs from its neighbours.
std::u16string TextOfRow(std::size_t row)
{
    const std::size_t length = row == 300 ? 70'000 : (row * 37) % 900;
    std::u16string text(length, u'a');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char16_t>(u'a' + (row + i) % 26);
    if (row % 7 == 0)
        text += std::u16string(u"\u00E9\0z", 3);
    return text;
}

std::u16string Read(const Value& cell)
{
    EXPECT_EQ(cell.Type(), VT_BSTR);
    return TextOf(cell.Get());
}

} // namespace

TEST(RowStoreTest, CellsReadBackAcrossChunksBlocksAndReplacedRows)
{
    constexpr std::size_t kRows = 1000;
    RowStore store;
    store.columns = {{u"ID", adInteger}, {u"NAME", adVarWChar}, {u"DATA", adLongVarBinary}};
    for (std::size_t row = 0; row < kRows; ++row) {
        const unsigned char bytes[] = {static_cast<unsigned char>(row), 0xFF};
        if (row % 2 == 0) {
            store.Append({Value::I4(static_cast<std::int32_t>(row)), Value::Text(TextOfRow(row)),
                          row % 4 == 0 ? Value::Bytes(bytes, sizeof bytes) : Value::Null()});
        } else {
            // The way a cursor writes a row in place.
            Value* cells = store.AppendEmpty();
            store.SetValue(cells[0], Value::I4(static_cast<std::int32_t>(row)));
            const std::u16string text = TextOfRow(row);
            char16_t* chars = store.SetText(cells[1], text.size());
            std::copy(text.begin(), text.end(), chars);
            store.SetValue(cells[2], Value::Null());
        }
    }
    store.Replace(10, {Value::I4(-10), Value::Text(u"changed"), Value::Null()});
    store.Replace(11, {Value::I4(-11), Value::I4(5), Value::Text(u"no longer bytes")});

    ASSERT_EQ(store.Count(), kRows);
    for (std::size_t row = 0; row < kRows; ++row) {
        SCOPED_TRACE(row);
        const auto cells = store.RowAt(row);
        ASSERT_EQ(cells.size(), 3u);
        if (row == 10 || row == 11) {
            EXPECT_EQ(cells[0].Get().lVal, -static_cast<LONG>(row));
            continue;
        }
        EXPECT_EQ(cells[0].Get().lVal, static_cast<LONG>(row));
        EXPECT_EQ(Read(cells[1]), TextOfRow(row));
        EXPECT_EQ(SysStringLen(cells[1].Get().bstrVal), TextOfRow(row).size());
        EXPECT_EQ(cells[1].Get().bstrVal[TextOfRow(row).size()], u'\0');
        EXPECT_EQ(BytesOf(cells[2].Get()).size(), row % 4 == 0 ? 2u : 0u);
    }
    EXPECT_EQ(Read(store.Cell(10, 1)), u"changed");
    EXPECT_EQ(store.Cell(11, 1).Type(), VT_I4);
    EXPECT_EQ(Read(store.Cell(11, 2)), u"no longer bytes");

    // A copy owns its text and outlives nothing of the store's.
    Value copy = store.Cell(300, 1);
    EXPECT_NE(copy.Get().bstrVal, store.Cell(300, 1).Get().bstrVal);
    EXPECT_EQ(Read(copy), TextOfRow(300));
}

// Blocks a store lets go are taken by the next one: its cells start empty and read
// only what it wrote. A store without columns counts its rows all the same.
TEST(RowStoreTest, AStoreOnReusedBlocksReadsOnlyItsOwnRows)
{
    for (int round = 0; round < 2; ++round) {
        RowStore store;
        store.columns = {{u"A", adVarWChar}, {u"B", adInteger}};
        for (int row = 0; row < 5000; ++row) {
            Value* cells = store.AppendEmpty();
            if (row % 3 != 0)
                store.SetValue(cells[0], Value::Text(round ? u"second" : u"first"));
        }
        for (std::size_t row = 0; row < store.Count(); ++row) {
            EXPECT_EQ(store.Cell(row, 0).Type(), row % 3 != 0 ? VT_BSTR : VT_EMPTY) << row;
            EXPECT_EQ(store.Cell(row, 1).Type(), VT_EMPTY) << row;
        }
        EXPECT_EQ(TextOf(store.Cell(4999, 0).Get()), round ? u"second" : u"first");
    }
    RowStore none;
    none.Append({});
    none.Append({});
    EXPECT_EQ(none.Count(), 2u);
    EXPECT_TRUE(none.RowAt(1).empty());
}

// Vectors of bytes lie in the store's blocks as text does: every size (odd ones
// shift the next descriptor off the pointer alignment it needs, one is too long to
// share a block) reads back with its bounds and element type, a copy owns its
// bytes, and a replaced cell reads what replaced it. Another owning value in the
// store makes it destroy its cells one by one, which must leave the bytes alone.
TEST(RowStoreTest, BytesReadBackWithTheirBoundsAndType)
{
    const auto bytesOf = [](std::size_t row) {
        std::vector<unsigned char> bytes(row == 40 ? 20'000 : row % 9, 0);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(row * 31 + i);
        return bytes;
    };
    RowStore store;
    store.columns = {{u"DATA", adLongVarBinary}, {u"OTHER", adVariant}};
    for (std::size_t row = 0; row < 200; ++row) {
        const std::vector<unsigned char> bytes = bytesOf(row);
        Value* cells = store.AppendEmpty();
        if (row % 2 == 0) {
            unsigned char* at = store.SetBytes(cells[0], bytes.size(), row % 4 == 0 ? 0 : 1);
            ASSERT_NE(at, nullptr);
            std::copy(bytes.begin(), bytes.end(), at);
        } else {
            store.SetValue(cells[0], Value::Bytes(bytes.data(), bytes.size()));
        }
    }
    VARIANT numbers;
    VariantInit(&numbers);
    numbers.vt = VT_ARRAY | VT_I4;
    numbers.parray = SafeArrayCreateVector(VT_I4, 0, 2);
    const std::vector<unsigned char> third = bytesOf(3);
    store.Replace(3, {Value::Bytes(third.data(), third.size()), Value(numbers)});
    VariantClear(&numbers);
    store.Replace(5, {Value::Text(u"no longer bytes")});
    const unsigned char other[] = {7, 8, 9};
    store.Replace(6, {Value::Bytes(other, sizeof other)});

    for (std::size_t row = 0; row < 200; ++row) {
        SCOPED_TRACE(row);
        const VARIANT& cell = store.Cell(row, 0).Get();
        if (row == 5) {
            EXPECT_EQ(TextOf(cell), u"no longer bytes");
            continue;
        }
        ASSERT_EQ(cell.vt, VT_ARRAY | VT_UI1);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(cell.parray) % alignof(SAFEARRAY), 0u);
        VARTYPE type = VT_EMPTY;
        EXPECT_EQ(SafeArrayGetVartype(cell.parray, &type), S_OK);
        EXPECT_EQ(type, VT_UI1);
        LONG low = -1;
        SafeArrayGetLBound(cell.parray, 1, &low);
        EXPECT_EQ(low, row % 4 == 2 && row != 6 ? 1 : 0);
        EXPECT_EQ(BytesOf(cell), row == 6 ? std::vector<unsigned char>(other, other + 3) : bytesOf(row));
    }
    Value copy = store.Cell(40, 0);
    EXPECT_NE(copy.Get().parray->pvData, store.Cell(40, 0).Get().parray->pvData);
    EXPECT_EQ(BytesOf(copy.Get()), bytesOf(40));
}
