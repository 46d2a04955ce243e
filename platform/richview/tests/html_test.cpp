// The HTML markup the system's conversions replace by plain tables, pinned byte for
// byte, and the CSS of the sheet.
#include "richview_fixture.h"
#include "rv_items.h"

#include "platform/vcl/vcl_streams.h"
#include "platform/vcl/vcl_sysutils.h"

namespace RichViewTest {
namespace {

using HtmlTest = RichViewFixture;

// Builds small documents item by item, saves them to memory and compares the text, mostly as one
// whole string, so that even a changed space or line end fails. In the calls that add items,
// paragraph 0 starts a new paragraph and -1 continues the current one, which decides where a <div>
// ends. Links are runs whose style has the jump flag and whose tag holds the target. The last test
// saves the sheet's CSS directly, without a document.
std::string Html(TCustomRichView* rv, TRVSaveOptions options)
{
    Vcl::TMemoryStream s;
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(rv->SaveHTMLToStream(&s, "", "", "", options));
    return std::string(static_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

// The body without the page around it, with closed tags such as <br /> and with characters as raw
// UTF-8 bytes.
const TRVSaveOptions kBody = {rvsoMiddleOnly, rvsoXHTML, rvsoUTF8};

TEST_F(HtmlTest, BodyMarkupIsPinned)
{
    TFontInfos* styles = sheet_->TextStyles();
    // Assign comes before SetJump because it copies the jump flag too and would switch it off
    // again.
    styles->Items(1)->Assign(styles->Items(0)); // 1: the link, style 0's look
    styles->Items(1)->SetJump(true);
    styles->Add()->SetStyle(TFontStyles{Vcl::fsBold});                     // 2
    styles->Add()->SetStyle(TFontStyles{Vcl::fsItalic, Vcl::fsUnderline}); // 3
    rv_->AddNL("a", 0, 0);
    rv_->AddNL("b", 2, -1);
    rv_->AddNL("c", 3, -1);
    rv_->AddNLTag("d", 1, -1, reinterpret_cast<TRVTag>(Vcl::StrNew("http://x/")));
    // Each marker opens a list item; two neighbouring paragraphs of the same list share one <ol>.
    rv_->SetListMarkerInfo(-1, 0, 0, 1, 0, false);
    rv_->AddNL("one", 0, -1);
    rv_->SetListMarkerInfo(-1, 0, 0, 1, 0, false);
    rv_->AddNL("two", 0, -1);
    EXPECT_EQ(Html(rv_, kBody), "<div>a<b>b</b><i><u>c</u></i><a href=\"http://x/\">d</a></div>\r\n"
                                "<ol>\r\n<li>one</li><li>two</li>\r\n</ol>\r\n");
}

// Runs of one link in other looks stay one link; another target, a new paragraph or
// a plain run between them ends it.
TEST_F(HtmlTest, ConsecutiveRunsOfOneLinkShareOneAnchor)
{
    TFontInfos* styles = sheet_->TextStyles();
    styles->Items(1)->Assign(styles->Items(0));
    styles->Items(1)->SetJump(true);
    styles->Add()->Assign(styles->Items(1)); // 2: a bold link
    styles->Items(2)->SetStyle(TFontStyles{Vcl::fsBold});
    // Each call allocates its own string, so equal targets have different addresses and runs can
    // be joined only by comparing the text.
    const auto tag = [](const char* target) { return reinterpret_cast<TRVTag>(Vcl::StrNew(target)); };
    rv_->AddNLTag("li", 1, 0, tag("http://a/"));
    rv_->AddNLTag("nk", 2, -1, tag("http://a/"));
    rv_->AddNLTag("on", 1, -1, tag("http://a/"));
    // Puts "on" on a new line of the same paragraph; the <br /> then falls inside the anchor and
    // does not end the link.
    rv_->_Data().Items.back().LineBreak = true;
    rv_->AddNLTag("x", 1, -1, tag("http://b/"));
    rv_->AddNL(" ", 0, -1);
    rv_->AddNLTag("y", 1, -1, tag("http://b/"));
    rv_->AddNLTag("z", 1, 0, tag("http://b/"));
    struct Handler : Vcl::TObject
    {
        std::vector<int> items;
        void Write(Vcl::TObject*, int, TRVDocumentData*, int itemNo, TRVSaveFormat, AnsiString&, AnsiString&)
        {
            items.push_back(itemNo);
        }
    } handler;
    rv_->OnWriteHyperlink = TRVWriteHyperlinkEvent(&handler, &Handler::Write);
    EXPECT_EQ(Html(rv_, kBody), "<div><a href=\"http://a/\">li<b>nk</b><br />\r\non</a>"
                                "<a href=\"http://b/\">x</a> <a href=\"http://b/\">y</a></div>\r\n"
                                "<div><a href=\"http://b/\">z</a></div>\r\n");
    // Items 1 and 2 continue the link of item 0, and item 4 is the plain space, so neither calls
    // the handler.
    EXPECT_EQ(handler.items, (std::vector<int>{0, 3, 5, 6})); // once per link, at its first run
}

TEST_F(HtmlTest, CharactersBreaksAndThePage)
{
    struct Case
    {
        std::u16string text;
        TRVSaveOptions options;
        std::string html;
    };
    const Case cases[] = {
        {u"a  b", kBody, "<div>a &#160;b</div>\r\n"},
        {u" <&>\"", kBody, "<div>&#160;&lt;&amp;&gt;&quot;</div>\r\n"},
        {u"\u00fc", kBody, "<div>\xc3\xbc</div>\r\n"},
        {u"\u00fc", {rvsoMiddleOnly}, "<div>&#252;</div>\r\n"},
        {u"", kBody, "<div>&#160;</div>\r\n"},
    };
    for (const Case& c : cases) {
        rv_->Clear();
        rv_->AddNLW(WideString(c.text.data(), int(c.text.size())), 0, 0);
        EXPECT_EQ(Html(rv_, c.options), c.html);
    }
    rv_->Clear();
    rv_->AddNL("a", 0, 0);
    rv_->AddNL("b", 0, -1);
    rv_->_Data().Items.back().LineBreak = true;
    rv_->AddBreak();
    EXPECT_EQ(Html(rv_, kBody), "<div>a<br />\r\nb</div>\r\n<hr />\r\n");
    const std::string page = Html(rv_, {});
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(page.rfind("<html>\r\n<head>\r\n<title></title>\r\n", 0), 0u) << page;
    EXPECT_NE(page.find("<style type=\"text/css\">"), std::string::npos);
    EXPECT_NE(page.find("charset=windows-1252\">"), std::string::npos);
    // 18 is the length of the expected ending: two tags of 7 characters and two line ends of 2.
    EXPECT_EQ(page.substr(page.size() - 18), "</body>\r\n</html>\r\n");
}

TEST_F(HtmlTest, CssOfTheSheet)
{
    sheet_->TextStyles()->Items(1)->SetStyle(TFontStyles{Vcl::fsBold});
    Vcl::TMemoryStream s;
    sheet_->SaveCSSToStream(&s, {});
    const std::string css(static_cast<const char*>(s.Memory()), std::size_t(s.Size()));
    EXPECT_EQ(css.rfind("body\r\n{\r\n", 0), 0u) << css;
    const std::size_t rule = css.find(".rvts1\r\n{\r\n");
    ASSERT_NE(rule, std::string::npos) << css;
    // Searching from the rule's start keeps a bold entry in an earlier rule from counting.
    EXPECT_NE(css.find("font-weight: bold;", rule), std::string::npos);
    EXPECT_NE(css.find(".rvps0\r\n{\r\n  text-align: left;"), std::string::npos);
    Vcl::TMemoryStream bare;
    sheet_->SaveCSSToStream(&bare, {rvsoNoDefCSSStyle});
    // Without the default rule for body, the text begins directly with the first text style.
    EXPECT_EQ(std::string(static_cast<const char*>(bare.Memory()), 5), ".rvts");
}

} // namespace
} // namespace RichViewTest
