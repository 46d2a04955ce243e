// Short-cuts and their texts. A key's text is a string of the table in both
// languages; the numeric pad's keys other than its digits have one fixed name for
// both, and letters, digits and F1 ... F24 are written as themselves.
#include "platform/vcl/vcl_menus.h"

#include "vcl_resources.h"

#include <platform/resources.h>

namespace Vcl {
namespace Private {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_SC_SHIFT, u"Umsch+", u"Shift+"}, {IDS_SC_CTRL, u"Strg+", u"Ctrl+"},
    {IDS_SC_ALT, u"Alt+", u"Alt+"},       {IDS_SC_BKSP, u"R\u00FCck", u"BkSp"},
    {IDS_SC_TAB, u"Tab", u"Tab"},         {IDS_SC_ESC, u"Esc", u"Esc"},
    {IDS_SC_ENTER, u"Eingabe", u"Enter"}, {IDS_SC_SPACE, u"Leer", u"Space"},
    {IDS_SC_PGUP, u"Bild auf", u"PgUp"},  {IDS_SC_PGDN, u"Bild ab", u"PgDn"},
    {IDS_SC_END, u"Ende", u"End"},        {IDS_SC_HOME, u"Pos1", u"Home"},
    {IDS_SC_LEFT, u"Links", u"Left"},     {IDS_SC_UP, u"Oben", u"Up"},
    {IDS_SC_RIGHT, u"Rechts", u"Right"},  {IDS_SC_DOWN, u"Unten", u"Down"},
    {IDS_SC_INS, u"Einfg", u"Ins"},       {IDS_SC_DEL, u"Entf", u"Del"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

namespace {

using Private::ResourceId;

// The keys whose names are strings of the table.
struct NamedKey
{
    std::uint16_t key;
    ResourceId id;
};
constexpr NamedKey kNamedKeys[] = {
    {platform::VK_BACK, Private::IDS_SC_BKSP},   {platform::VK_TAB, Private::IDS_SC_TAB},
    {platform::VK_ESCAPE, Private::IDS_SC_ESC},  {platform::VK_RETURN, Private::IDS_SC_ENTER},
    {platform::VK_SPACE, Private::IDS_SC_SPACE}, {platform::VK_PRIOR, Private::IDS_SC_PGUP},
    {platform::VK_NEXT, Private::IDS_SC_PGDN},   {platform::VK_END, Private::IDS_SC_END},
    {platform::VK_HOME, Private::IDS_SC_HOME},   {platform::VK_LEFT, Private::IDS_SC_LEFT},
    {platform::VK_UP, Private::IDS_SC_UP},       {platform::VK_RIGHT, Private::IDS_SC_RIGHT},
    {platform::VK_DOWN, Private::IDS_SC_DOWN},   {platform::VK_INSERT, Private::IDS_SC_INS},
    {platform::VK_DELETE, Private::IDS_SC_DEL},
};

struct Modifier
{
    TShortCut bit;
    ResourceId id;
};
constexpr Modifier kModifiers[] = {
    {scShift, Private::IDS_SC_SHIFT}, {scCtrl, Private::IDS_SC_CTRL}, {scAlt, Private::IDS_SC_ALT}};

AnsiString TextIn(ResourceId id, std::uint16_t language)
{
    char16_t buffer[64] = {};
    platform::LoadStringLang(PLATFORM_THIS_MODULE(), id, language, buffer, 64);
    return AnsiString(buffer);
}

// The key's name without a language's table: letters, digits, the pad and F keys.
AnsiString FixedName(std::uint16_t key)
{
    AnsiString name;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return name += char(key);
    if (key >= platform::VK_NUMPAD0 && key <= platform::VK_NUMPAD9)
        return name += char('0' + key - platform::VK_NUMPAD0);
    switch (key) {
    case platform::VK_MULTIPLY:
        return "Num *";
    case platform::VK_ADD:
        return "Num +";
    case platform::VK_SUBTRACT:
        return "Num -";
    case platform::VK_DIVIDE:
        return "Num /";
    case platform::VK_DECIMAL:
        return "Num .";
    default:
        break;
    }
    if (key >= platform::VK_F1 && key < platform::VK_F1 + 24)
        return AnsiString::_Format("F%d", key - platform::VK_F1 + 1);
    return AnsiString();
}

// The key's name in the language (0: the current one).
AnsiString KeyName(std::uint16_t key, std::uint16_t language)
{
    for (const NamedKey& named : kNamedKeys)
        if (named.key == key)
            return language ? TextIn(named.id, language) : Private::ResText(named.id);
    return FixedName(key);
}

// `text` starts with `front`, ignoring case: it is taken off.
bool TakeFront(Textura::LightStringT<char>& text, const AnsiString& front)
{
    const int n = front.Length();
    if (n == 0 || text.Length() < n || !AnsiSameText(Textura::LightStringT<char>(text.c_str(), n), front))
        return false;
    text = Textura::LightStringT<char>(text.c_str() + n, text.Length() - n);
    return true;
}

constexpr std::uint16_t kLanguages[] = {platform::kLangIdEnglish, platform::kLangIdGerman};

} // namespace

TShortCut ShortCut(std::uint16_t key, TShiftState shift)
{
    if (key & 0xFF00)
        return 0; // no short-cut of a key beyond the byte
    TShortCut result = key;
    if (shift.Contains(ssShift))
        result |= scShift;
    if (shift.Contains(ssCtrl))
        result |= scCtrl;
    if (shift.Contains(ssAlt))
        result |= scAlt;
    return result;
}

void ShortCutToKey(TShortCut shortCut, std::uint16_t& key, TShiftState& shift)
{
    key = shortCut & 0xFF;
    shift = {};
    if (shortCut & scShift)
        shift.Include(ssShift);
    if (shortCut & scCtrl)
        shift.Include(ssCtrl);
    if (shortCut & scAlt)
        shift.Include(ssAlt);
}

AnsiString ShortCutToText(TShortCut shortCut)
{
    const AnsiString name = KeyName(shortCut & 0xFF, 0);
    if (name.IsEmpty())
        return name;
    AnsiString text;
    for (const Modifier& m : kModifiers)
        if (shortCut & m.bit)
            text += Private::ResText(m.id);
    return text + name;
}

TShortCut TextToShortCut(const AnsiString& text)
{
    Textura::LightStringT<char> rest(text.c_str(), text.Length());
    TShortCut modifiers = 0;
    for (bool took = true; took;) {
        took = false;
        for (const Modifier& m : kModifiers)
            for (std::uint16_t language : kLanguages)
                if (!took && TakeFront(rest, TextIn(m.id, language))) {
                    modifiers |= m.bit;
                    took = true;
                }
    }
    if (rest.Length() == 0)
        return 0;
    // The lowest key whose name matches, as the digits come before the pad's.
    for (std::uint16_t key = 1; key <= 0xFF; ++key)
        for (std::uint16_t language : kLanguages) {
            const AnsiString name = KeyName(key, language);
            if (!name.IsEmpty() && AnsiSameText(rest, name))
                return TShortCut(key | modifiers);
        }
    return 0;
}

} // namespace Vcl
