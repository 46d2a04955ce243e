// The editor's clipboard on the memory backend: RTF beside the two text formats.
#include "editor_fixture.h"
#include "richview_fixture.h"

#include "platform/globalmem.h"

#include <cstring>

namespace {

using namespace RichViewTest;
using RichViewTest::Str;

// Leaves the clipboard with one format, so a paste has no other to choose. The copy includes the
// terminating null that text formats need. After SetClipboardData the block belongs to the
// clipboard and must not be freed here.
void PutOnly(UINT format, const std::string& bytes)
{
    ASSERT_TRUE(platform::OpenClipboard(nullptr));
    platform::EmptyClipboard();
    const auto block = platform::GlobalAlloc(platform::GMEM_MOVEABLE, bytes.size() + 1);
    std::memcpy(platform::GlobalLock(block), bytes.c_str(), bytes.size() + 1);
    platform::GlobalUnlock(block);
    platform::SetClipboardData(format, block);
    platform::CloseClipboard();
}

TEST_F(EditorTest, CopyPutsRtfAndBothTextsAndPastePrefersRtf)
{
    sheet_->TextStyles()->Items(1)->SetJump(false); // plain bold: all RTF can say
    sheet_->TextStyles()->Items(1)->SetBackColor(Vcl::clNone);
    sheet_->TextStyles()->Items(1)->SetHoverBackColor(Vcl::clNone);
    sheet_->TextStyles()->Items(1)->SetStyle(Vcl::TFontStyles{Vcl::fsBold});
    // Lets the RTF reader add a text style when the sheet has no matching one.
    ed_->RTFReadProperties().TextStyleMode = rvrsAddIfNeeded;
    ed_->AddNL("ab", 1, 0);
    ed_->Format();
    ed_->SelectAll();
    ed_->Copy();
    ASSERT_TRUE(platform::OpenClipboard(nullptr));
    std::vector<UINT> formats;
    // Enumeration starts at 0, returns the formats in the order they were placed, and ends with 0.
    // That order matters, since programs that paste usually take the first format they know.
    for (UINT f = platform::EnumClipboardFormats(0); f; f = platform::EnumClipboardFormats(f))
        formats.push_back(f);
    platform::CloseClipboard();
    ASSERT_EQ(formats.size(), 3u);
    // Registered formats get ids from C000 up, and the number can differ between sessions, so the
    // name is compared as well.
    EXPECT_GE(formats[0], 0xC000u);
    char16_t name[64] = {};
    ASSERT_GT(platform::GetClipboardFormatNameW(formats[0], name, 64), 0);
    EXPECT_EQ(std::u16string(name), u"Rich Text Format");
    EXPECT_EQ(formats[1], platform::CF_UNICODETEXT);
    EXPECT_EQ(formats[2], platform::CF_TEXT);
    EXPECT_TRUE(ed_->CanPasteRTF());
    EXPECT_FALSE(ed_->CanPasteRVF());

    // The RTF is pasted: the bold style survives.
    ed_->SetSelectionBounds(0, 3, 0, 3);
    ed_->Paste();
    // The pasted text has the same style as its neighbour, so both merge into one item.
    ASSERT_EQ(ed_->ItemCount(), 1);
    EXPECT_EQ(Str(ed_->GetItemText(0)), "abab");
    EXPECT_TRUE(sheet_->TextStyles()->Items(ed_->GetItemStyle(0))->Style().Contains(Vcl::fsBold));

    // Emptying the list first lets the size check count the cut alone.
    ed_->ClearUndo();
    ed_->SelectAll();
    ed_->CutDef();
    EXPECT_EQ(ed_->UndoList().size(), 1u);
    EXPECT_EQ(Str(ed_->UndoName()), "Cut");
    ed_->ClearUndo();
    // With RTF gone from the clipboard, Paste has to fall back to the ANSI text.
    PutOnly(platform::CF_TEXT, "\xe4");
    ed_->Paste();
    EXPECT_EQ(Str(ed_->GetItemTextW(0).Length() ? AnsiString(ed_->GetItemTextW(0)) : AnsiString()), "\xe4");

    // A refused RTF text inserts nothing and records no step.
    ed_->ClearUndo();
    // The 300 nested groups are never closed, which the reader refuses. The id in formats[0] is
    // the RTF format found above.
    PutOnly(formats[0], "{\\rtf1 x" + std::string(300, '{'));
    ed_->Paste();
    EXPECT_EQ(Str(ed_->GetItemText(0)), "\xe4");
    EXPECT_TRUE(ed_->UndoList().empty());
}

} // namespace
