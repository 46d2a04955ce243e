// The formatting state of every text-writing core: radix, radix prefix, fill
// character, width and precision of numbers, and the indentation written at line
// starts. A text-writing core derives from its byte core and then from this state;
// only the text-writing layer reads and changes the fields.
#pragma once

namespace Streams {

template <class c>
class TextWriteStreamStateT
{
public:
    TextWriteStreamStateT() = default;

    int m_nRadix = 10;          // 2 to 36
    bool m_bShowRadix = true;   // integers are written with their radix prefix
    c m_chFill = c(' ');        // fills integers up to the width
    int m_nWidth = 0;           // minimum width of an integer's sign and digits
    int m_nPrecision = 6;       // digits after the decimal point
    bool m_bNoIndent = false;   // nothing is written at line starts
    int m_nIndentStep = 2;      // what Indent adds and Unindent takes away
    int m_nIndent = 0;          // spaces written at the start of each line
    bool m_bAtLineStart = true; // the indentation of the current line is still to be written
};

} // namespace Streams
