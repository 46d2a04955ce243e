/*
 * Checks how ShortCut reads key combinations from text, shows them again, compares them, matches
 * them against the keyboard and is written out with its field definition. Most tests build a
 * shortcut through Parsed and then look at its key and modifiers, its display text or its order
 * relative to another one. The matching tests replace the platform's key state provider with
 * HeldKeys, which answers from the shared set g_down. That set therefore has to be filled before
 * MatchKey is called, and the fixture restores the earlier provider afterwards.
 */
#include "KelmarDef_TestSupport.h"

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_ListSources.h>
#include <KelmarDef_ShortCut.h>

#include <kelmar/testing/Raised.h>

#include <platform/keyboard.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

// Returns the shortcut even when its text is refused, so a caller can look at what it holds then.
// The verdict is handed out only if accepted is given.
ShortCutPtr Parsed(const std::u16string& text, bool* accepted = nullptr)
{
    const ShortCutPtr shortCut = ShortCut::Create(false);
    const bool result = shortCut->InterpretString(S(text));
    if (accepted)
        *accepted = result;
    return shortCut;
}

// The low byte is the virtual key and the high byte its shift state, so "A" gives 0x141 and "a"
// gives 0x41. The result is 0 when no key is held.
unsigned short KeyOf(const ShortCutPtr& shortCut)
{
    unsigned short key, modifiers;
    shortCut->GetShortCut(key, modifiers);
    return key;
}

unsigned short ModifiersOf(const ShortCutPtr& shortCut)
{
    unsigned short key, modifiers;
    shortCut->GetShortCut(key, modifiers);
    return modifiers;
}

// For failure messages: the text with every unit above 0x7E as "?".
std::string Show(const std::u16string& text)
{
    std::string shown;
    for (const char16_t c : text)
        shown += c < 0x7F ? static_cast<char>(c) : '?';
    return shown;
}

constexpr unsigned short kAlt = ShortCut::modAlt, kShift = ShortCut::modShift, kCtrl = ShortCut::modCtrl;

TEST(ShortCut, ReadsKeyCombinations)
{
    // Modifiers have to come before the key and may not repeat: "a+Ctrl" is refused with nothing
    // held, while "Ctrl+Ctrl+a" is refused with Ctrl still held. A function key replaces the key
    // read before it, so "F2+F3" ends at 0x72, but a second character is refused and the first one
    // stays, as in "Ctrl+a+b".
    const struct
    {
        std::u16string text;
        bool accepted;
        unsigned short key, modifiers; // what is held afterwards, also after a refusal
    } cases[] = {
        {u"Ctrl+a", true, 0x41, kCtrl},
        {u"ctrl + a", true, 0x41, kCtrl},
        {u" CTRL\t+\ta ", true, 0x41, kCtrl},
        {u"Ctrl+A", true, 0x141, kCtrl}, // the shift state in the high byte
        {u"Shift+Alt+!", true, 0x131, kShift | kAlt},
        {u"F2", true, 0x71, 0},
        {u"f12", true, 0x7B, 0},
        {u"F2+F3", true, 0x72, 0},
        {u"Ctrl+a+F5", true, 0x74, kCtrl},
        {u"Ctrl+Word", true, 0, kCtrl},
        {u"Ctrl", true, 0, kCtrl},
        {u"Ctrl+", true, 0, kCtrl},
        {u"Ctrl+\u00e4", true, 0, kCtrl}, // the layout cannot type it: no key
        {u"F13", false, 0, 0},
        {u"a+Ctrl", false, 0, 0},
        {u"Ctrl+Ctrl+a", false, 0, kCtrl},
        {u"Ctrl+a+b", false, 0x41, kCtrl},
        {u"Ctrl+\u00e4+b", false, 0, kCtrl},
        {u"Ctrl a", false, 0, kCtrl},
        {u"", false, 0, 0},
        {u"   ", false, 0, 0},
    };
    for (const auto& c : cases) {
        const ShortCutPtr shortCut = ShortCut::Create(false);
        // The value is set before the text is read, to show that neither an accepted nor a refused
        // text touches it.
        shortCut->SetValue(u"kept");
        EXPECT_EQ(c.accepted, shortCut->InterpretString(S(c.text))) << Show(c.text);
        EXPECT_EQ(c.key, KeyOf(shortCut)) << Show(c.text);
        EXPECT_EQ(c.modifiers, ModifiersOf(shortCut)) << Show(c.text);
        EXPECT_EQ(u"kept", Wide(shortCut->GetValue()));
    }
    // A refusal after an accepted text leaves nothing of the earlier combination.
    const ShortCutPtr shortCut = Parsed(u"Alt+F4");
    EXPECT_FALSE(shortCut->InterpretString(S(u"b+Ctrl")));
    EXPECT_EQ(0, KeyOf(shortCut) | ModifiersOf(shortCut));
}

// The display text puts modifiers in the order Alt, Shift, Ctrl, whatever order was read. The case
// of a letter is kept because it carries the shift state. A character without a key on the layout
// is still shown, so its text has to be held apart from the key, which is 0.
TEST(ShortCut, DisplayTextsReadBackToTheSameCombination)
{
    const struct
    {
        std::u16string text, display;
    } cases[] = {
        {u"Ctrl+Shift+Alt+1", u"Alt+Shift+Ctrl+1"},
        {u"ctrl+a", u"Ctrl+a"},
        {u"Ctrl+A", u"Ctrl+A"},
        {u"Alt+;", u"Alt+;"},
        {u"Alt+:", u"Alt+:"},
        {u"f2", u"F2"},
        {u"Shift+Ctrl+F11", u"Shift+Ctrl+F11"},
        {u"ctrl + shift", u"Shift+Ctrl"},
        {u"Ctrl+\u00e4", u"Ctrl+\u00e4"},
    };
    for (const auto& c : cases) {
        const ShortCutPtr shortCut = Parsed(c.text);
        EXPECT_EQ(c.display, Wide(shortCut->GetShortCutAsString()));
        bool accepted = false;
        const ShortCutPtr back = Parsed(c.display, &accepted);
        EXPECT_TRUE(accepted) << Show(c.display);
        EXPECT_EQ(0, back->Compare(*shortCut)) << Show(c.display);
    }
    EXPECT_EQ(u"", Wide(ShortCut::Create(false)->GetShortCutAsString()));
    for (int n = 1; n <= 12; ++n) {
        const std::u16string name = u"F" + Wide(Textura::StringT<char16_t>().FromInt(n));
        // Dropping the "F" from the name leaves the number, so "f12" is read and "F12" has to be
        // shown. Function keys have consecutive codes: for 12 the key is 0x70 + 11 = 0x7B.
        const ShortCutPtr shortCut = Parsed(u"f" + name.substr(1));
        EXPECT_EQ(platform::VK_F1 + n - 1, KeyOf(shortCut));
        EXPECT_EQ(name, Wide(shortCut->GetShortCutAsString()));
    }

    // Every character a shortcut can name, with every set of modifiers.
    for (char16_t ch = 0x21; ch < 0x7F; ++ch) {
        // The plus sign separates the parts of a combination, so it is left out as a key.
        if (ch == u'+')
            continue;
        for (const std::u16string modifiers : {u"Ctrl+", u"Alt+Shift+", u"shift+"}) {
            const ShortCutPtr shortCut = Parsed(modifiers + ch);
            ASSERT_NE(0, KeyOf(shortCut));
            const ShortCutPtr back = Parsed(Wide(shortCut->GetShortCutAsString()));
            EXPECT_EQ(0, back->Compare(*shortCut)) << Show(Wide(shortCut->GetShortCutAsString()));
        }
    }
}

// Compare and GetHashValue look at the combination and leave the value out. Adding an equal
// combination to a field keeps the entry already there, so "first" survives and "second" is
// dropped. Two shortcuts without a key still differ by their character, which makes three entries
// out of four additions.
TEST(ShortCut, OneCombinationIsOneEntryWhateverItsValue)
{
    const ShortCutPtr first = Parsed(u"Ctrl+a"), second = Parsed(u"ctrl + a");
    first->SetValue(u"first");
    second->SetValue(u"second");
    EXPECT_EQ(0, first->Compare(*second));
    EXPECT_EQ(first->GetHashValue(), second->GetHashValue());
    EXPECT_LT(first->Compare(*Parsed(u"Ctrl+b")), 0);
    EXPECT_GT(Parsed(u"Alt+Ctrl+a")->Compare(*first), 0);
    EXPECT_NE(0, Parsed(u"Ctrl+\u00e4")->Compare(*Parsed(u"Ctrl+\u00f6")));

    const FieldDefPtr field = FieldDef::Create(true);
    field->AddShortCut(first);
    field->AddShortCut(second);
    field->AddShortCut(Parsed(u"Ctrl+\u00e4"));
    field->AddShortCut(Parsed(u"Ctrl+\u00f6"));
    EXPECT_EQ(3, field->GetShortCutCount());
    // Collecting into a set keeps the expectation independent of the order in which the field
    // iterates.
    std::set<std::u16string> values;
    for (auto it = field->GetShortCutsIterator(); !it.AtEnd(); it.Next())
        values.insert(Wide(it.c_At()->GetShortCutAsString()) + u"=" + Wide(it.c_At()->GetValue()));
    EXPECT_EQ((std::set<std::u16string>{u"Ctrl+a=first", u"Ctrl+\u00e4=", u"Ctrl+\u00f6="}), values);
    vosk::ArrayT<ShortCutPtr> all;
    vosk::ArrayInserterT<ShortCutPtr> inserter(&all);
    field->GetShortCuts(inserter);
    EXPECT_EQ(3, all.Count());
}

// The keys the test holds down, as the user interface's provider would report them.
std::set<int> g_down;

// The high bit says that the key is down, as in the result of the Windows GetKeyState function.
std::int16_t HeldKeys(int vk)
{
    return g_down.count(vk) ? static_cast<std::int16_t>(0x8000) : 0;
}

// The provider is global to the process, so the one returned by SetUp's call is put back in
// TearDown. Otherwise later tests would go on asking HeldKeys.
class ShortCutMatching : public ::testing::Test
{
protected:
    void SetUp() override { m_previous = platform::SetKeyStateProvider(&HeldKeys); }
    void TearDown() override
    {
        platform::SetKeyStateProvider(m_previous);
        g_down.clear();
    }

private:
    platform::KeyStateProvider m_previous = nullptr;
};

// A modifier too many fails just as one too few does. "Ctrl+A" needs Shift held because its key is
// 0x141, yet the pressed key is passed as the plain code 'A', and passing 0x141 does not match. A
// shortcut without a key does not match a pressed key of 0 either.
TEST_F(ShortCutMatching, ExactModifiersOnly)
{
    const struct
    {
        std::u16string text;
        int pressed;
        std::set<int> down;
        bool matches;
    } cases[] = {
        {u"Ctrl+a", 'A', {platform::VK_CONTROL}, true},
        {u"Ctrl+a", 'A', {platform::VK_CONTROL, platform::VK_MENU}, false},
        {u"Ctrl+a", 'A', {platform::VK_CONTROL, platform::VK_SHIFT}, false},
        {u"Ctrl+a", 'A', {}, false},
        {u"Ctrl+a", 'B', {platform::VK_CONTROL}, false},
        {u"Ctrl+A", 'A', {platform::VK_CONTROL, platform::VK_SHIFT}, true},
        {u"Ctrl+A", 'A', {platform::VK_CONTROL}, false},
        {u"Ctrl+A", 0x141, {platform::VK_CONTROL, platform::VK_SHIFT}, false},
        {u"Alt+Shift+Ctrl+1", '1', {platform::VK_CONTROL, platform::VK_SHIFT, platform::VK_MENU}, true},
        {u"F2", platform::VK_F2, {}, true},
        {u"F2", platform::VK_F2, {platform::VK_SHIFT}, false},
        {u"Ctrl+\u00e4", 0, {platform::VK_CONTROL}, false},
        {u"Ctrl", 0, {platform::VK_CONTROL}, false},
    };
    for (const auto& c : cases) {
        g_down = c.down;
        EXPECT_EQ(c.matches, Parsed(c.text)->MatchKey(c.pressed)) << Show(c.text) << " " << c.pressed;
    }
}

TEST(ShortCut, FieldDefinitionWritesItsShortCutsAfterItsListSources)
{
    const FieldDefPtr field = FieldDef::Create(false);
    const TagPtr tag = CreateTag(false);
    tag->SetID(u"A");
    field->SetTag(tag);
    const ShortCutPtr shortCut = Parsed(u"shift+ctrl+A");
    // The ampersand and the quotes have to come out escaped in the attribute, and the lower-case
    // modifiers in their display form.
    shortCut->SetValue(u"x & \"y\"");
    field->AddShortCut(shortCut);
    field->SetListSource(0x409, CreateNoneListSource(0x409, false));
    const FieldDefPtr child = FieldDef::Create(false);
    const TagPtr childTag = CreateTag(false);
    childTag->SetID(u"C");
    child->SetTag(childTag);
    field->AddChild(child);
    const std::string written = Written(*field);
    // Writing an equal list source by itself gives the text to look for, so this test does not
    // depend on how a list source is written.
    const std::size_t source = written.find(Written(*CreateNoneListSource(0x409, false)));
    const std::size_t shortCutAt =
        written.find("<kx:ShortCut ShortCut=\"Shift+Ctrl+A\" Value=\"x &amp; &quot;y&quot;\"/>");
    const std::size_t childAt = written.find("<kx:FieldDef Tag=\"C\"/>");
    ASSERT_NE(std::string::npos, source) << written;
    ASSERT_NE(std::string::npos, shortCutAt) << written;
    EXPECT_LT(source, shortCutAt);
    EXPECT_LT(shortCutAt, childAt);
}

} // namespace
