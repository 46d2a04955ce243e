/*
 * Checks the stack, its iterator and the two-dimensional array, both for results and for the
 * assertion raised on a bad argument. Raises compares the start of the raised text with the
 * expected condition and file, so rewording a condition in the containers breaks these tests.
 * Walk, WalkBack and Cells turn contents into texts that can be compared in one step.
 */
#include "vosk_TestSupport.h"

#include "vosk_Arrays.h"
#include "vosk_Stacks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using voskTest::AssertionHead;
using voskTest::RaisedText;
using voskTest::StartsWith;
using voskTest::Walk;
using voskTest::WalkBack;
using Texts = std::vector<std::string>;

// On a mismatch the text actually raised is added to the test's failures, since the caller's
// EXPECT_TRUE would only report false. The default file also fits the StackT checks; only those of
// the iterator name vosk_Stacks.
bool Raises(const std::function<void()>& call, const char* condition, const char* file = "vosk_Arrays")
{
    const std::string text = RaisedText(call);
    const bool match = StartsWith(text, AssertionHead(condition, file));
    if (!match)
        ADD_FAILURE() << text;
    return match;
}

TEST(StackT, PushPeekAndPop)
{
    vosk::StackT<std::string> stack;
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_TRUE(Raises([&] { stack.Pop(); }, "m_nCount > 0"));
    for (const char* value : {"a", "b", "c"})
        stack.Push(value);
    // Depth counts from the top: 0 is the last value pushed.
    EXPECT_EQ(stack.Peek(0), "c");
    EXPECT_EQ(stack.Peek(2), "a");
    const vosk::StackT<std::string>& constant = stack;
    // Too deep an index trips the lower bound: counted from the bottom, depth 3 of three values is
    // 3 - 1 - 3 = -1, while depth -1 becomes 3 and trips the upper one. The const and non-const
    // overloads word their conditions differently.
    EXPECT_TRUE(Raises([&] { constant.Peek(3); }, "0 <= index"));
    EXPECT_TRUE(Raises([&] { stack.Peek(3); }, "0 <= nIndex"));
    EXPECT_TRUE(Raises([&] { stack.Peek(-1); }, "nIndex < m_nCount"));
    stack.Peek(1) = "B";
    EXPECT_EQ(stack.Pop(), "c");
    EXPECT_EQ(Walk(stack.GetBottom()), (Texts{"a", "B"}));
    stack.Empty();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_TRUE(Raises([&] { stack.Pop(); }, "m_nCount > 0"));
}

TEST(StackT, AMovedValueIsPushedWithoutACopy)
{
    // The element type cannot be copied, so a copy in Push, in Pop or on growth would not compile.
    vosk::StackT<std::unique_ptr<std::string>> stack; // moves only
    for (const char* value : {"a", "b", "c", "d", "e"}) {
        auto owned = std::make_unique<std::string>(value);
        stack.Push(std::move(owned));
        EXPECT_EQ(owned, nullptr);
    }
    EXPECT_EQ(*stack.Pop(), "e");
    EXPECT_EQ(*stack.Peek(3), "a");
}

TEST(StackIteratorT, WalksUpFromTheBottomAndDownFromTheTop)
{
    vosk::StackT<std::string> stack;
    for (const char* value : {"a", "b", "c"})
        stack.Push(value);
    EXPECT_EQ(Walk(stack.GetBottom()), (Texts{"a", "b", "c"}));
    vosk::StackIteratorT<std::string> top = stack.GetTop();
    EXPECT_EQ(top.c_At(), "c");
    EXPECT_EQ(stack.Count(), 3); // reading the top does not pop it
    EXPECT_EQ(WalkBack(top), (Texts{"c", "b", "a"}));
    vosk::StackIteratorT<std::string> bottom = stack.GetBottom();
    // Stepping back off the bottom does not count as AtEnd, so a backward loop has to stop on
    // AtBegin.
    bottom.Prev();
    EXPECT_FALSE(bottom.AtEnd());
    EXPECT_TRUE(bottom.AtBegin());
    vosk::StackIteratorT<std::string> none(nullptr, 0);
    EXPECT_TRUE(none.AtEnd());
    EXPECT_TRUE(Raises([&] { none.c_At(); }, "m_pStack != NULL", "vosk_Stacks"));
    EXPECT_TRUE(Raises([&] { none.CurrentRef(); }, "m_pStack != NULL", "vosk_Stacks"));
}

using Table = vosk::Array2T<std::string>;

// Columns come first in both the size and GetAt, but the text runs row by row: three columns and
// two rows of empty cells give "3x2:,,|,,".
std::string Cells(const Table& table)
{
    std::string text = std::to_string(table.GetColCount()) + "x" + std::to_string(table.GetRowCount()) + ":";
    for (int row = 0; row < table.GetRowCount(); ++row) {
        text += row ? "|" : "";
        for (int col = 0; col < table.GetColCount(); ++col)
            text += (col ? "," : "") + table.GetAt(col, row);
    }
    return text;
}

TEST(Array2T, SizesCellsAndChecks)
{
    Table table(3, 2);
    EXPECT_EQ(Cells(table), "3x2:,,|,,");
    table.ElementAt(2, 1) = "z";
    EXPECT_TRUE(Raises([&] { table.GetAt(3, 0); }, "Col < m_nColCount"));
    EXPECT_TRUE(Raises([&] { table.GetAt(0, 2); }, "Row < m_pArray->Count()"));
    EXPECT_TRUE(Raises([&] { table.ElementAt(-1, 0); }, "Col >= 0"));
    EXPECT_TRUE(Raises([&] { table.ElementAt(0, -1); }, "Row >= 0"));
    table.ElementAt(0, 0) = "a";
    // Resizing keeps the cells that fit: "a" at column 0, row 0 survives, "z" in column 2 is
    // dropped, and added cells are empty.
    table.SetSize(2, 5);
    EXPECT_EQ(Cells(table), "2x5:a,|,|,|,|,");
    table.SetSize(4, 1);
    EXPECT_EQ(Cells(table), "4x1:a,,,");
    table.SetSize(4, 0);
    EXPECT_EQ(Cells(table), "4x0:");
    EXPECT_TRUE(Raises([&] { table.SetSize(-1, 1); }, "newColCount >= 0"));
    EXPECT_TRUE(Raises([&] { table.SetRowCount(-1); }, "newRowCount >= 0"));
    EXPECT_TRUE(Raises([] { Table(-1, 0); }, "ColCount >= 0"));
    // The refused sizes changed nothing.
    EXPECT_EQ(Cells(table), "4x0:");
}

TEST(Array2T, RowsAreSharedWithTheirHolders)
{
    // A table made with no rows still reports a count of 0, but fetching a row or cell fails on
    // the missing array, before any range check.
    Table never(2, 0);
    EXPECT_EQ(never.GetRowCount(), 0);
    Table::RowPtr row;
    EXPECT_TRUE(Raises([&] { never.GetRow(0, row); }, "!m_pArray.IsEmpty()"));
    EXPECT_TRUE(Raises([&] { never.GetAt(0, 0); }, "!m_pArray.IsEmpty()"));

    Table table(2, 2);
    // Fetching into a RowPtr shares the row, so writes show in the table; fetching into an array,
    // further down, makes a copy.
    table.GetRow(1, row);
    row->ElementAt(0) = "shared";
    EXPECT_EQ(table.GetAt(0, 1), "shared");
    vosk::ArrayT<std::string> copy;
    table.GetRow(1, copy);
    copy[0] = "copied";
    EXPECT_EQ(table.GetAt(0, 1), "shared");

    Table::RowPtr added(new vosk::ArrayT<std::string>);
    // A row must match the column count exactly: 3 is refused by this table of 2, and the same row
    // is accepted once cut to 2. It then stays shared as row 2.
    added->SetCount(3);
    EXPECT_TRUE(Raises([&] { table.AddRow(added); }, "pRow->Count() == m_nColCount"));
    added->SetCount(2);
    table.AddRow(added);
    table.ElementAt(1, 2) = "through the table";
    EXPECT_EQ(added->Get(1), "through the table");

    table.Clear(); // the fetched row stays valid, detached from the table
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(row->Get(0), "shared");
    // Clearing removes the rows but keeps the column count.
    EXPECT_EQ(table.GetColCount(), 2);
}

} // namespace
