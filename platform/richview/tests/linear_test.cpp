// Linear character positions and the linear selection over the three-paragraph
// document.
#include "richview_fixture.h"

#include "platform/richview/rvlinear.h"

#include "rv_items.h"

#include <Faulter_Errors.h>

#include <utility>
#include <vector>

namespace RichViewTest {
namespace {

// Checks the mapping between an item with an offset and a single linear position, and selections
// given as a start and a signed length. Offsets in text run from 1, before the first character, to
// the length plus 1. The number of characters a break counts for is a setting shared by the whole
// process, so tests that need two set it first.
class LinearTest : public RichViewFixture
{
protected:
    LinearTest() { BuildThreeParagraphs(); }
    // Done in the destructor so that the setting is restored even when a fatal assertion leaves a
    // test early.
    ~LinearTest() override { RVSetCharsPerLineBreak(1); }

    std::vector<int> Bounds() const
    {
        std::vector<int> b(4);
        // With false the bounds come as selected, so a backward selection has its start after its
        // end.
        rv_->GetSelectionBounds(b[0], b[1], b[2], b[3], false);
        return b;
    }
};

TEST_F(LinearTest, PositionsBothWaysAtTwoCharactersPerBreak)
{
    RVSetCharsPerLineBreak(2);
    EXPECT_EQ(RVCharsPerLineBreak(), 2);
    struct Case
    {
        int item, offset, linear;
    };
    // Items: 0 "ab", break, 1 "cd", 2 "ef", break, 3 marker (counts 0), 4 "g".
    for (const Case& c : {Case{0, 1, 0}, Case{0, 3, 2}, Case{1, 1, 4}, Case{2, 1, 6}, Case{3, 0, 10},
                          Case{4, 1, 10}, Case{4, 2, 11}})
        EXPECT_EQ(RVGetLinearPos(rv_, c.item, c.offset), c.linear) << c.item << ", " << c.offset;
    // 2 for "ab", 2 for the break, 4 for "cdef", 2 for the break and 1 for "g"; nothing is counted
    // after the last paragraph.
    EXPECT_EQ(RVGetLinearLength(rv_), 11);

    // Back: a break's characters belong to the end before it, a boundary inside a
    // line to the later item, and beyond the end to the end.
    for (const Case& c :
         {Case{0, 1, 0}, Case{0, 3, 2}, Case{0, 3, 3}, Case{1, 1, 4}, Case{2, 1, 6}, Case{2, 3, 8},
          Case{2, 3, 9}, Case{4, 1, 10}, Case{4, 2, 11}, Case{4, 2, 50}, Case{0, 1, -5}}) {
        // No valid item or offset is -1, so a result left unwritten would show.
        int item = -1, offset = -1;
        ASSERT_TRUE(RVGetItemAt(rv_, c.linear, item, offset));
        EXPECT_EQ(std::make_pair(item, offset), std::make_pair(c.item, c.offset)) << c.linear;
    }

    RVSetCharsPerLineBreak(1);
    // The same sum with breaks of one: 2 + 1 + 4 + 1 + 1.
    EXPECT_EQ(RVGetLinearLength(rv_), 9);
    EXPECT_EQ(RVGetLinearPos(rv_, 1, 1), 3);
}

TEST_F(LinearTest, SelectionBackwardsAndClamped)
{
    RVSetCharsPerLineBreak(2);
    RVSetSelection(rv_, 6, -2);
    // Position 6 is before "ef" and is the fixed end; the caret is at 6 - 2 = 4, before "cd".
    EXPECT_EQ(Bounds(), (std::vector<int>{2, 1, 1, 1}));
    int start = 0, length = 0;
    RVGetSelection(rv_, start, length);
    EXPECT_EQ(std::make_pair(start, length), std::make_pair(6, -2));
    EXPECT_EQ(RVGetLinearCaretPos(rv_), 4);

    RVSetSelection(rv_, 50, 3);
    EXPECT_EQ(Bounds(), (std::vector<int>{4, 2, 4, 2}));
    EXPECT_FALSE(rv_->SelectionExists());
    RVSetSelection(rv_, 1, -40);
    // The end 1 - 40 is clamped to 0, while the start keeps its place after "a".
    EXPECT_EQ(Bounds(), (std::vector<int>{0, 2, 0, 1}));

    RVSetLinearCaretPos(rv_, 5);
    EXPECT_EQ(Bounds(), (std::vector<int>{1, 2, 1, 2}));

    rv_->Clear();
    rv_->AddNL("ab", 0, 0);
    rv_->AddNL("c", 0, 0);
    rv_->SelectAll();
    RVGetSelection(rv_, start, length);
    EXPECT_EQ(std::make_pair(start, length), std::make_pair(0, 5));

    rv_->Clear();
    int item = 0, offset = 0;
    // An empty document has no item to name, so the call reports false even for position 0.
    EXPECT_FALSE(RVGetItemAt(rv_, 0, item, offset));
    RVGetSelection(rv_, start, length);
    EXPECT_EQ(std::make_pair(start, length), std::make_pair(0, 0));
}

TEST_F(LinearTest, ALineBreakInsideAParagraphCountsAsABreak)
{
    RVSetCharsPerLineBreak(2);
    rv_->Clear();
    rv_->AddNL("ab", 0, 0);
    rv_->AddNL("cd", 0, -1);
    rv_->_Data().Items[1].LineBreak = true;
    EXPECT_FALSE(rv_->IsParaStart(1));
    EXPECT_TRUE(rv_->IsFromNewLine(1));
    EXPECT_EQ(RVGetLinearPos(rv_, 1, 1), 4);
    int item = -1, offset = -1;
    ASSERT_TRUE(RVGetItemAt(rv_, 3, item, offset));
    // Position 3 lies inside the two-character break and maps back to the end of "ab".
    EXPECT_EQ(std::make_pair(item, offset), std::make_pair(0, 3));
    rv_->SelectAll();
    EXPECT_EQ(Str(rv_->GetSelTextW()), u"ab\r\ncd");
}

TEST_F(LinearTest, OnlyOneOrTwoCharactersPerBreak)
{
    EXPECT_THROW(RVSetCharsPerLineBreak(3), Faulter::InformativeException);
    // The refused value must leave the old setting in force.
    EXPECT_EQ(RVCharsPerLineBreak(), 1);
}

} // namespace
} // namespace RichViewTest
