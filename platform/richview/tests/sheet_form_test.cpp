// The style classes' published properties: their order, a sheet held in a text form
// file and read back equal, and the change notices a bound document hears.
#include "richview_fixture.h"

#include "platform/vcl/typinfo.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace RichViewTest {
namespace {

using SheetFormTest = RichViewFixture;

// Names come back in the order GetPropList yields them, with no sorting, so comparing the result
// with a vector checks the order and the completeness of a class's list at once.
std::vector<std::string> PropNames(Vcl::TClass cls)
{
    std::vector<std::string> names;
    for (const Vcl::TPropInfo* prop : Vcl::GetPropList(cls))
        names.push_back(prop->Name);
    return names;
}

TEST_F(SheetFormTest, TheStyleClassesPublishTheirFieldsInOrder)
{
    // These lists are exact: publishing, dropping or moving a property in one of the four classes
    // fails the comparison until its row here is changed too.
    const struct
    {
        Vcl::TClass cls;
        std::vector<std::string> names;
    } cases[] = {
        {TFontInfo::ClassInfo(),
         {"FontName", "Size", "Charset", "Style", "StyleEx", "Color", "BackColor", "HoverColor",
          "HoverBackColor", "Jump", "JumpCursor", "Protection", "Unicode", "VShift", "Standard", "StyleName",
          "NextStyleNo"}},
        {TParaInfo::ClassInfo(),
         {"Alignment", "FirstIndent", "LeftIndent", "RightIndent", "SpaceBefore", "SpaceAfter", "LineSpacing",
          "Options", "Standard", "StyleName"}},
        {TRVListLevel::ClassInfo(),
         {"ListType", "FormatString", "Font", "LeftIndent", "MarkerIndent", "FirstIndent", "StartFrom",
          "Options"}},
        {TRVListInfo::ClassInfo(), {"Levels", "OneLevelPreview", "Standard", "StyleName"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropNames(c.cls), c.names) << c.cls->Name;
    // The sheet's own class is tested for membership alone, so further published names and their
    // order do not matter here.
    const std::vector<std::string> sheet = PropNames(TRVStyle::ClassInfo());
    for (const char* name : {"Color", "SelColor", "SelTextColor", "HoverColor", "JumpCursor", "TextStyles",
                             "ParaStyles", "ListStyles", "OnDrawStyleText"})
        EXPECT_NE(std::find(sheet.begin(), sheet.end(), name), sheet.end()) << name;
    // Sets by their identifiers, in the order of their bits.
    TFontInfo* link = sheet_->TextStyles()->Items(1);
    // The two members lie at bits 1 and 9, so the names must be found across a gap. GetSetProp
    // joins them with a bare comma and no brackets, unlike the text form further down, which
    // writes "[a, b]".
    link->SetProtection({rvprModifyProtect, rvprStickToBottom});
    EXPECT_EQ(Str(Vcl::GetSetProp(link, "Protection")), "rvprModifyProtect,rvprStickToBottom");
    // The value goes in by identifier and is read through the typed getter, which shows that the
    // published property and the C++ accessor share one field.
    Vcl::SetEnumProp(sheet_->ParaStyles()->Items(0), "Alignment", "rvaJustify");
    EXPECT_EQ(sheet_->ParaStyles()->Items(0)->Alignment(), rvaJustify);
}

// The text form of `sheet`, and a new sheet read from it.
std::string TextForm(TRVStyle* sheet)
{
    Vcl::TMemoryStream binary;
    binary.WriteComponent(sheet);
    // Writing leaves the position at the end of the stream. Without the rewind the conversion
    // would start there and find no component to read.
    binary.SetPosition(0);
    Vcl::TStringStream text("");
    Vcl::ObjectBinaryToText(&binary, &text);
    return Str(text.DataString());
}

// Takes the steps of TextForm backwards. The sheet is created without an owner, so the returned
// pointer alone frees it. A new sheet already holds one text and one paragraph style, so reading
// has to replace these: appending would give 4 text styles where the test expects 3.
Vcl::TOwnedPtr<TRVStyle> ReadTextForm(const std::string& form)
{
    Vcl::TStringStream text(AnsiString(form.c_str()));
    Vcl::TMemoryStream binary;
    Vcl::ObjectTextToBinary(&text, &binary);
    binary.SetPosition(0);
    Vcl::TOwnedPtr<TRVStyle> read = Vcl::CreateOwned<TRVStyle>(nullptr);
    binary.ReadComponent(read.get());
    return read;
}

// Fills one style of each kind with values away from the defaults, so that a property lost in
// writing or reading leaves a visible difference instead of being hidden by the default of the new
// sheet.
TEST_F(SheetFormTest, ASheetReadsBackFromItsTextFormEqual)
{
    sheet_->SetName("Sheet1");
    sheet_->SetColor(0x00F0F0F0);
    // A new sheet starts with crHandPoint. crDefault is zero, so a writer that left out zeros, and
    // not values equal to the property's own default, would bring the hand back on reading.
    sheet_->SetJumpCursor(Vcl::crDefault);
    TFontInfo* text = sheet_->TextStyles()->Add(); // 2: every field changed
    text->SetFontName("Courier New");
    text->SetSize(12);
    text->SetCharset(Vcl::SYMBOL_CHARSET);
    text->SetStyle({Vcl::fsBold, Vcl::fsUnderline});
    text->SetStyleEx({rvfsAllCaps});
    text->SetColor(0x000080);
    text->SetBackColor(0xFFFFFF);
    text->SetHoverColor(0x0000FF);
    text->SetHoverBackColor(0x00FF00);
    text->SetJump(true);
    text->SetJumpCursor(Vcl::crDefault);
    text->SetProtection({rvprModifyProtect, rvprConcateProtect});
    text->SetUnicode(true);
    // A negative number checks that the sign survives both conversions.
    text->SetVShift(-30);
    text->SetStandard(false);
    // The text form encloses strings in single quotes and doubles a quote inside them, so this
    // name tests the escaping in both directions.
    text->SetStyleName("Subscript 'quoted'");
    // Zero is a real style number here and differs from the default of -1.
    text->SetNextStyleNo(0);
    TParaInfo* para = sheet_->ParaStyles()->Add();
    para->SetAlignment(rvaCenter);
    para->SetFirstIndent(-12);
    para->SetLeftIndent(24);
    para->SetRightIndent(6);
    para->SetSpaceBefore(3);
    para->SetSpaceAfter(4);
    para->SetLineSpacing(150);
    para->SetOptions({rvpaoNoWrap, rvpaoDoNotWantReturns});
    para->SetStandard(false);
    para->SetStyleName("Centred");
    TRVListInfo* list = sheet_->ListStyles()->Add();
    MakeList(list, rvlstBullet);
    // MakeList leaves the list with one level, so this becomes level 1, and the levels of one list
    // differ in type, font and indents.
    TRVListLevel* second = list->Levels()->Add();
    second->SetListType(rvlstLowerRoman);
    second->SetFormatString("%0:s.%1:s)");
    second->Font()->SetName("Times New Roman");
    second->Font()->SetColor(0x0000FF);
    second->SetMarkerIndent(12);
    second->SetFirstIndent(-6);
    second->SetStartFrom(3);
    second->SetOptions({rvloContinuous});
    list->SetOneLevelPreview(true);
    list->SetStandard(false);
    list->SetStyleName("Outline");

    const std::string form = TextForm(sheet_);
    // Checks a few fragments of the form before reading it, so that a writer and a reader sharing
    // the same mistake do not pass unnoticed. The last two literals join into one string.
    for (const char* line : {"object Sheet1: TRVStyle", "TextStyles = <", "ParaStyles = <", "ListStyles = <",
                             "Levels = <", "FontName = 'Courier New'",
                             "Protection = [rvprModifyProtect, "
                             "rvprConcateProtect]"})
        EXPECT_NE(form.find(line), std::string::npos) << line << " in\n" << form;

    Vcl::TOwnedPtr<TRVStyle> read = ReadTextForm(form);
    EXPECT_EQ(read->Color(), 0x00F0F0F0);
    // SelColor was never set above, so this shows that an untouched property keeps its default
    // through the round trip.
    EXPECT_EQ(read->SelColor(), Vcl::clHighlight);
    EXPECT_EQ(read->JumpCursor(), Vcl::crDefault);
    // The fixture's two styles and the added one. The counts are asserted, not expected, because
    // the loops below index up to them.
    ASSERT_EQ(read->TextStyles()->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            read->TextStyles()->Items(i)->IsEqual(sheet_->TextStyles()->Items(i), RVAllFontInfoProperties))
            << "text style " << i;
    ASSERT_EQ(read->ParaStyles()->Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(
            read->ParaStyles()->Items(i)->IsEqual(sheet_->ParaStyles()->Items(i), RVAllParaInfoProperties))
            << "paragraph style " << i;
    ASSERT_EQ(read->ListStyles()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TRVListInfo* mine = sheet_->ListStyles()->Items(i);
        const TRVListInfo* theirs = read->ListStyles()->Items(i);
        // With the last argument false the style names must agree as well. OneLevelPreview and
        // Standard get checks of their own, so the result does not rest on IsSimpleEqual covering
        // them.
        EXPECT_TRUE(theirs->IsSimpleEqual(mine, false, false)) << "list style " << i;
        EXPECT_EQ(theirs->OneLevelPreview(), mine->OneLevelPreview());
        EXPECT_EQ(theirs->Standard(), mine->Standard());
    }
    EXPECT_EQ(Str(read->ListStyles()->Items(1)->Levels()->Items(1)->Font()->Name()), "Times New Roman");
    // Written again, the sheet read gives the same form.
    read->SetName("Sheet1");
    // The form begins with the component's name, so both sheets must bear the same one. Comparing
    // whole texts also covers written properties that have no check of their own above.
    EXPECT_EQ(TextForm(read.get()), form);
}

// A document that counts the sheet's change notices.
class TNoticedRichView : public TCustomRichView
{
public:
    using TCustomRichView::TCustomRichView;
    // Gives the class its own record, with the base's ClassInfo as parent and a factory for
    // creating it. The record is static, so the returned pointer stays valid and is the same on
    // each call.
    static Vcl::TClass ClassInfo()
    {
        static constexpr Vcl::TClassInfo kClass = {"TNoticedRichView", &TCustomRichView::ClassInfo,
                                                   &Vcl::ComponentFactory<TNoticedRichView>};
        return &kClass;
    }
    Vcl::TClass ClassType() const override { return ClassInfo(); }

    int notices = 0;

protected:
    // Does not call the inherited method, so a notice is counted here and has no other effect on
    // this document.
    void DoStyleChanged() override { ++notices; }
};

TEST_F(SheetFormTest, EveryChangeOfTheSheetReachesItsDocuments)
{
    // The form owns this document, so the test does not free it.
    auto* noticed = Vcl::Create<TNoticedRichView>(form_.get());
    noticed->SetStyle(sheet_);
    // Kept for two of the cases. It stays valid because none of them removes or replaces a list
    // style.
    TRVListLevel* level = sheet_->ListStyles()->Items(0)->Levels()->Items(0);
    // The cases run in order and lean on each other: the second repeats the 14 set by the first,
    // and the deletion removes style 2, which the case before it added.
    const struct
    {
        const char* change;
        std::function<void()> make;
        int notices;
    } cases[] = {
        {"text style field", [&] { sheet_->TextStyles()->Items(0)->SetSize(14); }, 1},
        {"the same value again", [&] { sheet_->TextStyles()->Items(0)->SetSize(14); }, 0},
        {"text style name", [&] { sheet_->TextStyles()->Items(1)->SetStyleName("Link"); }, 1},
        {"paragraph style field", [&] { sheet_->ParaStyles()->Items(0)->SetLeftIndent(8); }, 1},
        {"list level field", [&] { level->SetStartFrom(5); }, 1},
        {"list level font", [&] { level->Font()->SetColor(0x0000FF); }, 1},
        {"published by name", [&] { Vcl::SetOrdProp(sheet_->TextStyles()->Items(0), "VShift", 30); }, 1},
        {"a style added", [&] { sheet_->TextStyles()->Add(); }, 1},
        {"an unused style deleted", [&] { sheet_->TextStyles()->Delete(2); }, 1},
        {"the sheet's own colour", [&] { sheet_->SetSelColor(0x00FF00); }, 1},
        {"assigned in one update",
         [&] {
             // The other sheet holds 1 + 2 = 3 text styles against 2 in the target, so the
             // assignment touches several items and still has to give a single notice.
             Vcl::TOwnedPtr<TRVStyle> other = Vcl::CreateOwned<TRVStyle>(nullptr);
             other->TextStyles()->Add();
             other->TextStyles()->Add();
             sheet_->TextStyles()->Assign(other->TextStyles());
         },
         1},
    };
    for (const auto& c : cases) {
        // Reset before each change, which also drops anything counted while the document was being
        // bound.
        noticed->notices = 0;
        c.make();
        EXPECT_EQ(noticed->notices, c.notices) << c.change;
    }
    // A document bound to another sheet hears none of it.
    Vcl::TOwnedPtr<TRVStyle> other = Vcl::CreateOwned<TRVStyle>(nullptr);
    noticed->SetStyle(other.get());
    noticed->notices = 0;
    sheet_->TextStyles()->Items(0)->SetSize(9);
    EXPECT_EQ(noticed->notices, 0);
    // `other` is destroyed at the end of this scope while the document lives on with the form, so
    // it is unbound first and keeps no reference to a dying sheet.
    noticed->SetStyle(nullptr);
}

} // namespace
} // namespace RichViewTest
