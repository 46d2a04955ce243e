// The rich edit's font and paragraph properties, read from and sent to a window of
// the stand-in's "RichEdit20W" class (offscreen); the messages the control gets are
// recorded.
#include "knobwork_richedit.h"

#include "winuser_test_util.h"

#include <kelmar/testing/Raised.h>

#include <platform/gdi.h>
#include <platform/richedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace platform;
using namespace Knobwork;

namespace {

constexpr const char16_t* kParentClass = u"KnobworkRichTextParent";

// Notes the number of each message before the base class handles it, so messages a handler sends
// to its own window appear after the one that caused them. The list grows over the control's whole
// life, which is why tests compare counts before and after a call.
class RecordingRichEdit : public RichEdit
{
public:
    std::vector<UINT> seen;
    void WndProc(WinMessage& message) override
    {
        seen.push_back(message.Msg);
        RichEdit::WndProc(message);
    }
    int Count(UINT msg) const { return int(std::count(seen.begin(), seen.end(), msg)); }
};

// Keeps one control with a window and the three property objects obtained from it. Control and
// interface are raw pointers, because one test releases them early to see how the property objects
// behave on their own.
class RichTextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WinTest::TestClass(kParentClass);
        popup.hwnd = WinTest::Popup(kParentClass, 100, 100, 400, 300);
        WinTest::Pump();
        edit = new RecordingRichEdit;
        edit->SetBounds(10, 10, 300, 100);
        // RTF gives font sizes in half points, so \fs24 is 12 points. The first paragraph has
        // "Erste" at 0 to 4 and "Zeile" at 6 to 10.
        edit->SetText(u"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs24 Erste Zeile\\par Zweite Zeile}");
        edit->CreateWnd(popup);
        edit->QueryInterface(uuidT<IRichTextControl>::uuid(), reinterpret_cast<void**>(&rich));
        selection = rich->GetSelectionFontProperties();
        defaults = rich->GetDefaultFontProperties();
        paragraph = rich->GetParagraphProperties();
        edit->Select(0, 5); // "Erste"
    }
    void TearDown() override
    {
        selection = nullptr;
        defaults = nullptr;
        paragraph = nullptr;
        // A test that released these itself has set them to null, and they must not be released
        // twice.
        if (rich)
            rich->Release();
        if (edit)
            edit->Release();
        WinTest::Pump(0);
    }
    // Asks the window directly, past the property objects, so that tests can check the raw units
    // and flags that were really sent.
    CHARFORMAT2W SelectionFormat()
    {
        CHARFORMAT2W cf;
        std::memset(&cf, 0, sizeof cf);
        // The control tells the versions of this structure apart by its size, so the field has to
        // be set before the message goes out.
        cf.cbSize = sizeof cf;
        SendMessageW(edit->GetHandle(), EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&cf));
        return cf;
    }
    PARAFORMAT2 ParaFormat()
    {
        PARAFORMAT2 pf;
        std::memset(&pf, 0, sizeof pf);
        pf.cbSize = sizeof pf;
        SendMessageW(edit->GetHandle(), EM_GETPARAFORMAT, 0, LPARAM(&pf));
        return pf;
    }

    WinTest::Owned popup;
    RecordingRichEdit* edit = nullptr;
    IRichTextControl* rich = nullptr;
    Holdwell::CoPtr<IFontProperties> selection;
    Holdwell::CoPtr<IFontProperties> defaults;
    Holdwell::CoPtr<IParagraphProperties> paragraph;
};

// Lists the attributes in a fixed order, whatever order they were added in. Expected lists must
// follow it too: bold, italic, underline, strike-out, link.
std::vector<FontAttributeEnum> Members(const FontAttributeSet& set)
{
    std::vector<FontAttributeEnum> out;
    for (FontAttributeEnum a : {fntBold, fntItalic, fntUnderline, fntStrikeOut, fntLink}) {
        if (set.Contains(a))
            out.push_back(a);
    }
    return out;
}

FontAttributeSet Set(std::initializer_list<FontAttributeEnum> attrs)
{
    FontAttributeSet set;
    for (FontAttributeEnum a : attrs)
        set.Add(a);
    return set;
}

TEST_F(RichTextTest, InterfacesOfThePropertyObjects)
{
    // Selection and default are two objects; each answers both attribute views with
    // the same functions, and not the field editors' second one.
    EXPECT_NE(selection.Get(), defaults.Get());
    Holdwell::CoPtr<IFontAttributes> attrs(selection);
    EXPECT_TRUE(attrs->SupportsAttribute(fntLink));
    EXPECT_FALSE(attrs->SupportsAttribute(FontAttributeEnum(7)));
    attrs->SetAttribute(fntItalic, true);
    EXPECT_TRUE(selection->GetAttribute(fntItalic));
    // Starts as a non-null value so that the null found after the failed query is known to have
    // been written by it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(selection->QueryInterface(uuidT<IFontAttributes2>::uuid(), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(selection->QueryInterface(uuidT<IParagraphProperties>::uuid(), &other), E_NOINTERFACE);

    // The rich-text control shares the control's count.
    const int count = edit->GetRefCount();
    rich->AddRef();
    EXPECT_EQ(edit->GetRefCount(), count + 1);
    rich->Release();

    EXPECT_TRUE(paragraph->SupportsNumbering(pnsNone));
    EXPECT_TRUE(paragraph->SupportsNumbering(pnsBullet));
    EXPECT_FALSE(paragraph->SupportsNumbering(pnsNumber));
    EXPECT_FALSE(paragraph->IsReadOnly());
    // The property objects were fetched while the control was writable; they ask it each time and
    // so report the change.
    edit->_SetReadOnly(true);
    EXPECT_TRUE(selection->IsReadOnly());
    EXPECT_TRUE(paragraph->IsReadOnly());
}

TEST_F(RichTextTest, SelectionAndDefaultFormatsAreApart)
{
    struct Case
    {
        const char* name;
        bool selectionFirst;
    };
    for (const Case& c : {Case{"selection", true}, Case{"default", false}}) {
        SCOPED_TRACE(c.name);
        // Both formats start without bold, so a bold found on the other object can only have
        // leaked from the change.
        selection->SetAttribute(fntBold, false);
        defaults->SetAttribute(fntBold, false);
        IFontProperties* changed = c.selectionFirst ? selection.Get() : defaults.Get();
        IFontProperties* other = c.selectionFirst ? defaults.Get() : selection.Get();
        changed->SetAttribute(fntBold, true);
        EXPECT_TRUE(changed->GetAttribute(fntBold));
        EXPECT_FALSE(other->GetAttribute(fntBold));
    }
}

TEST_F(RichTextTest, AttributeChangesTouchOnlyWhatTheyName)
{
    const FontAttributeSet all = Set({fntBold, fntItalic, fntUnderline, fntStrikeOut, fntLink});
    struct Case
    {
        const char* name;
        std::function<void(IFontProperties&)> change;
        std::vector<FontAttributeEnum> after;
    };
    // Each change starts from all five attributes set, so anything it drops beyond its own target
    // shows up as missing from the list.
    const Case cases[] = {
        {"bold off",
         [](IFontProperties& f) { f.SetAttribute(fntBold, false); },
         {fntItalic, fntUnderline, fntStrikeOut, fntLink}},
        {"link off",
         [](IFontProperties& f) { f.SetAttribute(fntLink, false); },
         {fntBold, fntItalic, fntUnderline, fntStrikeOut}},
        {"only italic", [](IFontProperties& f) { f.SetAttributes(Set({fntItalic})); }, {fntItalic}},
        {"link toggled twice",
         [](IFontProperties& f) {
             f.ToggleAttribute(fntLink);
             // The check between the toggles is needed because two toggles that did nothing would
             // end in the same state.
             EXPECT_FALSE(f.GetAttribute(fntLink));
             f.ToggleAttribute(fntLink);
         },
         {fntBold, fntItalic, fntUnderline, fntStrikeOut, fntLink}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selection->SetAttributes(all);
        ASSERT_EQ(Members(selection->GetAttributes()).size(), 5u);
        c.change(*selection);
        EXPECT_EQ(Members(selection->GetAttributes()), c.after);
        // The mask keeps the bits for bold, italic, underline, strike-out and link, and leaves out
        // bit 4, the protected flag. The first four attributes map to the bit of their own value
        // and link moves to bit 5: "link off" gives 1 + 2 + 4 + 8 = 0x0F.
        EXPECT_EQ(SelectionFormat().dwEffects & 0x2F, [&] {
            DWORD bits = 0;
            for (FontAttributeEnum a : c.after)
                bits |= DWORD(1) << (a == fntLink ? 5 : int(a));
            return bits;
        }());
    }
}

TEST_F(RichTextTest, ColourFaceAndSize)
{
    // The system's text colour is kept as automatic and follows a change of it.
    const COLORREF system = GetSysColor(COLOR_WINDOWTEXT);
    selection->SetColor(Paneler::Color(system));
    EXPECT_NE(SelectionFormat().dwEffects & CFE_AUTOCOLOR, 0u);
    const int index = COLOR_WINDOWTEXT;
    const COLORREF changed = RGB(10, 20, 30);
    SetSysColors(1, &index, &changed);
    // An EXPECT and not an ASSERT, so that the system colour is put back on the next line even
    // when this fails.
    EXPECT_EQ(selection->GetColor().ToRGB(), changed);
    SetSysColors(1, &index, &system);
    // Any other colour is the text's own.
    selection->SetColor(Paneler::Color(RGB(200, 0, 0)));
    EXPECT_EQ(SelectionFormat().dwEffects & CFE_AUTOCOLOR, 0u);
    EXPECT_EQ(selection->GetColor().ToRGB(), RGB(200, 0, 0));

    const std::u16string face40 = u"Abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    ASSERT_EQ(face40.size(), 40u);
    selection->SetName(face40.c_str());
    // The format's face name field has 32 places including the terminator, so 31 of the 40
    // characters remain.
    EXPECT_EQ(std::u16string(selection->GetName().c_str()), face40.substr(0, 31));
    selection->SetName(u"Arial");
    EXPECT_EQ(selection->GetName(), u"Arial");

    selection->SetSize(10);
    EXPECT_EQ(selection->GetSize(), 10);
    // The window measures in twips, 20 to a point: 10 points are 200.
    EXPECT_EQ(SelectionFormat().yHeight, 200);
    CHARFORMAT2W cf = SelectionFormat();
    // Limits the change to the size, so the other values read with the format are not written
    // back.
    cf.dwMask = CFM_SIZE;
    cf.yHeight = 250; // not a whole number of points
    SendMessageW(edit->GetHandle(), EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&cf));
    // 250 twips are 12.5 points, reported as 12.
    EXPECT_EQ(selection->GetSize(), 12);
}

TEST_F(RichTextTest, ScriptsMoveTheTextAndLendTwoPoints)
{
    struct Step
    {
        FontScriptEnum script;
        int offset;
        int size;
    };
    struct Case
    {
        int start;
        std::vector<Step> steps;
    };
    // Leaving the baseline takes two points off and returning gives them back: 12, 10, 12. Going
    // straight from superscript to subscript does not take them twice. A size of 4 is not reduced,
    // yet the return still adds two and ends at 6.
    const Case cases[] = {
        {12,
         {{fnsSuperscript, 30, 10},
          {fnsSubscript, -30, 10},
          {fnsNone, 0, 12},
          {fnsNone, 0, 12}}}, // the same script again changes nothing
        {4, {{fnsSuperscript, 30, 4}, {fnsNone, 0, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The expected steps assume text on the baseline, so the offset is cleared before the
        // starting size is set.
        selection->SetVerticalOffset(0);
        selection->SetSize(c.start);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(int(s.script));
            selection->SetScript(s.script);
            EXPECT_EQ(selection->GetScript(), s.script);
            EXPECT_EQ(selection->GetVerticalOffset(), s.offset);
            EXPECT_EQ(selection->GetSize(), s.size);
        }
    }
}

TEST_F(RichTextTest, ParagraphIndentsBulletsAndTabs)
{
    paragraph->SetFirstIndent(3);
    paragraph->SetRightIndent(5);
    paragraph->SetAlignment(talCenter);
    // Indents are given in points and sent in twips: 3 * 20 = 60.
    EXPECT_EQ(ParaFormat().dxStartIndent, 60);
    EXPECT_EQ(paragraph->GetFirstIndent(), 3);
    EXPECT_EQ(paragraph->GetRightIndent(), 5);
    EXPECT_EQ(paragraph->GetAlignment(), talCenter);
    EXPECT_EQ(edit->GetAlignmentFromControl(), talCenter);

    struct Case
    {
        int leftBefore;
        int leftAfter;
    };
    // Turning bullets on changes the left indent in both directions: an indent of 0 becomes 10,
    // and one of 12 becomes 0.
    for (const Case& c : {Case{0, 10}, Case{12, 0}}) {
        SCOPED_TRACE(c.leftBefore);
        // Bullets from the previous round are removed first, so that setting them below is a real
        // change. The indent follows, since it is the starting value for that change.
        paragraph->SetNumbering(pnsNone);
        paragraph->SetLeftIndent(c.leftBefore);
        paragraph->SetNumbering(pnsBullet);
        EXPECT_EQ(paragraph->GetNumbering(), pnsBullet);
        EXPECT_EQ(paragraph->GetLeftIndent(), c.leftAfter);
        paragraph->SetNumbering(pnsNone); // leaves the indent alone
        EXPECT_EQ(paragraph->GetNumbering(), pnsNone);
        EXPECT_EQ(paragraph->GetLeftIndent(), c.leftAfter);
    }

    // The counts below are absolute, so the paragraph must start without any stops of its own.
    ASSERT_EQ(paragraph->GetTabCount(), 0);
    paragraph->SetTabPosition(0, 36);
    EXPECT_EQ(ParaFormat().rgxTabs[0], 720);
    EXPECT_EQ(paragraph->GetTabCount(), 1);
    EXPECT_EQ(paragraph->GetTabPosition(0), 36);
    // Outside the 32 stops nothing is read or written.
    for (int index : {-1, 32, 40}) {
        SCOPED_TRACE(index);
        paragraph->SetTabPosition(index, 72);
        EXPECT_EQ(paragraph->GetTabPosition(index), 0);
        EXPECT_EQ(paragraph->GetTabCount(), 1);
    }
    paragraph->SetTabPosition(2, 90);
    // The count reaches up to the highest stop set, so writing index 2 makes it 3, including stop
    // 1, which was not given a position here.
    EXPECT_EQ(paragraph->GetTabCount(), 3);
    paragraph->SetTabCount(1);
    EXPECT_EQ(paragraph->GetTabCount(), 1);
    EXPECT_EQ(paragraph->GetTabPosition(0), 36);
    // More than the format can hold is asked for; the count in the window must stay within the
    // size of its array.
    paragraph->SetTabCount(100);
    EXPECT_LE(ParaFormat().cTabCount, MAX_TAB_STOPS);
}

TEST_F(RichTextTest, Margins)
{
    EXPECT_EQ(rich->GetTopMargin(), 0);
    EXPECT_EQ(rich->GetBottomMargin(), 0);
    // The vertical margins accept a value without effect and keep reading 0, while the left and
    // right ones below return what was set.
    rich->SetTopMargin(9);
    rich->SetBottomMargin(9);
    EXPECT_EQ(rich->GetTopMargin(), 0);
    EXPECT_EQ(rich->GetBottomMargin(), 0);
    rich->SetLeftMargin(7);
    rich->SetRightMargin(11);
    EXPECT_EQ(rich->GetLeftMargin(), 7);
    EXPECT_EQ(rich->GetRightMargin(), 11);
    EXPECT_TRUE(rich->GetRichText().IsRichText());
}

TEST_F(RichTextTest, BadValuesStopBeforeAnythingIsSent)
{
    struct Case
    {
        const char* condition;
        std::function<void()> call;
    };
    // 7 and -1 lie on either side of the known attributes. pnsNumber is a proper enumerator, but
    // one that SupportsNumbering denies, and setting it is refused as well.
    const Case cases[] = {
        {"attr == fntLink", [&] { selection->SetAttribute(FontAttributeEnum(7), true); }},
        {"attr == fntLink", [&] { selection->GetAttribute(FontAttributeEnum(7)); }},
        {"attr == fntLink", [&] { selection->ToggleAttribute(FontAttributeEnum(-1)); }},
        {"newValue == fnsNone", [&] { selection->SetScript(FontScriptEnum(3)); }},
        {"Value != pnsNumber", [&] { paragraph->SetNumbering(pnsNumber); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // Character and paragraph formats are counted together, so one comparison covers every
        // case: the check must fail before either message is sent.
        const int sets = edit->Count(EM_SETCHARFORMAT) + edit->Count(EM_SETPARAFORMAT);
        const std::string text = KelmarTest::RaisedText(c.call);
        EXPECT_EQ(KelmarTest::AssertedCondition(text), c.condition);
        EXPECT_NE(text.find("FILE=source\\knobwork_richedit_impl"), std::string::npos) << text;
        EXPECT_EQ(edit->Count(EM_SETCHARFORMAT) + edit->Count(EM_SETPARAFORMAT), sets);
    }
}

TEST_F(RichTextTest, DefaultPropertiesAreAssignedFromTheSameImplementationOnly)
{
    // The control's own default object: nothing happens.
    const int sets = edit->Count(EM_SETCHARFORMAT);
    // This is the very object the control already uses, obtained in SetUp, so no format message
    // may go out.
    rich->SetDefaultFontProperties(defaults);
    EXPECT_EQ(edit->Count(EM_SETCHARFORMAT), sets);

    // Another object of the kind: the default format takes its control, scope and
    // format.
    selection->SetAttributes(Set({fntUnderline}));
    selection->SetSize(14);
    rich->SetDefaultFontProperties(selection);
    EXPECT_EQ(Members(rich->GetDefaultFontProperties()->GetAttributes()),
              std::vector<FontAttributeEnum>{fntUnderline});
    EXPECT_EQ(rich->GetDefaultFontProperties()->GetSize(), 14);
    // "Erste" was changed to 14 above; now another word is selected and set to 9. The default
    // object reports 9 because it took over the selection scope and reads the window live, not a
    // copy of the values.
    edit->Select(6, 5); // "Zeile": the default object now follows the selection
    selection->SetSize(9);
    EXPECT_EQ(rich->GetDefaultFontProperties()->GetSize(), 9);

    // Properties of another implementation fail the cast.
    struct Foreign : Holdwell::UnknownImplBase, IFontProperties
    {
        using Holdwell::UnknownImplBase::AddRef;
        using Holdwell::UnknownImplBase::QueryInterface;
        using Holdwell::UnknownImplBase::Release;
        bool GetAttribute(FontAttributeEnum) override { return false; }
        FontAttributeSet GetAttributes() override { return {}; }
        Paneler::Color GetColor() override { return {}; }
        StringW GetName() override { return {}; }
        FontScriptEnum GetScript() override { return fnsNone; }
        int GetSize() override { return 0; }
        int GetVerticalOffset() override { return 0; }
        bool IsReadOnly() override { return true; }
        void SetAttribute(FontAttributeEnum, bool) override {}
        void SetAttributes(FontAttributeSet) override {}
        void SetColor(Paneler::Color) override {}
        void SetName(const StringW&) override {}
        void SetScript(FontScriptEnum) override {}
        void SetSize(int) override {}
        void SetVerticalOffset(int) override {}
        void ToggleAttribute(FontAttributeEnum) override {}
        // Answers for the font properties interface and otherwise clears the pointer, as COM
        // requires of a failed query.
        HRESULT QueryInterface_(REFIID iid, void** object) override
        {
            if (Holdwell::AnswerInterface<IFontProperties>(iid, this, object))
                return S_OK;
            *object = nullptr;
            return E_NOINTERFACE;
        }
    };
    const Holdwell::CoPtr<IFontProperties> foreign(new Holdwell::UnknownImplT<Foreign>);
    const std::string text = KelmarTest::RaisedText([&] { rich->SetDefaultFontProperties(foreign); });
    EXPECT_NE(text.find("Could not cast"), std::string::npos) << text;
}

TEST_F(RichTextTest, PropertiesKeptPastTheirControlAnswerAsOwnerless)
{
    // Properties of another control that this one's default format took over.
    auto* second = new RichEdit;
    second->CreateWnd(popup);
    {
        IRichTextControl* secondRich = nullptr;
        second->QueryInterface(uuidT<IRichTextControl>::uuid(), reinterpret_cast<void**>(&secondRich));
        // From here on the first control's default object refers to the second control, so the two
        // can lose their owners at different times.
        rich->SetDefaultFontProperties(secondRich->GetSelectionFontProperties());
        secondRich->Release();
    }
    second->Release(); // the default object now points to nothing

    rich->Release();
    // Set to null so that TearDown does not release it again; the same goes for the control below.
    rich = nullptr;
    edit->Release();
    edit = nullptr;

    // Both objects are still held by the fixture but have no control left. Setters must do
    // nothing, and getters must answer with neutral values instead of reaching for a window that
    // is gone.
    for (IFontProperties* font : {selection.Get(), defaults.Get()}) {
        font->SetAttribute(fntBold, true);
        font->SetSize(20);
        font->SetName(u"Arial");
        font->SetScript(fnsSuperscript);
        EXPECT_FALSE(font->GetAttribute(fntBold));
        EXPECT_TRUE(font->GetAttributes().IsEmpty());
        // With no format to read, the colour falls back to the system's text colour.
        EXPECT_EQ(font->GetColor().ToRGB(), GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(font->GetName(), u"");
        EXPECT_EQ(font->GetSize(), 0);
        EXPECT_EQ(font->GetVerticalOffset(), 0);
        EXPECT_EQ(font->GetScript(), fnsNone);
        EXPECT_TRUE(font->IsReadOnly());
    }
    paragraph->SetLeftIndent(5);
    paragraph->SetTabPosition(0, 36);
    paragraph->SetNumbering(pnsBullet);
    // The indent of 5 was dropped, not stored for later, and so were the tab stop and the bullet.
    EXPECT_EQ(paragraph->GetLeftIndent(), 0);
    EXPECT_EQ(paragraph->GetTabCount(), 0);
    EXPECT_EQ(paragraph->GetNumbering(), pnsNone);
    EXPECT_EQ(paragraph->GetAlignment(), talLeftJustify);
    EXPECT_TRUE(paragraph->IsReadOnly());
}

} // namespace
