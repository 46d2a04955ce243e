// Plain text out of and into documents.
#include "richview_fixture.h"

#include "platform/vcl/vcl_streams.h"

namespace RichViewTest {
namespace {

using TextTest = RichViewFixture;

// Checks what plain text leaves a document and how it comes back in. The tests fill the fixture's
// view, save or load through a memory stream and compare exact results; SavedW serves the wide
// saves by joining each pair of bytes, low byte first, into one UTF-16 unit.
std::u16string SavedW(TCustomRichView* rv, bool textOnly)
{
    Vcl::TMemoryStream s;
    EXPECT_TRUE(rv->SaveTextToStreamW("", &s, 100, false, textOnly));
    const auto* bytes = static_cast<const unsigned char*>(s.Memory());
    std::u16string text;
    for (std::int64_t i = 0; i + 1 < s.Size(); i += 2)
        text += char16_t(bytes[i] | bytes[i + 1] << 8);
    return text;
}

TEST_F(TextTest, ParagraphsMarkersAndBreaks)
{
    // Both markers belong to one count, so a start of 3 shows as 3. and 4. in the saved text.
    sheet_->ListStyles()->Items(0)->Levels()->Items(0)->SetStartFrom(3);
    rv_->AddNL("a", 0, 0);
    rv_->SetListMarkerInfo(-1, 0, 0, 1, 0, false);
    rv_->AddNL("one", 0, -1);
    rv_->SetListMarkerInfo(-1, 0, 0, 1, 0, false);
    rv_->AddNLW(u"tw\u00f6", 0, -1);
    EXPECT_EQ(SavedW(rv_, true), u"a\r\n3.\tone\r\n4.\ttw\u00f6");
    rv_->AddBreak();
    rv_->AddNL("z", 0, 0);
    // The break is written as dashes, as many as the width of 100 that SavedW passes, and left out
    // when only text is asked for.
    EXPECT_EQ(SavedW(rv_, false), u"a\r\n3.\tone\r\n4.\ttw\u00f6\r\n" + std::u16string(100, u'-') + u"\r\nz");
    EXPECT_EQ(SavedW(rv_, true), u"a\r\n3.\tone\r\n4.\ttw\u00f6\r\nz");
    Vcl::TMemoryStream narrow;
    rv_->SaveTextToStream("", &narrow, 100, false, true);
    EXPECT_EQ(std::string(static_cast<const char*>(narrow.Memory()), std::size_t(narrow.Size())),
              "a\r\n3.\tone\r\n4.\ttw\xf6\r\nz");
}

TEST_F(TextTest, LoadingSplitsAtEveryLineEnd)
{
    const std::u16string text = u"a\r\nb\rc\nd";
    for (bool single : {false, true}) {
        rv_->Clear();
        Vcl::TMemoryStream s;
        for (char16_t c : text) {
            const char bytes[2] = {char(c & 0xFF), char(c >> 8)};
            s.WriteBuffer(bytes, 2);
        }
        s.SetPosition(0);
        ASSERT_TRUE(rv_->LoadTextFromStreamW(&s, 1, 0, single));
        ASSERT_EQ(rv_->ItemCount(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rv_->GetItemStyle(i), 1);
            EXPECT_TRUE(rv_->IsFromNewLine(i));
            // Loaded as a single paragraph, the four pieces still begin new lines, but only the
            // first starts a paragraph.
            EXPECT_EQ(rv_->IsParaStart(i), i == 0 || !single);
        }
        EXPECT_EQ(Str(rv_->GetItemText(3)), "d");
    }
}

} // namespace
} // namespace RichViewTest
