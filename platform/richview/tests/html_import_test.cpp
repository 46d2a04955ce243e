// HTML pages into the kit: paragraphs, the runs' styles, lists, links, refused nesting
// that leaves the target as it was, and a parser that opens nothing.
#include "richview_fixture.h"

#include "platform/richview/rvhtmlimporter.h"

#include <sys/stat.h>

namespace RichViewTest {
namespace {

// Loads short HTML texts into the fixture's view through one importer, then checks the resulting
// items: text, style, tag, list and paragraph starts. Tests find an item by its text or number and
// follow its style number into the sheet. The importer needs a view before it can load, so the
// constructor binds it to the fixture's. The later tests check what must still hold when the
// nesting is refused, the markup is broken or the view is gone.
class HtmlImportTest : public RichViewFixture
{
protected:
    HtmlImportTest()
    {
        importer_->SetRichView(rv_);
        importer_->DefaultFontName = "Tahoma";
        importer_->DefaultCodeFontName = "Tahoma";
    }

    // Fits text items only: breaks and list markers carry special negative numbers, not an index
    // into the text styles.
    const TFontInfo* StyleOf(int item) { return sheet_->TextStyles()->Items(rv_->GetItemStyle(item)); }

    // The item holding `text`, -1 when none does.
    int Find(const std::u16string& text)
    {
        // Compares the whole text and takes the first match, so "x" would not find the run "x ".
        for (int i = 0; i < rv_->ItemCount(); ++i)
            if (Str(rv_->GetItemTextW(i)) == text)
                return i;
        return -1;
    }

    int Paragraphs()
    {
        int n = 0;
        for (int i = 0; i < rv_->ItemCount(); ++i)
            n += rv_->IsParaStart(i);
        return n;
    }

    TRvHtmlImporter* importer_ = Vcl::Create<TRvHtmlImporter>(form_.get());
};

TEST_F(HtmlImportTest, SmallPageGivesParagraphsStylesListAndLink)
{
    importer_->LoadHtml("<p>x <b>y</b></p><ul><li>z</li></ul><p><a href=\"http://h/\">l</a></p>", 65001);
    EXPECT_EQ(Paragraphs(), 3);
    const int y = Find(u"y");
    ASSERT_GE(y, 0);
    EXPECT_TRUE(StyleOf(y)->Style().Contains(Vcl::fsBold));
    EXPECT_EQ(Str(StyleOf(y)->FontName()), "Tahoma");
    EXPECT_EQ(StyleOf(y)->Size(), 10);
    EXPECT_EQ(Str(rv_->GetItemTextW(Find(u"x "))), u"x ");
    const int z = Find(u"z");
    ASSERT_GE(z, 1);
    int listNo, level, start;
    bool useStart;
    // Asked through the text item, not the marker before it; a non-negative result means listNo
    // can be used below.
    EXPECT_GE(rv_->GetListMarkerInfo(z, listNo, level, start, useStart), 0);
    // The fixture's own list is decimal, so a bullet cannot come from that list left unchanged.
    EXPECT_EQ(sheet_->ListStyles()->Items(listNo)->Levels()->Items(0)->ListType(), rvlstBullet);
    const int l = Find(u"l");
    ASSERT_GE(l, 0);
    EXPECT_TRUE(StyleOf(l)->Jump());
    // The fixture turns on rvoTagsArePChars, so a tag is a pointer to a C string.
    EXPECT_STREQ(reinterpret_cast<const char*>(rv_->GetItemTag(l)), "http://h/");
    for (int i = 0; i < rv_->ItemCount(); ++i) {
        EXPECT_LT(rv_->GetItemStyle(i), sheet_->TextStyles()->Count());
    }
}

TEST_F(HtmlImportTest, ElementsMakeTheirLook)
{
    struct Case
    {
        const char* html;
        std::u16string text;
        int size;
        bool bold;
    };
    // "+1" counts from HTML's base step 3 and gives step 4, here 14; 16px is 16 * 72 / 96 = 12
    // points. In the last case the newline and two spaces collapse to one space, while both
    // no-break spaces stay.
    const Case cases[] = {
        {"<h1>t</h1>", u"t", 24, true},
        {"<h6>t</h6>", u"t", 8, true},
        {"<font size=\"5\">t</font>", u"t", 18, false},
        {"<font size=\"+1\">t</font>", u"t", 14, false},
        {"<span style=\"font-size: 16px; font-weight: bold\">t</span>", u"t", 12, true},
        {"<p>a&#160;&#160;b\n  c</p>", u"a\u00A0\u00A0b c", 10, false},
    };
    for (const Case& c : cases) {
        // Five cases share the text "t" and Find takes the first match, so no item of an earlier
        // case may remain.
        rv_->Clear();
        importer_->LoadHtml(c.html, 65001);
        SCOPED_TRACE(c.html);
        const int i = Find(c.text);
        ASSERT_GE(i, 0);
        EXPECT_EQ(StyleOf(i)->Size(), c.size);
        EXPECT_EQ(StyleOf(i)->Style().Contains(Vcl::fsBold), c.bold);
    }
}

TEST_F(HtmlImportTest, TooDeepNestingLeavesTheTargetAsItWas)
{
    rv_->AddNL("one", 0, 0);
    rv_->AddNL("two", 0, 0);
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<div>";
    deep += "x";
    EXPECT_EQ(Raised([&] { importer_->LoadHtml(deep.c_str(), 65001); }), "HTML nested too deeply");
    ASSERT_EQ(rv_->ItemCount(), 2);
    EXPECT_EQ(Str(rv_->GetItemText(0)), "one");
    EXPECT_EQ(Str(rv_->GetItemText(1)), "two");
}

TEST_F(HtmlImportTest, ImagesGiveAltTextAndOpenNothing)
{
    importer_->LoadHtml("<p>a<img src=\"file:///nonexistent/kelmar-probe\" alt=\"pic\">"
                        "<!-- c --><script>s()</script>b</p>",
                        65001);
    // The alternative text has the look of its surroundings and joins them in one item; the
    // comment and the script add nothing.
    ASSERT_EQ(rv_->ItemCount(), 1);
    EXPECT_EQ(Str(rv_->GetItemTextW(0)), u"apicb");
}

TEST_F(HtmlImportTest, HyperlinkEventSeesHtmlAndItsAnswersAreUsed)
{
    struct Handler : Vcl::TObject
    {
        // Starts as the other format, so the check for rvlfHTML passes only if the handler ran.
        TRVLoadFormat seen = rvlfRTF;
        void Read(Vcl::TObject*, const AnsiString& target, const AnsiString&, TRVLoadFormat format,
                  int& styleNo, TRVTag& tag, AnsiString& name)
        {
            seen = format;
            EXPECT_EQ(Str(target), "http://q/");
            tag = reinterpret_cast<TRVTag>(Vcl::StrNew("mine")); // the kit frees the copy it made
            styleNo = 0;
            name = "n";
        }
    } handler;
    rv_->OnReadHyperlink = TRVReadHyperlinkEvent(&handler, &Handler::Read);
    importer_->LoadHtml("<a href=\"http://q/\">a<b>b</b></a>", 1252);
    EXPECT_EQ(handler.seen, rvlfHTML);
    // The bold part makes a second item of the same link, and both must get the handler's tag and
    // name.
    ASSERT_EQ(rv_->ItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(reinterpret_cast<const char*>(rv_->GetItemTag(i)), "mine");
        EXPECT_EQ(Str(rv_->GetItemName(i)), "n");
    }
    EXPECT_EQ(rv_->GetItemStyle(0), 0);
}

TEST_F(HtmlImportTest, HostileInputLoadsWellFormed)
{
    std::string attrs = "<p";
    for (int i = 0; i < 100000; ++i)
        attrs += " a" + std::to_string(i) + "=x";
    // References without a semicolon, past the last Unicode code point 1114111, without digits and
    // with an unknown name.
    attrs += ">t &amp &#99999999; &#x; &unknown";
    importer_->LoadHtml(attrs.c_str(), 65001);
    // The length is explicit because the UTF-16 text holds zero bytes, which would end a C string
    // after "<".
    importer_->LoadHtml(AnsiString("\xFF\xFE<\0b\0>\0", 8), 1200);
    for (int i = 0; i < rv_->ItemCount(); ++i) {
        const int s = rv_->GetItemStyle(i);
        EXPECT_TRUE(s == rvsBreak || s == rvsListMarker || (s >= 0 && s < sheet_->TextStyles()->Count()));
    }
    EXPECT_TRUE(rv_->ItemCount() == 0 || rv_->IsParaStart(0));
}

TEST_F(HtmlImportTest, TargetRemovalClearsTheReference)
{
    auto owner = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    TCustomRichView* other = Vcl::Create<TCustomRichView>(owner.get());
    importer_->SetRichView(other);
    // Destroys the view along with its owner; the importer must drop its pointer by then, or the
    // next load would use a dead object.
    owner.reset();
    EXPECT_EQ(importer_->RichView(), nullptr);
    EXPECT_EQ(Raised([&] { importer_->LoadHtml("<p>x</p>"); }), "No document to import HTML into");
}

} // namespace
} // namespace RichViewTest
