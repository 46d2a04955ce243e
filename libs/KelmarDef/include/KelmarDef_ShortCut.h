// Keyboard shortcuts of field definitions: a key combination that inserts a text
// value into the field. Definition files give the combination as modifier names
// and a key joined by "+" ("Ctrl+Shift+F2", "Alt+a"); the display text that
// GetShortCutAsString makes is also the stored form, and reads back to the same
// combination.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

namespace KelmarDef {

class ShortCut;
using ShortCutPtr = Holdwell::AutoPtr<ShortCut>;
using ShortCutPtrC = Holdwell::AutoPtrC<ShortCut>;

// Made complete with Holdwell::AutoObjectBase (see Create).
class ShortCut : public Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    // The modifier bits.
    enum : unsigned short
    {
        modAlt = 1,
        modShift = 2,
        modCtrl = 4,
    };

    explicit ShortCut(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}
    static ShortCutPtr Create(bool threadSafe);

    // Reads "Ctrl+a", "shift + F2" and the like (names in any case, blanks around
    // "+"): any of Alt, Shift and Ctrl once each, then at most one key, F1 to F12
    // or one character; a character needs a modifier before it. Other words are
    // skipped. False for a malformed text or one that names neither modifier nor
    // key; the combination then holds what was read up to the fault, and the value
    // is never touched.
    bool InterpretString(const LightString& text);
    // The modifiers in the order Alt, Shift, Ctrl, then the key: "F1" to "F12", a
    // digit, or the character the key types with the shift state it was read with
    // ("Ctrl+A" for a key read from "A"). Modifiers without key show alone; an empty
    // combination shows as "".
    String GetShortCutAsString() const;
    // The key is a virtual-key code, or the keyboard's scan of a character (code in
    // the low byte, shift state in the high byte); 0 for none, also for a character
    // the keyboard cannot type.
    void GetShortCut(unsigned short& key, unsigned short& modifiers) const;
    // The pressed virtual key is this key and exactly the shortcut's modifiers (a
    // shift state of the key counts as its modifiers) are down now.
    bool MatchKey(int key) const;

    String GetValue() const { return m_Value; }
    void SetValue(const String& value) { m_Value = value; }

    // Key, then modifiers, then an untypeable character; the value plays no part.
    int Compare(const ShortCut& other) const;
    int GetHashValue() const;

    // A field definition's table of shortcuts: one entry per combination.
    struct HashTableTraits
    {
        template <class P>
        static int HashValue(const P& shortCut)
        {
            return shortCut->GetHashValue();
        }
        template <class P, class Q>
        static bool Equal(const P& a, const Q& b)
        {
            return a->Compare(*b) == 0;
        }
    };

private:
    unsigned short m_nKey = 0;
    unsigned short m_nModifiers = 0;
    // A character key the keyboard layout cannot type ("Ctrl+ä" on a US layout):
    // kept, so that the stored text survives, with key 0, so that it matches no
    // key press.
    char16_t m_UntypeableChar = 0;
    String m_Value;
};

} // namespace KelmarDef
