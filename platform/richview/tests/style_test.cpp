// The style sheet: its defaults, finding equal styles, the sets by position, list
// styles and their marker texts, and deleting styles in use.
#include "richview_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace RichViewTest {
namespace {

using StyleTest = RichViewFixture;

TEST_F(StyleTest, NewSheetHoldsOneTextAndOneParagraphStyle)
{
    Vcl::TOwnedPtr<TRVStyle> fresh = Vcl::CreateOwned<TRVStyle>(nullptr);
    // The counts are asserted because Items(0) is read from both collections below; going on with
    // an empty one would index out of range.
    ASSERT_EQ(fresh->TextStyles()->Count(), 1);
    ASSERT_EQ(fresh->ParaStyles()->Count(), 1);
    EXPECT_EQ(fresh->ListStyles()->Count(), 0);
    const TFontInfo* text = fresh->TextStyles()->Items(0);
    EXPECT_EQ(Str(text->FontName()), "Arial");
    EXPECT_EQ(text->Size(), 10);
    EXPECT_EQ(text->Color(), Vcl::clWindowText);
    EXPECT_EQ(text->BackColor(), Vcl::clNone);
    EXPECT_FALSE(text->Jump());
    EXPECT_TRUE(text->Standard());
    EXPECT_EQ(text->Charset(), 1);
    EXPECT_EQ(text->JumpCursor(), -21);
    EXPECT_EQ(text->NextStyleNo(), -1);
    EXPECT_EQ(Str(text->StyleName()), "Normal text");
    const TParaInfo* para = fresh->ParaStyles()->Items(0);
    EXPECT_EQ(para->Alignment(), rvaLeft);
    EXPECT_EQ(para->FirstIndent() + para->LeftIndent() + para->RightIndent(), 0);
    EXPECT_TRUE(para->Standard());
    EXPECT_EQ(Str(para->StyleName()), "Paragraph Style");
    EXPECT_EQ(fresh->Color(), Vcl::clWindow);
    EXPECT_EQ(fresh->SelColor(), Vcl::clHighlight);
    EXPECT_EQ(fresh->SelTextColor(), Vcl::clHighlightText);
    EXPECT_EQ(fresh->HoverColor(), Vcl::clNone);
    EXPECT_EQ(fresh->JumpCursor(), Vcl::crHandPoint);
    // Add returns the new item already placed in the collection, so its index is the old count, 1.
    EXPECT_EQ(fresh->TextStyles()->Add()->Index(), 1);
}

// FindSuchStyle takes a base style number, a sample and a mask, and answers the number of an equal
// style or -1. The styles added along the way stay, so the numbers in later checks depend on the
// earlier steps.
TEST_F(StyleTest, FindSuchStyleComparesTheMaskedFields)
{
    TFontInfos* styles = sheet_->TextStyles(); // 0 normal, 1 the link
    // The copy belongs to no collection, so changing it alters neither the sheet nor the styles
    // being searched.
    const auto copyOf = [&](int styleNo) {
        Vcl::TOwnedPtr<TFontInfo> copy = Vcl::CreateOwned<TFontInfo>(nullptr);
        copy->Assign(styles->Items(styleNo));
        return copy;
    };

    auto bold = copyOf(0);
    bold->SetStyle({Vcl::fsBold});
    EXPECT_EQ(styles->FindSuchStyle(0, bold, RVAllFontInfoProperties), -1);
    styles->Add()->Assign(bold); // 2
    EXPECT_EQ(styles->FindSuchStyle(0, bold, RVAllFontInfoProperties), 2);

    auto entry = copyOf(0);
    entry->SetStandard(false);
    entry->SetStyleName("Another name");
    // The full mask is given, yet a differing Standard and StyleName do not prevent the match: the
    // search passes over these two, while IsEqual with the same mask compares them. Base 1 is the
    // link and does not match, so the search goes on to style 0.
    EXPECT_EQ(styles->FindSuchStyle(1, entry, RVAllFontInfoProperties), 0);

    auto red = copyOf(0);
    red->SetColor(0x0000FF);
    // With the colour taken out of the mask, the red copy equals the base itself. The next line
    // puts it back and finds nothing.
    EXPECT_EQ(styles->FindSuchStyle(0, red, RVAllFontInfoProperties - TRVFontInfoProperties{rvfiColor}), 0);
    EXPECT_EQ(styles->FindSuchStyle(0, red, RVAllFontInfoProperties), -1);

    // Style 3 equals style 0: the base is answered before the lower number.
    styles->Add()->Assign(styles->Items(0));
    auto plain = copyOf(0);
    EXPECT_EQ(styles->FindSuchStyle(3, plain, RVAllFontInfoProperties), 3);
    // Base 1 does not match, so the styles are tried from the lowest number, and 0 is answered
    // before its equal, 3.
    EXPECT_EQ(styles->FindSuchStyle(1, plain, RVAllFontInfoProperties), 0);
    // Four styles exist by now, so 9 is no valid base. That raises an error, and is not reported
    // as -1, which is kept for a search that finds nothing.
    EXPECT_EQ(Raised([&] { styles->FindSuchStyle(9, plain, RVAllFontInfoProperties); }),
              "Style index out of bounds (9)");

    // Every field takes part: a copy changed in one field misses under the full mask.
    auto hover = copyOf(1);
    hover->SetHoverBackColor(0x00FF00);
    EXPECT_EQ(styles->FindSuchStyle(1, hover, RVAllFontInfoProperties), -1);
    EXPECT_EQ(styles->FindSuchStyle(1, copyOf(1), RVAllFontInfoProperties), 1);
}

TEST(FontInfoEquality, EachFieldHasItsOwnMaskMember)
{
    struct Case
    {
        TRVFontInfoProperty property;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*change)(TFontInfo&);
    };
    // One row for each mask member. A field added to TFontInfo needs a row here, and its new value
    // must differ from the default, or the EXPECT_FALSE below fails.
    const Case cases[] = {
        {rvfiFontName, [](TFontInfo& f) { f.SetFontName("Times New Roman"); }},
        {rvfiSize, [](TFontInfo& f) { f.SetSize(12); }},
        {rvfiCharset, [](TFontInfo& f) { f.SetCharset(Vcl::SYMBOL_CHARSET); }},
        {rvfiStyle, [](TFontInfo& f) { f.SetStyle({Vcl::fsItalic}); }},
        {rvfiStyleEx, [](TFontInfo& f) { f.SetStyleEx({rvfsSmallCaps}); }},
        {rvfiColor, [](TFontInfo& f) { f.SetColor(0x0000FF); }},
        {rvfiBackColor, [](TFontInfo& f) { f.SetBackColor(0x00FFFF); }},
        {rvfiHoverColor, [](TFontInfo& f) { f.SetHoverColor(0x00FF00); }},
        {rvfiHoverBackColor, [](TFontInfo& f) { f.SetHoverBackColor(0xFFFF00); }},
        {rvfiJump, [](TFontInfo& f) { f.SetJump(true); }},
        {rvfiJumpCursor, [](TFontInfo& f) { f.SetJumpCursor(Vcl::crDefault); }},
        {rvfiProtection, [](TFontInfo& f) { f.SetProtection({rvprModifyProtect}); }},
        {rvfiUnicode, [](TFontInfo& f) { f.SetUnicode(true); }},
        {rvfiVShift, [](TFontInfo& f) { f.SetVShift(30); }},
        {rvfiStandard, [](TFontInfo& f) { f.SetStandard(false); }},
        {rvfiStyleName, [](TFontInfo& f) { f.SetStyleName("other"); }},
        {rvfiNextStyleNo, [](TFontInfo& f) { f.SetNextStyleNo(2); }},
    };
    Vcl::TOwnedPtr<TFontInfo> base = Vcl::CreateOwned<TFontInfo>(nullptr);
    for (const Case& c : cases) {
        Vcl::TOwnedPtr<TFontInfo> changed = Vcl::CreateOwned<TFontInfo>(nullptr);
        // Three checks for each row: the untouched copy is equal, the changed field breaks
        // equality under the full mask, and removing just its own member restores it. The last
        // would fail if the field were tied to another member, or if its setter altered a second
        // field.
        changed->Assign(base);
        EXPECT_TRUE(changed->IsEqual(base, RVAllFontInfoProperties)) << static_cast<int>(c.property);
        c.change(*changed);
        EXPECT_FALSE(changed->IsEqual(base, RVAllFontInfoProperties)) << static_cast<int>(c.property);
        EXPECT_TRUE(changed->IsEqual(base, RVAllFontInfoProperties - TRVFontInfoProperties{c.property}))
            << static_cast<int>(c.property);
    }
    // Font names are names: case does not count.
    Vcl::TOwnedPtr<TFontInfo> upper = Vcl::CreateOwned<TFontInfo>(nullptr);
    upper->SetFontName("ARIAL");
    EXPECT_TRUE(upper->IsEqual(base, RVAllFontInfoProperties));
}

TEST_F(StyleTest, ParagraphStylesAreFoundTheSameWay)
{
    TParaInfos* paras = sheet_->ParaStyles();
    Vcl::TOwnedPtr<TParaInfo> centred = Vcl::CreateOwned<TParaInfo>(nullptr);
    centred->Assign(paras->Items(0));
    centred->SetAlignment(rvaCenter);
    // Standard now differs as well, yet the search without rvpiAlignment still answers 0: as with
    // text styles, this field does not hinder a match.
    centred->SetStandard(false);
    EXPECT_EQ(paras->FindSuchStyle(0, centred, RVAllParaInfoProperties), -1);
    EXPECT_EQ(
        paras->FindSuchStyle(0, centred, RVAllParaInfoProperties - TRVParaInfoProperties{rvpiAlignment}), 0);
    paras->Add()->Assign(centred);
    // Base 0 is left aligned and misses, so the search goes on and finds the style just added.
    EXPECT_EQ(paras->FindSuchStyle(0, centred, RVAllParaInfoProperties), 1);
}

// The numeric positions are part of the contract: inserting or reordering an enumerator moves the
// bits after it and fails here. Two members can be tested together, as with rvpaoNoWrap and
// rvpaoDoNotWantReturns at bits 0 and 3, which give 1 + 8 = 9.
TEST(StyleSets, MembersKeepTheirPositions)
{
    struct Case
    {
        const char* name;
        std::uint32_t bits;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"rvprModifyProtect", TRVProtectOptions{rvprModifyProtect}.Bits(), 1u << 1},
        {"rvprStickToBottom", TRVProtectOptions{rvprStickToBottom}.Bits(), 1u << 9},
        {"rvfsAllCaps", TRVFontStyleEx{rvfsAllCaps}.Bits(), 1u << 1},
        {"rvpaoNoWrap, rvpaoDoNotWantReturns", TRVParaOptions{rvpaoNoWrap, rvpaoDoNotWantReturns}.Bits(), 9},
        {"rvoShowSpecialCharacters", TRVOptions{rvoShowSpecialCharacters}.Bits(), 1u << 6},
        {"rvoTagsArePChars", TRVOptions{rvoTagsArePChars}.Bits(), 1u << 7},
        {"rvoAutoCopyRVF", TRVOptions{rvoAutoCopyRVF}.Bits(), 1u << 10},
        {"rvoShowItemHints", TRVOptions{rvoShowItemHints}.Bits(), 1u << 17},
        {"rvstIgnoreNextChar", TRVState{rvstIgnoreNextChar}.Bits(), 1u << 10},
        {"rvstNoScroll", TRVState{rvstNoScroll}.Bits(), 1u << 14},
        {"rvtsItemEnd", TRVTextDrawStates{rvtsItemEnd}.Bits(), 1u << 3},
        {"rvaCenter", static_cast<std::uint32_t>(rvaCenter), 2},
        {"rvaJustify", static_cast<std::uint32_t>(rvaJustify), 3},
        {"rvlstDecimal", static_cast<std::uint32_t>(rvlstDecimal), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bits, c.expected) << c.name;

    TRVRTFReaderProperties reading;
    // The casts go from number to enumerator, so these checks hold the value 2 to a fixed meaning
    // in each of the three reader modes.
    reading.UnicodeMode = static_cast<TRVReaderUnicode>(2);
    reading.TextStyleMode = static_cast<TRVReaderStyleMode>(2);
    reading.ParaStyleMode = static_cast<TRVReaderStyleMode>(2);
    EXPECT_EQ(reading.UnicodeMode, rvruOnlyUnicode);
    EXPECT_EQ(reading.TextStyleMode, rvrsAddIfNeeded);
    EXPECT_EQ(reading.ParaStyleMode, rvrsAddIfNeeded);
}

TEST_F(StyleTest, ListStylesAreFoundByTheirLevels)
{
    TRVListInfos* lists = sheet_->ListStyles(); // 0: decimal "%0:s."
    Vcl::TOwnedPtr<TRVListInfo> temp = Vcl::CreateOwned<TRVListInfo>(nullptr);
    // Builds the same single decimal level as the fixture's list style 0, so at first the two
    // differ in name alone.
    MakeList(temp, rvlstDecimal);
    temp->SetStyleName("temporary");
    EXPECT_TRUE(lists->Items(0)->IsSimpleEqual(temp, true, true));
    // The last argument decides whether a differing style name is overlooked: true gives equality,
    // false does not. The search below overlooks the name too and answers 0.
    EXPECT_FALSE(lists->Items(0)->IsSimpleEqual(temp, true, false));
    EXPECT_EQ(lists->FindSuchStyle(temp, false), 0);

    temp->Levels()->Items(0)->SetLeftIndent(36);
    EXPECT_FALSE(lists->Items(0)->IsSimpleEqual(temp, true, true));
    EXPECT_EQ(lists->FindSuchStyle(temp, false), -1);
    // With true as the second argument a missing style is added and its number returned. The
    // repeated call finds that style again and adds no other, so the count stays at 2.
    EXPECT_EQ(lists->FindSuchStyle(temp, true), 1);
    EXPECT_EQ(lists->FindSuchStyle(temp, true), 1);
    EXPECT_EQ(lists->Count(), 2);
    // A style added by the search is marked as not standard, which sets it apart from those a user
    // defined as such.
    EXPECT_FALSE(lists->Items(1)->Standard());
    EXPECT_EQ(lists->Items(1)->Levels()->Items(0)->LeftIndent(), 36);
}

TEST(ListStyleKinds, NumberingOfTheLevels)
{
    struct Case
    {
        std::vector<TRVListType> levels;
        bool hasNumbering;
        bool allNumbered;
    };
    // HasNumbering needs one numbered level, AllNumbered needs each of them numbered. Bullet
    // followed by decimal therefore gives true and false, while pictures and image lists count as
    // unnumbered, like bullets.
    const Case cases[] = {
        {{rvlstBullet}, false, false},
        {{rvlstDecimal}, true, true},
        {{rvlstBullet, rvlstDecimal}, true, false},
        {{rvlstUpperRoman, rvlstLowerAlpha}, true, true},
        {{rvlstPicture, rvlstImageList}, false, false},
    };
    for (const Case& c : cases) {
        Vcl::TOwnedPtr<TRVListInfo> list = Vcl::CreateOwned<TRVListInfo>(nullptr);
        for (TRVListType type : c.levels)
            list->Levels()->Add()->SetListType(type);
        EXPECT_EQ(list->HasNumbering(), c.hasNumbering) << c.levels.size() << " levels";
        EXPECT_EQ(list->AllNumbered(), c.allNumbered) << c.levels.size() << " levels";
    }
}

// The marker text is computed from the markers before it. In a format string "%0:s" stands for the
// number at level 0, "%1:s" for that at level 1, and "%%" for a percent sign, so "(%0:s) 100%%"
// gives "(A) 100%". A bullet shows its format string as it is.
TEST_F(StyleTest, MarkersAreNumberedThroughTheDocument)
{
    struct Case
    {
        std::vector<TRVListType> types;
        std::vector<const char*> formats;
        // The level of each marker in turn. In the last case 0, 1, 1, 0, 1 gives "1.", "1.a",
        // "1.b", "2.", "2.a": returning to level 0 counts on there and starts level 1 again at
        // "a".
        std::vector<int> markerLevels;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{rvlstDecimal}, {"%0:s."}, {0, 0, 0}, {"1.", "2.", "3."}},
        {{rvlstLowerRoman}, {"%0:s."}, {0, 0, 0}, {"i.", "ii.", "iii."}},
        {{rvlstUpperAlpha}, {"(%0:s) 100%%"}, {0, 0}, {"(A) 100%", "(B) 100%"}},
        {{rvlstBullet}, {"\xB7"}, {0, 0}, {"\xB7", "\xB7"}},
        {{rvlstDecimal, rvlstLowerAlpha},
         {"%0:s.", "%0:s.%1:s"},
         {0, 1, 1, 0, 1},
         {"1.", "1.a", "1.b", "2.", "2.a"}},
    };
    for (const Case& c : cases) {
        // Removes the markers of the case before. The list styles stay, so each case uses the
        // index of its own new list and not a fixed number.
        rv_->Clear();
        TRVListInfo* list = sheet_->ListStyles()->Add();
        for (std::size_t v = 0; v < c.types.size(); ++v) {
            TRVListLevel* level = list->Levels()->Add();
            level->SetListType(c.types[v]);
            level->SetFormatString(c.formats[v]);
        }
        std::vector<std::string> texts;
        for (int level : c.markerLevels) {
            // An item number of -1 appends a new marker. The returned item number is what
            // GetListMarkerText needs, since text items lie between the markers.
            const int marker = rv_->SetListMarkerInfo(-1, list->Index(), level, 1, 0, false);
            rv_->AddNL("item", 0, -1);
            texts.push_back(Str(rv_->GetListMarkerText(marker)));
        }
        EXPECT_EQ(texts, c.expected) << c.formats.back();
    }

    // A start value that is used restarts the count.
    rv_->Clear();
    rv_->SetListMarkerInfo(-1, 0, 0, 1, 0, false);
    // The last argument says whether the start value is used. The second marker takes 7 and the
    // third, which passes false, counts on to 8. No text is added here, so the markers are items
    // 0, 1 and 2.
    rv_->SetListMarkerInfo(-1, 0, 0, 7, 0, true);
    rv_->SetListMarkerInfo(-1, 0, 0, 1, 0, false);
    EXPECT_EQ(Str(rv_->GetListMarkerText(2)), "8.");
}

TEST_F(StyleTest, StylesInUseAreNotDeleted)
{
    BuildThreeParagraphs();      // "ef" uses text style 1, the marker list style 0
    sheet_->TextStyles()->Add(); // 2, unused
    // Raised gives the message of the error, or "returned" when the call ends normally, as for the
    // unused style 2 below.
    EXPECT_EQ(Raised([&] { sheet_->TextStyles()->Delete(1); }), "Style 1 is in use");
    EXPECT_EQ(Raised([&] { sheet_->ListStyles()->Delete(0); }), "Style 0 is in use");
    EXPECT_EQ(Raised([&] { sheet_->ParaStyles()->Delete(0); }), "Style 0 is in use");
    // A refused deletion must leave the collection and the item that refers to it as they were, or
    // the item would point to another style.
    EXPECT_EQ(sheet_->TextStyles()->Count(), 3);
    EXPECT_TRUE(sheet_->TextStyles()->Items(1)->Jump());
    EXPECT_EQ(rv_->GetItemStyle(2), 1);
    EXPECT_EQ(sheet_->ListStyles()->Count(), 1);
    EXPECT_EQ(Raised([&] { sheet_->TextStyles()->Delete(2); }), "returned");

    // On an empty document every style above 0 goes.
    rv_->Clear();
    sheet_->ParaStyles()->Add();
    // Deletes from the end, so no remaining style changes its number, and stops at one so that
    // style 0 is kept.
    while (sheet_->TextStyles()->Count() > 1)
        sheet_->TextStyles()->Delete(sheet_->TextStyles()->Count() - 1);
    sheet_->ParaStyles()->Delete(1);
    sheet_->ListStyles()->Delete(0);
    EXPECT_EQ(sheet_->TextStyles()->Count(), 1);
    EXPECT_EQ(sheet_->ParaStyles()->Count(), 1);
    EXPECT_EQ(sheet_->ListStyles()->Count(), 0);
}

// Every way a style can leave its collection, applied to style `n` (Clear and Assign
// remove every style from `n` up).
struct RemovalWay
{
    const char* name;
    std::function<void(Vcl::TCollection*, int)> remove;
    // What is gone after a permitted removal. The test takes the expected count from it, and skips
    // the step with an unused style for a way that would remove the used ones too.
    enum
    {
        kOne,   // style n
        kFromN, // styles n and up
        kAll    // every style, also those below n
    } goes;
};

TEST_F(StyleTest, EveryWayAStyleLeavesAsksWhetherItIsInUse)
{
    // No document is bound to this sheet, so its collections can be cleared and refilled without
    // being refused.
    Vcl::TOwnedPtr<TRVStyle> blank = Vcl::CreateOwned<TRVStyle>(nullptr);
    const auto source = [&](Vcl::TCollection* kind, int count) {
        // The blank sheet's collection of the same kind, `count` styles long.
        Vcl::TCollection* styles =
            kind == sheet_->TextStyles()   ? static_cast<Vcl::TCollection*>(blank->TextStyles())
            : kind == sheet_->ParaStyles() ? static_cast<Vcl::TCollection*>(blank->ParaStyles())
                                           : blank->ListStyles();
        // Drops the style a new sheet starts with and whatever an earlier call left, so the result
        // has exactly `count` styles.
        styles->Clear();
        for (int i = 0; i < count; ++i)
            styles->Add();
        return styles;
    };
    // Each way takes the same collection and number. Assigning from a source of n styles drops
    // those from n up, so n = 0 empties the collection.
    const RemovalWay ways[] = {
        {"Delete", [](Vcl::TCollection* c, int n) { c->Delete(n); }, RemovalWay::kOne},
        {"Clear", [](Vcl::TCollection* c, int) { c->Clear(); }, RemovalWay::kAll},
        {"Assign of fewer", [&](Vcl::TCollection* c, int n) { c->Assign(source(c, n)); }, RemovalWay::kFromN},
        {"Free", [](Vcl::TCollection* c, int n) { c->Items(n)->Free(); }, RemovalWay::kOne},
        {"SetCollection(null)",
         [](Vcl::TCollection* c, int n) {
             Vcl::TCollectionItem* style = c->Items(n);
             // A detached style no longer belongs to the collection and has to be freed by hand.
             // When the style is in use this call raises, so Free is not reached and the
             // collection keeps its item.
             style->SetCollection(nullptr);
             style->Free();
         },
         RemovalWay::kOne},
    };
    const struct
    {
        const char* name;
        Vcl::TCollection* styles;
        int used; // the highest style the fixture uses
    } kinds[] = {
        {"text", sheet_->TextStyles(), 1},
        {"paragraph", sheet_->ParaStyles(), 0},
        {"list", sheet_->ListStyles(), 0},
    };
    // A snapshot for comparing before and after. Styles are listed by ID and not by position, so a
    // style replaced by another one shows up; the items add their style and paragraph numbers, so
    // renumbering shows as well.
    const auto entries = [&] {
        std::vector<std::string> all;
        for (const auto& kind : kinds)
            for (int i = 0; i < kind.styles->Count(); ++i)
                all.push_back(std::string(kind.name) + " " + std::to_string(kind.styles->Items(i)->ID()));
        for (int i = 0; i < rv_->ItemCount(); ++i)
            all.push_back("item " + std::to_string(rv_->GetItemStyle(i)) + "/" +
                          std::to_string(rv_->GetItemPara(i)));
        return all;
    };

    BuildThreeParagraphs();
    // A collection assigned to itself stays as it is.
    const std::vector<std::string> built = entries();
    for (const auto& kind : kinds)
        kind.styles->Assign(kind.styles);
    EXPECT_EQ(entries(), built);
    for (const auto& kind : kinds)
        for (const RemovalWay& way : ways) {
            SCOPED_TRACE(std::string(kind.name) + ": " + way.name);
            // Taken anew for each way, since an earlier permitted Assign has rewritten the styles
            // that remained.
            const std::vector<std::string> before = entries();
            // Clear would also remove text style 0, but the message names style 1: the highest
            // used style is the one reported, which is why the table holds that number.
            EXPECT_EQ(Raised([&] { way.remove(kind.styles, kind.used); }),
                      "Style " + std::to_string(kind.used) + " is in use");
            // The refusal has to come before the first change. A removal that gave up halfway
            // would leave fewer styles or altered items.
            EXPECT_EQ(entries(), before);
            // A style above every used one goes, by every way but Clear.
            if (way.goes == RemovalWay::kAll)
                continue;
            // One unused style is added and removed again, so each way starts from the same count.
            // For Assign, count - 1 makes the source one shorter, which drops just the last style.
            kind.styles->Add();
            const int count = kind.styles->Count();
            way.remove(kind.styles, count - 1);
            EXPECT_EQ(kind.styles->Count(), count - 1);
        }

    // With the document empty, every way goes.
    rv_->Clear();
    for (const auto& kind : kinds)
        for (const RemovalWay& way : ways) {
            SCOPED_TRACE(std::string(kind.name) + ": " + way.name);
            // Two are added so that removing a single style can be told from emptying the
            // collection. The text styles go from 4 to 3 by Delete, 5 to 0 by Clear, 2 to 0 by
            // Assign, 2 to 1 by Free and 3 to 2 by SetCollection.
            kind.styles->Add();
            kind.styles->Add();
            const int count = kind.styles->Count();
            way.remove(kind.styles, 0);
            EXPECT_EQ(kind.styles->Count(), way.goes == RemovalWay::kOne ? count - 1 : 0);
        }
}

TEST_F(StyleTest, AStyleMovesOnlyAcrossUnusedOnes)
{
    BuildThreeParagraphs(); // text style 1 used; 2 and 3 added unused
    TFontInfos* styles = sheet_->TextStyles();
    styles->Add()->SetStyleName("two");
    styles->Add()->SetStyleName("three");
    // Lists the names by position, so that a move shows as a changed order even though the count
    // stays the same.
    const auto names = [&] {
        std::vector<std::string> all;
        for (int i = 0; i < styles->Count(); ++i)
            all.push_back(Str(styles->Items(i)->StyleName()));
        return all;
    };
    const std::vector<std::string> before = names();
    // A move or an insertion shifts the styles between the two places, and items refer to styles
    // by position. Moving 3 to 1 would push the used style 1 to 2, so it is refused although the
    // moved style is unused. With several used styles in the range the lowest is named, as in the
    // first case.
    const struct
    {
        const char* move;
        std::function<void()> make;
        const char* raised;
    } cases[] = {
        {"a used style down", [&] { styles->Items(1)->SetIndex(0); }, "Style 0 is in use"},
        {"an unused style across a used one", [&] { styles->Items(3)->SetIndex(1); }, "Style 1 is in use"},
        {"Insert before a used style", [&] { styles->Insert(1); }, "Style 1 is in use"},
        {"Insert through the base", [&] { static_cast<Vcl::TCollection*>(styles)->Insert(0); },
         "Style 0 is in use"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Raised(c.make), c.raised) << c.move;
        // A refused Insert must not leave its new style behind, and a refused move must not leave
        // a changed order.
        EXPECT_EQ(names(), before) << c.move;
    }
    EXPECT_EQ(rv_->GetItemStyle(2), 1);
    // Above every used style, styles move and are inserted freely.
    styles->Items(3)->SetIndex(2);
    styles->Insert(2)->SetStyleName("new");
    EXPECT_EQ(names(), (std::vector<std::string>{"Normal text", "", "new", "three", "two"}));
}

TEST_F(StyleTest, FreeingTheSheetClearsTheDocumentsReference)
{
    // The document has to be told when its sheet is destroyed, or it would keep a dangling
    // pointer. Nothing after this line goes through the freed sheet.
    sheet_->Free();
    EXPECT_EQ(rv_->Style(), nullptr);
}

} // namespace
} // namespace RichViewTest
