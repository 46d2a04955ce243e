// The reader of field paths, shared by the look-up of a field below a block and by
// the conversion of a field path into a tag path. It reads one part at a time, so
// that a caller can stop at a step that finds nothing before a later step's brackets
// are read.
//
//   [prefix "/"]  text up to a "/" (the caller decides which "/" ends it)
//   blanks        Textura::IsSpace, skipped at the start and after each step
//   step          a tag: the text up to "[", "." or the end, spaces (32) trimmed
//   repetition    "[", blanks, the number text up to "]" (spaces trimmed), "]"; the
//                 number is read with its own radix prefix ("0x", "0", "<radix>r"),
//                 text after it is ignored, and it must not be below 0
//   separator     an optional "." after the step
#pragma once

#include <Textura_String.h>

namespace KelmarDoc {
namespace Private {

class FieldPathReader
{
public:
    using String = Textura::StringT<char16_t>;

    enum RepetitionEnum
    {
        repNone,          // no "[" follows the tag
        repNumber,        // a number of 0 or more, then "]"
        repInvalidNumber, // the text in brackets does not begin with such a number
        repUnclosed,      // a valid number, but the path ends before "]"
    };

    FieldPathReader(const char16_t* text, int length, int position = 0)
        : m_pText(text), m_nLength(length), m_nPos(position)
    {}

    bool AtEnd() const { return m_nPos >= m_nLength; }
    int Position() const { return m_nPos; }
    void SkipBlanks();
    String ReadTag();
    // After a tag. `numberText` is the trimmed text between the brackets, for the
    // message of a bad number; `index` is set for repNumber only.
    RepetitionEnum ReadRepetition(int& index, String& numberText);
    void SkipSeparator();

private:
    const char16_t* m_pText;
    int m_nLength;
    int m_nPos;
};

} // namespace Private
} // namespace KelmarDoc
