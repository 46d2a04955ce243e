// Binary sort and search keys of texts: their unsigned byte order (the shorter key
// first when one starts the other) is the collation order of a locale, with the
// German umlauts and ß ordered as their two-letter spellings and the two-letter
// spelling just before the umlaut.
//
// A sort key is the platform's collation key (Textura_SortKeys.h) with one section
// inserted as the third; six sections, each ended by 0x01, none holding 0x00 or 0x01:
//
//   | primary | 01 | accents | 01 | tie-break | 01 | case | 01 | (empty) | 01 | (empty) | 01 |
//
// The tie-break section holds one byte per unit of the text (a character, or a
// two-letter spelling such as "ae") up to the last unit with a weight: 0x02 for a
// unit without one, else its weight (never below 0x03). Weights: "ae"/"AE" 3, ä/Ä 4,
// "oe"/"OE" 5, ö/Ö 6, "ss" 7, ß 8, "ue"/"UE" 9, ü/Ü 10; a dropped excluded symbol its
// own low byte, a character made from B-text markup the low byte of the markup's
// first character.
//
// Keys depend on the collation's version (platform::GetSortKeyVersion): whatever
// stores them records it. Safe to call on any number of threads at once.
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>

namespace KelmarDef_StrHelpers {

// The replacement text and tie-break weight of an umlaut or ß.
struct InterpretedChar
{
    Textura::StringT<char16_t> text;
    unsigned char weight = 0;
};

// A two-letter spelling of an umlaut or ß.
struct ComposeChar
{
    char16_t first = 0;
    char16_t second = 0;

    bool operator==(const ComposeChar& other) const { return first == other.first && second == other.second; }
    // rotl32(h ^ c, 5) over the two characters from 0, bit 31 cleared.
    int GetHashValue() const;
};

// `excluded` are symbols left out of the text (each records a tie-break weight).
// Narrow text is in code page 1252, its symbols too.
Textura::StringT<char> GetSortKey(unsigned long locale, unsigned long flags,
                                  const Textura::StringT<char16_t>& text,
                                  vosk::IteratorT_<char16_t> excluded);
Textura::StringT<char> GetSortKey(unsigned long locale, unsigned long flags,
                                  const Textura::LightStringT<char16_t>& text,
                                  vosk::IteratorT_<char16_t> excluded);
Textura::StringT<char> GetSortKey(unsigned long locale, unsigned long flags,
                                  const Textura::StringT<char>& text, vosk::IteratorT_<char> excluded);
Textura::StringT<char> GetSortKey(unsigned long locale, unsigned long flags,
                                  const Textura::LightStringT<char>& text, vosk::IteratorT_<char> excluded);

// The sort key without accents and tie-break (and without case with NORM_IGNORECASE):
// primary weights, 01, 01, 01, case weights, 01.
Textura::StringT<char> GetSearchKey(unsigned long locale, unsigned long flags,
                                    const Textura::StringT<char16_t>& text,
                                    vosk::IteratorT_<char16_t> excluded);
Textura::StringT<char> GetSearchKey(unsigned long locale, unsigned long flags,
                                    const Textura::LightStringT<char16_t>& text,
                                    vosk::IteratorT_<char16_t> excluded);
Textura::StringT<char> GetSearchKey(unsigned long locale, unsigned long flags,
                                    const Textura::StringT<char>& text, vosk::IteratorT_<char> excluded);
Textura::StringT<char> GetSearchKey(unsigned long locale, unsigned long flags,
                                    const Textura::LightStringT<char>& text, vosk::IteratorT_<char> excluded);

// The same keys of wide text written to `out`, which has room for `capacity` bytes;
// the result is the key's length. A key longer than `capacity` is not written: call
// again with room for it.
int WriteSortKey(unsigned long locale, unsigned long flags, const Textura::StringT<char16_t>& text,
                 vosk::IteratorT_<char16_t> excluded, char* out, int capacity);
int WriteSearchKey(unsigned long locale, unsigned long flags, const Textura::StringT<char16_t>& text,
                   vosk::IteratorT_<char16_t> excluded, char* out, int capacity);
// The same for a text without excluded symbols.
int WriteSortKey(unsigned long locale, unsigned long flags, const Textura::StringT<char16_t>& text, char* out,
                 int capacity);
int WriteSearchKey(unsigned long locale, unsigned long flags, const Textura::StringT<char16_t>& text, char* out,
                   int capacity);

// Cuts sections out of a sort key, counting separators from its end: the last two
// sections always, the case weights with NORM_IGNORECASE, the tie-break when asked,
// the accents always. A key of fewer sections loses other ranges; an empty key
// stays empty.
Textura::StringT<char> CutWeightsFromSortKey(Textura::StringT<char> key, unsigned long flags,
                                             bool cutTieBreak);

// ä, ö, ü, Ä, Ö, Ü and ß spelled out ("Müller" gives "Mueller"); a text without them
// comes back as the same string.
Textura::StringT<char16_t> ExpandUmlauts(const Textura::StringT<char16_t>& text);

// "U{..}D{..}H{..}I{..}S{..}": each section's bytes as upper-case hexadecimal pairs,
// "H" only for a key with a tie-break section.
Textura::StringT<char> GetKeyDebug(const Textura::StringT<char>& key, bool hasTieBreak);

} // namespace KelmarDef_StrHelpers
