// RTF into and out of documents: a round trip of styles, tags, lists and a break
// (read back independently by Debian's unrtf), hyperlink reading with and without a
// handler, what is not RTF, and hostile text.
#include "richview_fixture.h"

#include "platform/vcl/vcl_streams.h"
#include "platform/vcl/vcl_sysutils.h"

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace RichViewTest {
namespace {

// Writes documents as RTF and reads RTF into a second view, both through memory streams. That view
// has a style sheet of its own, so a read has to map or add styles instead of finding the source's
// numbers. The round trip compares both views item by item and also passes the text through the
// external program unrtf. The other tests load fixed RTF texts and check the items, the styles
// added to the sheet and the result of refused loads.
std::string Saved(TCustomRichView* rv, bool selectionOnly = false)
{
    Vcl::TMemoryStream s;
    EXPECT_TRUE(rv->SaveRTFToStream(&s, selectionOnly));
    return std::string(static_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

bool Load(TCustomRichView* rv, const std::string& rtf)
{
    Vcl::TMemoryStream s;
    s.WriteBuffer(rtf.data(), std::int32_t(rtf.size()));
    // Writing leaves the position at the end; without the rewind the reader would find nothing.
    s.SetPosition(0);
    return rv->LoadRTFFromStream(&s);
}

std::string Tag(TCustomRichView* rv, int item)
{
    const TRVTag tag = rv->GetItemTag(item);
    // Reads the tag as a C string, which needs rvoTagsArePChars on the view; an item without a tag
    // gives an empty text.
    return tag ? reinterpret_cast<const char*>(tag) : "";
}

// unrtf's plain text of an RTF text.
std::string UnrtfText(const std::string& rtf)
{
    // A writable array, because mkstemp puts the real name in place of the X characters and the
    // command below uses it.
    char path[] = "/tmp/richview_unrtf_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ssize_t(rtf.size()), write(fd, rtf.data(), rtf.size()));
    close(fd);
    std::string out;
    // popen starts a shell, so a missing unrtf does not make it fail: the output just stays empty,
    // and the caller's searches in the text then fail.
    if (FILE* p = popen((std::string("unrtf --nopict --text ") + path + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    unlink(path);
    return out;
}

// Every item's style is in the sheet.
void ExpectWellFormed(TCustomRichView* rv)
{
    for (int i = 0; i < rv->ItemCount(); ++i) {
        // Breaks and list markers have special numbers here, but their paragraph number is an
        // index into the sheet like that of other items.
        const int style = rv->GetItemStyle(i);
        EXPECT_TRUE(style == rvsBreak || style == rvsListMarker ||
                    style < rv->Style()->TextStyles()->Count());
        EXPECT_LT(rv->GetItemPara(i), rv->Style()->ParaStyles()->Count());
    }
}

class RtfTest : public RichViewFixture
{
protected:
    RtfTest()
    {
        target_->SetStyle(targetSheet_);
        // Adds to the default options instead of replacing them; Tag depends on this one.
        target_->SetOptions(target_->Options() + TRVOptions{rvoTagsArePChars});
        // Styles that the target sheet lacks are added to it, so that the round trip can keep each
        // look.
        target_->RTFReadProperties().TextStyleMode = rvrsAddIfNeeded;
        target_->RTFReadProperties().ParaStyleMode = rvrsAddIfNeeded;
    }
    TRVStyle* targetSheet_ = Vcl::Create<TRVStyle>(form_.get());
    TCustomRichView* target_ = Vcl::Create<TCustomRichView>(form_.get());
};

TEST_F(RtfTest, RoundTripKeepsStylesTagsListsAndBreaks)
{
    // The sheet as the system makes it: Unicode styles, links as their jump variants.
    TFontInfos* styles = sheet_->TextStyles();
    styles->Items(1)->SetJump(false);
    styles->Items(1)->SetColor(Vcl::clRed);
    styles->Items(1)->SetBackColor(0x00E0E0E0);
    styles->Items(1)->SetStyle(TFontStyles{Vcl::fsBold});
    // Makes style 2 as the jump variant of 0 and style 3 as that of 1. Assign goes first, since it
    // would overwrite the jump settings.
    for (int base : {0, 1}) {
        TFontInfo* jump = styles->Add();
        jump->Assign(styles->Items(base));
        jump->SetJump(true);
        jump->SetJumpCursor(crJump);
    }
    for (int i = 0; i < styles->Count(); ++i)
        styles->Items(i)->SetUnicode(true);
    // The two list paragraphs are therefore numbered 3 and 4.
    sheet_->ListStyles()->Items(0)->Levels()->Items(0)->SetStartFrom(3);
    rv_->AddNLW(u"plain", 0, 0);
    rv_->AddNLW(u" bold red", 1, -1);
    // "Si" and "te" differ in look but share a target, so they must end up in one field.
    rv_->AddNLWTag(u"Si", 2, -1, reinterpret_cast<TRVTag>(Vcl::StrNew("http://a.example/x")));
    rv_->AddNLWTag(u"te", 3, -1, reinterpret_cast<TRVTag>(Vcl::StrNew("http://a.example/x")));
    rv_->SetListMarkerInfo(-1, 0, 0, 1, 0, false);
    rv_->AddNLW(u"one", 0, -1);
    rv_->SetListMarkerInfo(-1, 0, 0, 1, 0, false);
    rv_->AddNLW(u"two", 0, -1);
    // Closes the document as item 8, after "plain", " bold red", "Si", "te", marker, "one", marker
    // and "two".
    rv_->AddBreakEx(1, rvbsLine, 0xC0C0C0);

    const std::string rtf = Saved(rv_);
    const std::size_t field = rtf.find("HYPERLINK \"http://a.example/x\"");
    EXPECT_NE(field, std::string::npos) << rtf;
    // Looks for a second field after the first; each item writing its own would be found here.
    EXPECT_EQ(rtf.find("HYPERLINK", field + 1), std::string::npos) << "one field for both items";
    EXPECT_NE(rtf.find("{\\pntext 4.\\tab}"), std::string::npos) << "the marker as written";

    target_->RTFReadProperties().UnicodeMode = rvruOnlyUnicode;
    ASSERT_TRUE(Load(target_, rtf));
    // Fatal on a mismatch, because the loop uses the same item numbers for both views.
    ASSERT_EQ(target_->ItemCount(), rv_->ItemCount()) << rtf;
    for (int i = 0; i < rv_->ItemCount(); ++i) {
        SCOPED_TRACE(i);
        const int style = target_->GetItemStyle(i);
        // Markers and breaks have no text style to look up, so only their kind is compared.
        if (rv_->GetItemStyle(i) < 0) {
            EXPECT_EQ(style, rv_->GetItemStyle(i));
            continue;
        }
        EXPECT_EQ(Str(target_->GetItemTextW(i)), Str(rv_->GetItemTextW(i)));
        // The two sheets number their styles independently. The style read is therefore looked up
        // in the source sheet, where it must lead back to the source item's number; this works
        // because the four source styles all differ.
        EXPECT_EQ(styles->FindSuchStyle(0, targetSheet_->TextStyles()->Items(style), RVAllFontInfoProperties),
                  rv_->GetItemStyle(i));
        EXPECT_EQ(target_->IsParaStart(i), rv_->IsParaStart(i));
    }
    EXPECT_EQ(Tag(target_, 2), "http://a.example/x");
    EXPECT_EQ(Tag(target_, 3), "http://a.example/x");
    EXPECT_NE(target_->GetItemTag(2), target_->GetItemTag(3)); // copies of their own
    EXPECT_EQ(Str(target_->GetListMarkerText(4)), "3.");
    EXPECT_EQ(Str(target_->GetListMarkerText(6)), "4.");
    int width = 0;
    TRVBreakStyle breakStyle;
    TColor colour = 0;
    ASSERT_TRUE(target_->GetBreakInfo(8, width, breakStyle, colour));
    EXPECT_EQ(width, 1);
    EXPECT_EQ(colour, TColor(0xC0C0C0));

    const std::string text = UnrtfText(rtf);
    // "Site" is found only if the two link items come out with nothing between them.
    for (const char* piece : {"plain", "bold red", "Site", "one", "two"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << " in " << text;
}

TEST_F(RtfTest, HyperlinksReadWithAndWithoutAHandler)
{
    // In this raw string the doubled backslash is RTF's escape for one backslash, so the field
    // instruction holds \o "tip".
    const std::string rtf = R"({\rtf1 a{\field{\*\fldinst HYPERLINK "http://a/" \\o "tip"}{\fldrslt l}}})";
    ASSERT_TRUE(Load(target_, rtf));
    ASSERT_EQ(target_->ItemCount(), 2);
    EXPECT_EQ(Tag(target_, 1), "http://a/");
    // The test sets up no jump style in this sheet, so without a handler the reader has to provide
    // one.
    const TFontInfo* jump = targetSheet_->TextStyles()->Items(target_->GetItemStyle(1));
    EXPECT_TRUE(jump->Jump());
    EXPECT_EQ(jump->JumpCursor(), crJump);
    EXPECT_FALSE(jump->Standard());

    struct Handler : Vcl::TObject
    {
        std::string extras;
        void Read(Vcl::TObject*, const AnsiString&, const AnsiString& e, TRVLoadFormat format, int& styleNo,
                  TRVTag& tag, AnsiString& name)
        {
            extras = Str(e);
            EXPECT_EQ(format, rvlfRTF);
            // Style 0 replaces the link style, yet the tag and name must still reach the item.
            styleNo = 0;
            tag = reinterpret_cast<TRVTag>(Vcl::StrNew("mine")); // the kit frees the copy it made
            name = "n";
        }
    } handler;
    target_->OnReadHyperlink = TRVReadHyperlinkEvent(&handler, &Handler::Read);
    // Emptied so that the link is item 1 again in the second load.
    target_->Clear();
    ASSERT_TRUE(Load(target_, rtf));
    EXPECT_EQ(handler.extras, "\\o \"tip\"");
    EXPECT_EQ(target_->GetItemStyle(1), 0);
    EXPECT_EQ(Tag(target_, 1), "mine");
    EXPECT_EQ(Str(target_->GetItemName(1)), "n");
}

TEST_F(RtfTest, BottomBorderIsABreakAndLinesAndTabsStayInTheParagraph)
{
    ASSERT_TRUE(Load(target_, R"({\rtf1{\colortbl ;\red0\green0\blue255;}a\line b\tab c\par)"
                              R"(\pard\brdrb\brdrs\brdrw45\brdrcf1\par\pard d})"));
    // "a", "b" with the tab and "c", the break, and "d". The empty paragraph with a bottom border
    // turns into the break item, while \line only starts a new item on a new line.
    ASSERT_EQ(target_->ItemCount(), 4);
    EXPECT_EQ(Str(target_->GetItemTextW(0)), u"a");
    EXPECT_EQ(Str(target_->GetItemTextW(1)), u"b\tc");
    EXPECT_TRUE(target_->IsFromNewLine(1));
    EXPECT_FALSE(target_->IsParaStart(1));
    int width = 0;
    TRVBreakStyle style;
    TColor colour = 0;
    ASSERT_TRUE(target_->GetBreakInfo(2, width, style, colour));
    // Border widths are in twips, 15 to a pixel at 96 dpi, so 45 gives 3.
    EXPECT_EQ(width, 3);
    // Colour 1 is the blue entry after the empty first one; TColor keeps blue in the high byte,
    // hence 0xFF0000.
    EXPECT_EQ(colour, TColor(0xFF0000));
    EXPECT_TRUE(target_->IsParaStart(3));
}

TEST_F(RtfTest, StyleModesMapRunsOntoTheSheet)
{
    TFontInfo* bold = targetSheet_->TextStyles()->Add(); // 1
    bold->SetStyle(TFontStyles{Vcl::fsBold});
    const std::string rtf = R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs20\b x\b0 y})";
    struct Case
    {
        TRVReaderStyleMode mode;
        std::vector<int> styles;
        int added;
    };
    // The first mode puts both runs on style 0, the second finds the bold style 1 for "x", and the
    // third adds a style for each run.
    const Case cases[] = {
        {rvrsUseSpecified, {0, 0}, 0},
        {rvrsUseClosest, {1, 0}, 0},
        {rvrsAddIfNeeded, {2, 3}, 2}, // the charset read differs from the sheet's default one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // Brings the sheet back to its two styles. The view is emptied before a style is deleted
        // so that no item still refers to it, and deleting from the end keeps numbers 0 and 1.
        while (targetSheet_->TextStyles()->Count() > 2) {
            target_->Clear();
            targetSheet_->TextStyles()->Delete(targetSheet_->TextStyles()->Count() - 1);
        }
        // Also needed when the loop above had nothing to delete, as after the first two cases.
        target_->Clear();
        target_->RTFReadProperties().TextStyleMode = c.mode;
        ASSERT_TRUE(Load(target_, rtf));
        ASSERT_EQ(target_->ItemCount(), 2);
        EXPECT_EQ(std::vector<int>({target_->GetItemStyle(0), target_->GetItemStyle(1)}), c.styles);
        EXPECT_EQ(targetSheet_->TextStyles()->Count(), 2 + c.added);
    }
}

TEST_F(RtfTest, NotRtfAndHostileText)
{
    rv_->AddNL("kept", 0, 0);
    EXPECT_FALSE(Load(rv_, "plain words"));
    // Text that is not RTF is refused before the document changes.
    EXPECT_EQ(rv_->ItemCount(), 1);

    std::string deep = "{\\rtf1 a";
    for (int i = 0; i < 10000; ++i)
        deep += '{';
    // The nesting is refused, but unlike the HTML importer this reader has already added the text
    // before it.
    EXPECT_FALSE(Load(target_, deep));
    EXPECT_EQ(Str(target_->GetItemTextW(0)), u"a"); // what came before stays
    const std::string hostile[] = {
        std::string("{\\rtf1 \\bin2147483648 ab}"),
        std::string("{\\rtf1 \\u-70000?x\\fs1000000000000 y\\up2147483647 z}"),
    };
    for (const std::string& rtf : hostile) {
        target_->Clear();
        EXPECT_TRUE(Load(target_, rtf)) << rtf;
        ExpectWellFormed(target_);
    }
}

} // namespace
} // namespace RichViewTest
