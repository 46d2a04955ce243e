#include <KelmarDef_ShortCut.h>

#include <Faulter_Errors.h>
#include <Textura_Functions.h>
#include <vosk_HashTraits.h>

#include <platform/keyboard.h>

#include <cstdint>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_shortcuts";

using LightString = ShortCut::LightString;
using String = ShortCut::String;

// ASCII names, compared ignoring case.
bool IsName(const char16_t* token, int length, const char* name)
{
    int i = 0;
    for (; i < length && name[i]; ++i) {
        char16_t c = token[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        char n = name[i];
        if (n >= 'a' && n <= 'z')
            n = static_cast<char>(n - 'a' + 'A');
        if (c != static_cast<char16_t>(n))
            return false;
    }
    return i == length && !name[i];
}

// 1 to 12 for "F1" to "F12" in any case, else 0.
int FunctionKeyNumber(const char16_t* token, int length)
{
    for (int n = 1; n <= 12; ++n) {
        char name[4] = {'F', static_cast<char>(n < 10 ? '0' + n : '1'),
                        static_cast<char>(n < 10 ? 0 : '0' + n - 10), 0};
        if (IsName(token, length, name))
            return n;
    }
    return 0;
}

// The modifier bits of a keyboard scan's shift state.
unsigned short ShiftStateModifiers(unsigned short key)
{
    const int state = key >> 8;
    unsigned short modifiers = 0;
    if (state & platform::KEYSCAN_SHIFT)
        modifiers |= ShortCut::modShift;
    if (state & platform::KEYSCAN_CTRL)
        modifiers |= ShortCut::modCtrl;
    if (state & platform::KEYSCAN_ALT)
        modifiers |= ShortCut::modAlt;
    return modifiers;
}

bool IsDown(int virtKey)
{
    return (platform::GetKeyState(virtKey) & 0x8000) != 0;
}

} // namespace

ShortCutPtr ShortCut::Create(bool threadSafe)
{
    return ShortCutPtr(new Holdwell::AutoObjectBase<ShortCut>(threadSafe));
}

bool ShortCut::InterpretString(const LightString& text)
{
    m_nKey = 0;
    m_nModifiers = 0;
    m_UntypeableChar = 0;
    const char16_t* p = text.c_str();
    const char16_t* const end = p + text.Length();
    const auto skipSpace = [&] {
        while (p < end && Textura::IsSpace(*p))
            ++p;
    };
    while (p < end) {
        skipSpace();
        const char16_t* const token = p;
        while (p < end && !Textura::IsSpace(*p) && *p != u'+')
            ++p;
        const int length = static_cast<int>(p - token);
        unsigned short modifier = 0;
        if (IsName(token, length, "Ctrl"))
            modifier = modCtrl;
        else if (IsName(token, length, "Shift"))
            modifier = modShift;
        else if (IsName(token, length, "Alt"))
            modifier = modAlt;
        if (modifier != 0) {
            if (m_nModifiers & modifier)
                return false;
            m_nModifiers |= modifier;
        } else if (const int f = FunctionKeyNumber(token, length)) {
            m_nKey = static_cast<unsigned short>(platform::VK_F1 + f - 1);
            m_UntypeableChar = 0;
        } else if (length == 1) {
            if (m_nModifiers == 0 || m_nKey != 0 || m_UntypeableChar != 0)
                return false;
            const std::int16_t scan = platform::VkKeyScanW(*token);
            if (scan == -1)
                m_UntypeableChar = *token;
            else
                m_nKey = static_cast<unsigned short>(scan);
        }
        skipSpace();
        if (p == end)
            break;
        if (*p != u'+')
            return false;
        ++p;
    }
    return m_nModifiers != 0 || m_nKey != 0 || m_UntypeableChar != 0;
}

String ShortCut::GetShortCutAsString() const
{
    String text;
    const auto append = [&text](const String& part) {
        if (!text.IsEmpty())
            text += u"+";
        text += part;
    };
    if (m_nModifiers & modAlt)
        append(String(u"Alt"));
    if (m_nModifiers & modShift)
        append(String(u"Shift"));
    if (m_nModifiers & modCtrl)
        append(String(u"Ctrl"));

    String keyText;
    if (m_nKey >= platform::VK_F1 && m_nKey <= platform::VK_F12) {
        keyText = String(u"F") + String().FromInt(m_nKey - platform::VK_F1 + 1);
    } else if (m_nKey >= u'0' && m_nKey <= u'9') {
        keyText += static_cast<char16_t>(m_nKey);
    } else if (m_nKey != 0 || m_UntypeableChar != 0) {
        if (m_nModifiers == 0)
            Faulter::ThrowAssertException("m_nModifiers != 0", kFile, __LINE__);
        if (m_nKey == 0) {
            keyText += m_UntypeableChar;
        } else {
            // The character the key types with the shift state it was read with, so
            // that the text reads back to the same key.
            std::uint8_t state[256] = {};
            const unsigned short shiftState = ShiftStateModifiers(m_nKey);
            if (shiftState & modShift)
                state[platform::VK_SHIFT] = 0x80;
            if (shiftState & modCtrl)
                state[platform::VK_CONTROL] = 0x80;
            if (shiftState & modAlt)
                state[platform::VK_MENU] = 0x80;
            std::uint16_t ch = 0;
            if (platform::ToAscii(m_nKey & 0xFFu, 0, state, &ch, 0) == 1)
                keyText += static_cast<char16_t>(ch & 0xFFu);
        }
    }
    if (!keyText.IsEmpty())
        append(keyText);
    return text;
}

void ShortCut::GetShortCut(unsigned short& key, unsigned short& modifiers) const
{
    key = m_nKey;
    modifiers = m_nModifiers;
}

bool ShortCut::MatchKey(int key) const
{
    if (m_nKey == 0 || key != (m_nKey & 0xFF))
        return false;
    const unsigned short required = m_nModifiers | ShiftStateModifiers(m_nKey);
    return IsDown(platform::VK_SHIFT) == ((required & modShift) != 0) &&
           IsDown(platform::VK_MENU) == ((required & modAlt) != 0) &&
           IsDown(platform::VK_CONTROL) == ((required & modCtrl) != 0);
}

int ShortCut::Compare(const ShortCut& other) const
{
    if (m_nKey != other.m_nKey)
        return static_cast<int>(m_nKey) - static_cast<int>(other.m_nKey);
    if (m_nModifiers != other.m_nModifiers)
        return static_cast<int>(m_nModifiers) - static_cast<int>(other.m_nModifiers);
    return static_cast<int>(m_UntypeableChar) - static_cast<int>(other.m_UntypeableChar);
}

int ShortCut::GetHashValue() const
{
    return vosk::HashTableTraits_Default<int>::HashValue(static_cast<int>(m_nKey) +
                                                         static_cast<int>(m_nModifiers));
}

} // namespace KelmarDef
