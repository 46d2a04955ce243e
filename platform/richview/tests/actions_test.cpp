// The insert-hyperlink action: its form event, its dialog answered by the forms' test
// driver, editing an existing link, its undo steps and when it is enabled.
#include "platform/richview/rvactions.h"

#include "editor_fixture.h"
#include "richview_fixture.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/testing.h"

#include <cstring>

namespace RichViewTest {
namespace {

// Stands in for the user at the form event: Form notes what the action passed in and answers with
// the preset fields.
struct FormAnswer : Vcl::TObject
{
    AnsiString text, target;
    bool proceed = true;
    int calls = 0;
    bool insertNew = false;
    AnsiString seenText, seenTarget;
    void Form(Vcl::TObject*, bool InsertNew, AnsiString& Text, AnsiString& Target, bool& Proceed)
    {
        ++calls;
        insertNew = InsertNew;
        // The incoming values are saved first, because Text and Target are references that the
        // next lines overwrite.
        seenText = Text;
        seenTarget = Target;
        Text = text;
        Target = target;
        Proceed = proceed;
    }
};

class ActionTest : public EditorTest
{
protected:
    // Every test starts with the single item "ab" and an action tied to the editor. Tags are
    // switched to strings before any item is added.
    void SetUp() override
    {
        EditorTest::SetUp();
        ed_->SetOptions(ed_->Options() + TRVOptions{rvoTagsArePChars});
        ed_->AddNL("ab", 0, 0);
        Show();
        action_->SetControl(ed_);
    }

    // Reads the tag as a character pointer, which relies on the option set in SetUp. A tag of 0
    // reads as an empty string.
    std::string Tag(int item)
    {
        const auto* t = reinterpret_cast<const char*>(ed_->GetItemTag(item));
        return t ? t : "";
    }

    // Returns the first item with exactly this text or -1, so tests check the result before using
    // it as an index.
    int FindText(const char* text)
    {
        for (int i = 0; i < ed_->ItemCount(); ++i)
            if (Str(ed_->GetItemText(i)) == text)
                return i;
        return -1;
    }

    // The initializer runs while the fixture is constructed, before SetUp, so form_ has to exist
    // by then.
    TrvActionInsertHyperlink* action_ = Vcl::Create<TrvActionInsertHyperlink>(form_.get());
    FormAnswer answer_;
};

// Takes one link through its life: inserted, retargeted, then turned back into plain text.
TEST_F(ActionTest, FormEventInsertsEncodedLinkInOneStep)
{
    EXPECT_EQ(Str(action_->Caption()), "Insert &Hyperlink...");
    EXPECT_EQ(Str(action_->Category()), "Insert");
    answer_.text = "Site";
    answer_.target = "http://a/\xFC";
    action_->OnHyperlinkForm = {&answer_, &FormAnswer::Form};
    // Offsets in a text item start at 1, so offset 2 puts the caret between "a" and "b" and the
    // link splits the item.
    ed_->SetSelectionBounds(0, 2, 0, 2);
    const std::size_t steps = ed_->UndoList().size();
    action_->Execute();
    EXPECT_TRUE(answer_.insertNew);
    const int link = FindText("Site");
    ASSERT_GE(link, 0);
    // The byte FC is the letter U+00FC in the ANSI text. The target is encoded as UTF-8, which
    // makes it C3 BC, each byte written as a percent escape.
    EXPECT_EQ(Tag(link), "http://a/%C3%BC");
    EXPECT_TRUE(sheet_->TextStyles()->Items(ed_->GetItemStyle(link))->Jump());
    EXPECT_EQ(sheet_->TextStyles()->Items(ed_->GetItemStyle(link))->JumpCursor(), crJump);
    // Splitting the item, adding the link and styling it must count as one step, so a single undo
    // takes the link away.
    ASSERT_EQ(ed_->UndoList().size(), steps + 1);
    EXPECT_EQ(Str(ed_->UndoName()), "Insert Hyperlink");

    // The caret in that link: the form sees it, and a new target changes every item.
    ed_->SetSelectionBounds(link, 1, link, 1);
    answer_.text = "Site";
    answer_.target = "http://b/";
    action_->Execute();
    EXPECT_FALSE(answer_.insertNew);
    EXPECT_EQ(Str(answer_.seenText), "Site");
    // The form is shown the stored, already encoded target, not the text first entered.
    EXPECT_EQ(Str(answer_.seenTarget), "http://a/%C3%BC");
    EXPECT_EQ(Tag(FindText("Site")), "http://b/");
    EXPECT_EQ(Str(ed_->UndoName()), "Modify Hyperlink");

    // An empty target makes it plain text again.
    ed_->SetSelectionBounds(FindText("Site"), 1, FindText("Site"), 1);
    answer_.target = "";
    action_->Execute();
    const int plain = FindText("Site");
    ASSERT_GE(plain, 0);
    // The item has to lose both its link style and its tag; either one left over would keep part
    // of the link.
    EXPECT_FALSE(sheet_->TextStyles()->Items(ed_->GetItemStyle(plain))->Jump());
    EXPECT_EQ(Tag(plain), "");
}

// Text and target are filled in, so only the Proceed answer can keep the document unchanged. The
// call count shows that the form was really asked.
TEST_F(ActionTest, ProceedFalseChangesNothing)
{
    answer_.text = "x";
    answer_.target = "http://x/";
    answer_.proceed = false;
    action_->OnHyperlinkForm = {&answer_, &FormAnswer::Form};
    const std::size_t steps = ed_->UndoList().size();
    action_->Execute();
    EXPECT_EQ(answer_.calls, 1);
    ASSERT_EQ(ed_->ItemCount(), 1);
    EXPECT_EQ(Str(ed_->GetItemText(0)), "ab");
    EXPECT_EQ(ed_->UndoList().size(), steps);
}

// With no form event assigned, the action shows its own dialog.
TEST_F(ActionTest, DialogAnsweredByTheDriver)
{
    Vcl::Application->Initialize();
    Vcl::Application->ClearTerminated_();
    Vcl::Testing::FormDriver d;
    // The answer has to be queued before Execute, which does not return until the modal dialog
    // closes.
    d.AnswerNextModal("frmRvHyperlink", [](Vcl::Testing::FormDriver& in) {
        in.Click("frmRvHyperlink.edtText");
        in.TypeText("Docs");
        in.Click("frmRvHyperlink.edtTarget");
        in.TypeText("http://d/");
        in.Click("frmRvHyperlink.btnOk");
    });
    ed_->SetSelectionBounds(0, 2, 0, 2);
    action_->Execute();
    const int link = FindText("Docs");
    ASSERT_GE(link, 0);
    EXPECT_EQ(Tag(link), "http://d/");

    const int items = ed_->ItemCount();
    d.AnswerNextModal("frmRvHyperlink", [](Vcl::Testing::FormDriver& in) {
        in.Click("frmRvHyperlink.edtTarget");
        in.TypeText("http://e/");
        in.Click("frmRvHyperlink.btnCancel");
    });
    // The caret is put before "ab", outside the link. Cancel must discard the typed target,
    // leaving the item count and the existing link alone.
    ed_->SetSelectionBounds(0, 1, 0, 1);
    action_->Execute();
    EXPECT_EQ(ed_->ItemCount(), items);
    EXPECT_EQ(Tag(FindText("Docs")), "http://d/");
}

TEST_F(ActionTest, EnabledStyleAndEncoding)
{
    action_->Update();
    EXPECT_TRUE(action_->Enabled());
    ed_->SetReadOnly(true);
    action_->Update();
    EXPECT_FALSE(action_->Enabled());

    const int count = sheet_->TextStyles()->Count();
    // The first call adds a link style and the second finds it again, so the count grows by one,
    // not two. This works although the editor is read-only here.
    const int first = action_->GetHyperlinkStyleNo(ed_, 0);
    EXPECT_EQ(action_->GetHyperlinkStyleNo(ed_, 0), first);
    EXPECT_EQ(sheet_->TextStyles()->Count(), count + 1);
    EXPECT_EQ(sheet_->TextStyles()->Items(first)->Color(), Vcl::clBlue);
    EXPECT_TRUE(sheet_->TextStyles()->Items(first)->Style().Contains(Vcl::fsUnderline));

    struct Case
    {
        std::u16string in;
        const char* out;
    };
    // The cases cover blanks trimmed at both ends, two- and three-byte UTF-8 forms, and ASCII left
    // as it is. U+1F600 is a surrogate pair in UTF-16 and has to be joined before encoding to give
    // the four bytes F0 9F 98 80.
    const Case cases[] = {{u"  http://a/\u00FC ", "http://a/%C3%BC"},
                          {u"http://a/\u20AC", "http://a/%E2%82%AC"},
                          {u"x\u4E2D", "x%E4%B8%AD"},
                          {u"\U0001F600", "%F0%9F%98%80"}};
    for (const Case& c : cases)
        EXPECT_EQ(Str(TrvActionInsertHyperlink::EncodeTarget(WideString(c.in.data(), int(c.in.size())))),
                  c.out);

    action_->SetControl(nullptr);
    Vcl::Create<TTestEditor>(form_.get()); // not focused: no editor
    auto owner = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    auto* gone = Vcl::Create<TTestEditor>(owner.get());
    action_->SetControl(gone);
    // Destroying the owner destroys the editor with it. The action must then drop its pointer, or
    // Control would return a dangling one.
    owner.reset();
    EXPECT_EQ(action_->Control(), nullptr);
}

} // namespace
} // namespace RichViewTest
