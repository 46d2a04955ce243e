// RTF inserted by the editor: at the caret as one undo step, all or nothing.
#include "editor_fixture.h"
#include "richview_fixture.h"

#include "platform/vcl/vcl_streams.h"

namespace {

using namespace RichViewTest;
using RichViewTest::Str;

bool Insert(TCustomRichViewEdit* ed, const std::string& rtf)
{
    Vcl::TMemoryStream s;
    s.WriteBuffer(rtf.data(), std::int32_t(rtf.size()));
    s.SetPosition(0);
    return ed->InsertRTFFromStreamEd(&s);
}

TEST_F(EditorTest, InsertedRtfJoinsTheCaretsParagraphAsOneStep)
{
    ed_->RTFReadProperties().TextStyleMode = rvrsAddIfNeeded;
    ed_->AddNL("ab", 0, 0);
    ed_->AddNL("cd", 0, 1);
    ed_->Format();
    ed_->SetSelectionBounds(0, 2, 0, 2); // between "a" and "b"
    ASSERT_TRUE(Insert(ed_, R"({\rtf1 X\par\b Y})"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "X", "|Y", "b", "|cd"}));
    for (int i = 0; i < ed_->ItemCount(); ++i) // every item carries its paragraph's style
        EXPECT_EQ(ed_->GetItemPara(i), i < 2 ? 0 : i < 4 ? ed_->GetItemPara(2) : 1) << i;
    EXPECT_TRUE(sheet_->TextStyles()->Items(ed_->GetItemStyle(2))->Style().Contains(Vcl::fsBold));
    EXPECT_EQ(ed_->UndoList().size(), 1u);
    EXPECT_EQ(Str(ed_->UndoName()), "Insert");
    ed_->Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "|cd"}));

    // A selection is replaced; a refused or foreign text inserts nothing and records no step.
    ed_->SetSelectionBounds(0, 1, 0, 3);
    ASSERT_TRUE(Insert(ed_, R"({\rtf1 Z})"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Z", "|cd"}));
    ed_->ClearUndo();
    std::string deep = "{\\rtf1 q";
    for (int i = 0; i < 300; ++i)
        deep += '{';
    for (const std::string& bad : {deep, std::string("no rtf")}) {
        EXPECT_FALSE(Insert(ed_, bad));
        EXPECT_EQ(Texts(), (std::vector<std::string>{"Z", "|cd"}));
        EXPECT_TRUE(ed_->UndoList().empty());
    }
}

} // namespace
