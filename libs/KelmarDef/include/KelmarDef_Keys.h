// Document and block keys: fixed-layout texts of a type, a number and a suffix.
//
//   | positions | part   | form                                                 |
//   |-----------|--------|------------------------------------------------------|
//   | 0–7       | type   | trimmed of spaces, padded right with spaces to 8     |
//   | 8–15      | number | trimmed of spaces, padded left with "0" to 8         |
//   | 16–47     | suffix | trimmed of spaces, not padded; absent when empty     |
//
// Formatting never shortens a part: a type or number longer than 8 characters stays
// whole and shifts what follows. The code of a key is number and suffix together
// (from position 8, at most 40 characters). The empty text is the empty key. Keys
// are equal and hash by their text, exactly; they order linguistically (StrCompare)
// by the relational operators and by code units in the ordinal order of the tables
// of key ranges. The traits only keep document and block keys apart as types.
//
// The value of a number field (GetKeyNumber): leading "0"s are dropped; the t
// non-digits that end the field are dropped too and stand for t more digits (the
// value is multiplied by 10^t); the non-digits that now begin it are its prefix; the
// digits after the prefix, up to the next non-digit, are the number (0 when there
// are none). Numbers of keys compare by value, then by prefix. Only a field without
// prefix can be counted down, and only one whose value stays within 8 digits up; a
// key counted up or down gets the plain 8 digits of its new value.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <type_traits>

namespace KelmarDef {

struct DocKeyTraits
{};
struct BlockKeyTraits
{};

template <class Traits>
class KeyT
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    KeyT() = default;
    KeyT(const LightString& type, const LightString& code);
    // Normalises a key text: trimmed, then type, number and suffix cut at their
    // positions and formatted; a text of spaces is the empty key.
    explicit KeyT(const LightString& text);

    static String Copy_(const LightString& type, String code);
    static String Copy_(const LightString& type, const LightString& number, const LightString& suffix);
    static String FormatType(const LightString& part);
    static String FormatNumber(const LightString& part);
    static String FormatSuffix(const LightString& part);

    // The first 8 characters without trailing spaces.
    LightString GetType_() const { return TypeOf_(m_Text); }
    String GetType() const { return String(TypeOf_(m_Text)); }
    String GetCode() const;
    String GetSuffix() const;
    // Characters 8 to 15 as they stand.
    String GetNumber() const;

    // ---- the number field ----

    long long GetKeyNumber(String& prefix) const;
    // The numbers by value, then by prefix (StrCompare): negative, 0 or positive.
    int CompareNumber(const KeyT& key) const;
    // This key's number minus the key's; -1 when the prefixes differ. Both keys
    // have one type ("GetType() == key.GetType()").
    long long GetNumberDistance(const KeyT& key) const;
    bool CanIncrement(int n = 1) const;
    bool CanDecrement(int n = 1) const;
    // Raise "The number '<n>' cannot be added to the key '<key>'" (or "subtracted
    // from") and leave the key as it was when the limit does not allow it.
    void Increment(int n = 1);
    void Decrement(int n = 1);
    // Copies counted up or down; the limit is asserted ("CanIncrement()").
    KeyT operator+(int n) const;
    KeyT operator-(int n) const;
    // The key counted down (up) by one has this key's type, number and suffix.
    bool IsLowerAdjacentTo(const KeyT& key) const;
    bool IsUpperAdjacentTo(const KeyT& key) const;
    void SetNumber(const LightString& number);
    void SetSuffix(const LightString& suffix);

    // ---- order ----

    // The whole texts, linguistically (StrCompare).
    int Compare(const KeyT& other) const;
    // The type parts, then the whole texts, by UTF-16 code units.
    int CompareOrdinal(const KeyT& other) const;
    friend bool operator<(const KeyT& a, const KeyT& b) { return a.Compare(b) < 0; }
    friend bool operator<=(const KeyT& a, const KeyT& b) { return a.Compare(b) <= 0; }
    friend bool operator>(const KeyT& a, const KeyT& b) { return a.Compare(b) > 0; }
    friend bool operator>=(const KeyT& a, const KeyT& b) { return a.Compare(b) >= 0; }

    bool IsEmpty() const { return m_Text.IsEmpty(); }
    const String& GetText() const { return m_Text; }
    int GetHashValue() const { return m_Text.GetHashValue(); }

    friend bool operator==(const KeyT& a, const KeyT& b)
    {
        return a.m_Text.Length() == b.m_Text.Length() &&
               (a.m_Text.Length() == 0 || std::char_traits<char16_t>::compare(
                                              a.m_Text.c_str(), b.m_Text.c_str(), a.m_Text.Length()) == 0);
    }

private:
    static LightString TypeOf_(const String& text);
    // The number counted by n (either sign); false when that is not allowed.
    bool Counted_(long long n, KeyT& result) const;

    String m_Text;
};

using DocKey = KeyT<DocKeyTraits>;
using BlockKey = KeyT<BlockKeyTraits>;

extern template class KeyT<DocKeyTraits>;
extern template class KeyT<BlockKeyTraits>;

struct IDefinitionSet;
struct IDocumentDef;

// The two conversions keep number and suffix and exchange only the type: the
// document type (the document definition's ID) for the ID of the segment of the
// document's root block definition, and back. Both fail "!pDocDef.IsEmpty()" when
// the document definition is missing (not in the set, or null).
BlockKey DocKeyToRootBlockKey(const DocKey& key, const Holdwell::CoPtrC<IDefinitionSet>& set);
DocKey RootBlockKeyToDocKey(const BlockKey& key, const Holdwell::CoPtrC<IDocumentDef>& pDocDef);

// True for "RootProp" and "PropSet" exactly: the key ranges common to all users.
bool IsCommonKeyRange(const Textura::StringT<char16_t>& name);

// The longest parts (spaces at both ends not counted) that read back as they were
// given: a longer type or number shifts what follows, so that the key names another
// type or number, and a longer suffix is cut. Making a key never checks; what gives
// the parts checks them when it takes them in.
inline constexpr int KEY_TYPE_LENGTH = 8;
inline constexpr int KEY_NUMBER_LENGTH = 8;
inline constexpr int KEY_SUFFIX_LENGTH = 32;
// Raise "Key number '<number>' is longer than 8 characters." and "Key suffix
// '<suffix>' is longer than 32 characters." for longer parts.
void CheckKeyNumber(const Textura::LightStringT<char16_t>& number);
void CheckKeySuffix(const Textura::LightStringT<char16_t>& suffix);
// The length of a part as it is formatted.
int KeyPartLength(const Textura::LightStringT<char16_t>& part);

} // namespace KelmarDef
