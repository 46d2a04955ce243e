// B-text: the 8-bit markup (code page 1252) in which field texts carry special
// characters, Greek passages and formatting switches.
//
//   chain        "^" and the two bytes after it (fewer at the end of the text)
//   switches     "^fe" bold, "^ku" italic, "^ka" small capitals, "^gr" Greek;
//                "^ma" closes the switch opened last
//   standalone   "^BG" (U+03A8), "^pp" (the section sign, byte 0xA7)
//   modifiers    37 codes ("^B0" acute ...) that change the character before them
//
// BTextConverterBase reads a text chain by chain and drives four output operations;
// the concrete converters write RTF, Unicode or plain text. Chains, the search for
// "^" and every key of the mapping tables are compared byte for byte.
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_HashMaps.h>
#include <vosk_HashTables.h>
#include <vosk_Iterators.h>
#include <vosk_OrderedMaps.h>

#include <cstdint>
#include <memory>

namespace KelmarDef_BText {

template <class Converter>
class BTextWalkT;

// Bit 1 bold, bit 2 italic, bit 4 small capitals (0 to 7); 8 marks invalid markup.
using BTextStyle = int;
inline constexpr BTextStyle kInvalidMarkupStyle = 8;

// The German description of a mark ("...aigu" for "^B0"); empty for any other code.
Textura::StringT<char16_t> GetCharDescription(const Textura::StringT<char16_t>& code);

// Checks the characters of a text: control bytes, two blanks in a row, unbalanced
// brackets and double quotes. On false `message` holds the first fault (German,
// code page 1252); on true it is left as it was.
bool ValidateChars(const Textura::StringT<char>& text, Textura::StringT<char>& message);

class BTextConverterBase
{
public:
    using CharMapping = vosk::OrderedMapT<char, Textura::StringT<char>>;
    using StringMapping = vosk::OrderedMapT<Textura::StringT<char>, Textura::StringT<char>>;
    using ReplaceMap = vosk::HashMapT<int, Textura::StringT<char16_t>>;

    BTextConverterBase();
    BTextConverterBase(const BTextConverterBase&) = delete;
    BTextConverterBase& operator=(const BTextConverterBase&) = delete;
    virtual ~BTextConverterBase();

    // Slot 0: fills the five mapping tables once per object.
    virtual void InitMappings();
    // Slot 1: a value description ("\u" decimal ";" or one byte) in the output encoding.
    virtual Textura::StringT<char> EncodeWideChar(const Textura::StringT<char>& value) = 0;
    // Slot 2: already encoded output (mapping values).
    virtual void FlushBytes2Stream(const Textura::LightStringT<char>& bytes, BTextStyle style,
                                   bool encode) = 0;
    // Slot 3: 8-bit text; `encode` asks to escape what the output format reserves.
    virtual void FlushText2Stream(const Textura::LightStringT<char>& text, BTextStyle style, bool encode) = 0;

    // The codes a definition set allows, each without its "^"; an empty iteration
    // brings back the fixed vocabulary.
    void SetValidCodes(vosk::IteratorT_<Textura::StringT<char16_t>> codes);
    void Init(const Textura::StringT<char>& text);
    void WriteBody();

    // Position of the next "^" at or after the read position (the text's length when
    // there is none), with the chain that starts there.
    int GetControlChain(Textura::StringT<char>& chain, bool& valid);
    bool IsChainValid(const Textura::StringT<char>& chain) const;
    void ProcessStandaloneChain(const Textura::StringT<char>& chain, int pos, bool& handled);
    void ProcessDoubleCharModifierChain(const Textura::StringT<char>& chain, int pos, bool& handled);
    void ProcessSingleCharModifierChain(const Textura::StringT<char>& chain, int pos, bool& handled);
    bool ProcessDiacriticChars(const Textura::StringT<char>& chain, int count);
    bool ProcessGreekCombinedChars(const Textura::StringT<char>& key, int count);
    bool ProcessLatinCombinedChars(const Textura::StringT<char>& key, int count);
    bool ProcessLatinDoubleCombinedChars(const Textura::StringT<char>& key, int count);
    // Writes `count` input bytes from `start` as running text.
    void FlushText2Stream(int start, int count);
    void FlushGreekText2Stream(const Textura::LightStringT<char>& text, BTextStyle style);
    bool RefreshFontModifiers(const Textura::StringT<char>& chain);
    BTextStyle GetStyle() const;

    // Output position (in the converter's units: UTF-16 units for the Unicode and
    // plain-text converters) of each character that a chain produced in the last
    // conversion, to that chain.
    const ReplaceMap& GetReplaceMap() const;
    bool IsDiacriticChar(const Textura::StringT<char>& chain) const;

    void AddGreekCharMapping(char key, const Textura::StringT<char>& value);
    void AddGreekCombinedCharMapping(const Textura::StringT<char>& key, const Textura::StringT<char>& value);
    void AddDiacriticCharMapping(const Textura::StringT<char>& key, const Textura::StringT<char>& value);
    void AddLatinCombinedCharMapping(const Textura::StringT<char>& key, const Textura::StringT<char>& value);
    void AddLatinDoubleCombinedCharMapping(const Textura::StringT<char>& key,
                                           const Textura::StringT<char>& value);

    const CharMapping& GetGreekCharMapping() const { return m_GreekCharMapping; }
    const StringMapping& GetGreekCombinedCharMapping() const { return m_GreekCombinedCharMapping; }
    const StringMapping& GetDiacriticCharMapping() const { return m_DiacriticCharMapping; }
    const StringMapping& GetLatinCombinedCharMapping() const { return m_LatinCombinedCharMapping; }
    const StringMapping& GetLatinDoubleCombinedCharMapping() const
    {
        return m_LatinDoubleCombinedCharMapping;
    }
    const Textura::StringT<char>& GetInputText() const { return m_InputText; }
    const Textura::StringT<char>& GetFontModifiers() const { return m_FontModifiers; }

    // ---- validation (messages in German, code page 1252) ----

    // Reads the chains as a conversion would; false with the first fault.
    bool CheckSyntax(const Textura::StringT<char>& text, Textura::StringT<char>& message);
    // Openings and closings balance (their order is not considered, the valid codes
    // are not read).
    bool ValidateFormattingMarkers(const Textura::StringT<char>& text) const;
    bool ValidateFormattingMarkers(const Textura::StringT<char>& text, int& depth) const;
    // The text from a "^" to its end starts with a switch or an allowed code.
    bool isValidSequence(const Textura::StringT<char>& rest) const;
    // Appends the position of every "^" that starts no valid sequence.
    void ValidateSymbols(const Textura::StringT<char>& text, vosk::ArrayT<int>& positions) const;
    void ValidateBText(const Textura::StringT<char>& text,
                       vosk::ArrayT<Textura::StringT<char>>& messages) const;
    void ValidateCharacters(const Textura::StringT<char>& text,
                            vosk::HashMapT<int, Textura::StringT<char>>& faults,
                            vosk::ArrayT<Textura::StringT<char>>& messages) const;

protected:
    bool IsValidSequence_(const char* rest, int length) const;
    bool IsChainValid_(const char* chain, int length) const;

    // Where the next output character goes; keys the replace map.
    virtual int GetOutputPosition_() const { return m_OutputBuffer.Length(); }

    static void SetMappingValue_(StringMapping& map, const Textura::StringT<char>& key,
                                 const Textura::StringT<char>& value);

    // The walk (source/btext/KelmarDef_BTextWalk.h) reads and keeps this class's
    // state; WriteBody and the public steps above walk through it.
    template <class Converter>
    friend class BTextWalkT;

    // Bytes of the text, or of a key put together, that the walk reads in place.
    struct Bytes_
    {
        const char* chars;
        int length;
    };
    bool HasModifier_(char letter) const;
    // A key of `n` input bytes and a chain that does not follow them in the text,
    // put together in m_KeyOfChain.
    Bytes_ JoinKey_(const char* letters, int n, Bytes_ chain);
    // A replacement whose key is not in the text: the key is copied.
    void RecordJoinedKey_(int start, Bytes_ key);
    void GrowReplacements_();

    // The mapping tables' values as the walk asks for them: a key of up to seven
    // bytes is remembered with its value (or its absence) in a slot of a small
    // table, found by the key's bytes without building a string or hashing one.
    // The slots point at the values in the tables, which never lose a key: a class
    // that took keys out of them would leave the slots pointing at freed values.
    enum LookupTable
    {
        kGreekCharTable,
        kGreekCombinedTable,
        kDiacriticTable,
        kLatinCombinedTable,
        kLatinDoubleCombinedTable,
    };
    const Textura::StringT<char>* FindInTable_(int table, Bytes_ key);
    // Makes the slots, and forgets what they remember when a table has gained keys
    // since.
    void CheckLookups_();
    struct Lookup_
    {
        std::uint64_t key; // 0 for an empty slot
        const Textura::StringT<char>* value;
    };
    static constexpr int kLookupBits = 9;
    static constexpr int kLookups = 1 << kLookupBits;
    std::unique_ptr<Lookup_[]> m_pLookups;
    int m_nLookupSizes = -1; // the tables' sizes summed when the slots were last cleared

    vosk::HashMapT<Textura::StringT<char>, char> m_FontModifierMap;
    vosk::HashTableT<Textura::StringT<char>> m_StandaloneChains;
    vosk::HashTableT<Textura::StringT<char>> m_PrefixedMarks;
    vosk::HashTableT<Textura::StringT<char>> m_ModifierChains;
    vosk::HashTableT<Textura::StringT<char16_t>> m_ValidCodes;
    bool m_bMappingsFilled = false;
    CharMapping m_GreekCharMapping;
    StringMapping m_GreekCombinedCharMapping;
    StringMapping m_DiacriticCharMapping;
    StringMapping m_LatinCombinedCharMapping;
    StringMapping m_LatinDoubleCombinedCharMapping;
    int m_nReadPosition = 0;
    // The first m_nReplacements of m_Replacements are the replacements of the
    // conversion in the order made (the rest is room); a key is at keyOffset in the
    // text, or, for a negative keyOffset, at -1 - keyOffset in m_ReplacementKeys.
    // The map is built from them when it is asked for, so that converting never
    // pays for it.
    struct Replacement
    {
        int start;
        int keyOffset;
        int keyLength;
    };
    vosk::ArrayT<Replacement> m_Replacements;
    int m_nReplacements = 0;
    Textura::StringT<char> m_ReplacementKeys;
    mutable ReplaceMap m_ReplaceMap;
    mutable bool m_bReplaceMapCurrent = true;
    Textura::StringT<char> m_Key;          // scratch for table keys
    Textura::StringT<char> m_KeyOfChain;   // a key that is not in the text as it stands
    char m_SwappedChain[6] = {};           // two Greek codes read in the other order
    Textura::StringT<char> m_StandaloneBG; // "^BG" in the output encoding, once encoded
    Textura::StringT<char> m_InputText;
    Textura::StringT<char> m_OutputBuffer;
    // The stack of modifier letters, oldest first, with a count per letter beside it
    // so that asking for a letter does not scan a deep stack.
    Textura::StringT<char> m_FontModifiers;
    int m_ModifierCounts[4] = {0, 0, 0, 0}; // B, I, K, G
};

// Unicode text: precomposed letters, combining marks and Greek letters; no styles.
class BText2UnicodeConverter : public BTextConverterBase
{
public:
    BText2UnicodeConverter() = default;

    void Convert(const Textura::StringT<char>& text, Textura::StringT<char16_t>& result);

    Textura::StringT<char> EncodeWideChar(const Textura::StringT<char>& value) override;
    // Final: Convert walks with them called directly.
    void FlushBytes2Stream(const Textura::LightStringT<char>& bytes, BTextStyle style, bool encode) final;
    void FlushText2Stream(const Textura::LightStringT<char>& text, BTextStyle style, bool encode) final;
    using BTextConverterBase::FlushText2Stream;

protected:
    template <class Converter>
    friend class BTextWalkT;

    int GetOutputPosition_() const final { return m_nOutput; }

    // Room for `units` more units at the end of the output, counted as written.
    char16_t* AppendOutput_(int units)
    {
        if (units > m_nOutputRoom - m_nOutput)
            GrowOutput_(units);
        char16_t* out = m_pOutput + m_nOutput;
        m_nOutput += units;
        return out;
    }
    void GrowOutput_(int units);
    // The output operations as the walk of Convert calls them, in line.
    void WalkText_(const char* text, int n);
    void WalkBytes_(const char* bytes, int n);
    // Makes the room of a conversion of a text of `bytes` bytes.
    void StartOutput_(int bytes);

    // The block of this conversion's UTF-16 units: the first m_nOutput of its
    // m_nOutputRoom units are written, at m_pOutput. Between conversions it is
    // empty, or keeps the block the last result's string gave up.
    Textura::StringT<char16_t> m_Output;
    char16_t* m_pOutput = nullptr;
    int m_nOutput = 0;
    int m_nOutputRoom = 0;
};

// Plain text: base letters only; separate marks, ligatures and accented Greek
// letters give nothing. Index terms and sort keys are built from it.
class BText2PlainTextConverter : public BText2UnicodeConverter
{
public:
    BText2PlainTextConverter() = default;

    void InitMappings() override;
    // Every key keeps its place and gets the empty value.
    static void CleanMap(StringMapping& map);
};

// A complete RTF document for the data grids: running text escaped, the switches as
// character formatting, mapped characters as RTF Unicode escapes ("\u263;") and
// invalid markup in red. Bytes 128 to 255 are written unescaped; the header names
// code page 0, which the reader on the other side takes as 1252.
class BText2RtfConverter : public BTextConverterBase
{
public:
    BText2RtfConverter();
    ~BText2RtfConverter() override;

    // In points; the style strings carry twice the size (RTF counts half points).
    void SetFontSize(int size);
    // The empty name brings back "Arial Unicode MS".
    void SetFontName(const Textura::StringT<char>& name);
    void Convert(const Textura::StringT<char>& text, Textura::StringT<char>& rtf);
    // The text without redundant switches: a switch opened again inside itself is
    // dissolved and neighbouring passages of one switch are merged. A text with
    // invalid markup or a switch left open comes back unchanged.
    Textura::StringT<char> NormalizeText(const Textura::StringT<char>& text);
    // The codes of the mapping tables by group, for a character palette; a
    // character listed under an earlier group is not listed again.
    void GetChars(vosk::ArrayT<Textura::StringT<char16_t>>& codes,
                  vosk::ArrayT<Textura::StringT<char16_t>>& groupNames, vosk::ArrayT<int>& groupStarts);

    Textura::StringT<char> EncodeWideChar(const Textura::StringT<char>& value) override;
    // Final: Convert walks with them called directly.
    void FlushBytes2Stream(const Textura::LightStringT<char>& bytes, BTextStyle style, bool encode) final;
    void FlushText2Stream(const Textura::LightStringT<char>& text, BTextStyle style, bool encode) final;
    using BTextConverterBase::FlushText2Stream;

    void WriteHeader();
    void WriteFooter();
    void WriteStyle(BTextStyle style);
    Textura::StringT<char> EncodeContentChars(const Textura::LightStringT<char>& text) const;

protected:
    template <class Converter>
    friend class BTextWalkT;

    int GetOutputPosition_() const final { return m_nOutput; }

private:
    // The output operations as the walk of Convert calls them, in line.
    void WalkText_(const char* text, int n, BTextStyle style, bool encode);
    void WalkBytes_(const char* bytes, int n, BTextStyle style);
    void AppendEncoded_(const Textura::LightStringT<char>& text);
    void Put_(const Textura::LightStringT<char>& bytes);
    void GrowOutput_(int n);
    // Makes the room of a conversion of a text of `textLength` bytes.
    void StartOutput_(int textLength);

    // From WriteHeader to the end of Convert the output block's length is its room:
    // the first m_nOutput of its m_nOutputRoom bytes are written, at m_pOutput.
    char* m_pOutput = nullptr;
    int m_nOutput = 0;
    int m_nOutputRoom = 0;
    int m_nCurrentStyle = -1;
    Textura::StringT<char> m_FontName;
    int m_nFontSize = -1;
    Textura::StringT<char> m_StyleStrings[9];
};

// Free a converter made with new (nothing for null).
void Delete_BText2RtfConverter(const BTextConverterBase* converter);
void Delete_BText2RtfConverter(const BText2RtfConverter* converter);

} // namespace KelmarDef_BText
