// The reading position of the definition expression parsers (conditions, data paths,
// path-panel masks): each parser reads one text of its own copy from left to right,
// and positions in its messages are code-unit offsets into that text.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>

namespace KelmarDef::Private {

class TextCursor
{
protected:
    // The whole of what the stream still holds.
    static Textura::StringT<char16_t> ReadAll(Holdwell::CoPtr<Streams::TextReadStreamT<char16_t>> stream);

    // Takes a copy of the text and stands at its beginning.
    void SetText(const Textura::StringT<char16_t>& text);

    int Pos() const { return static_cast<int>(m_pCur - m_pBegin); }
    bool AtEnd() const { return m_pCur >= m_pEnd; }
    void SkipBlanks();
    bool TestChar(char16_t c) const { return !AtEnd() && *m_pCur == c; }
    bool SkipChar(char16_t c);
    // Exact code units.
    bool TestString(const char16_t* s) const;
    bool SkipString(const char16_t* s);
    // `keyword` is lower-case ASCII; the text's ASCII letters match in either case.
    bool SkipStringIC(const char* keyword);
    // At the opening quote, reads up to the closing one; a doubled quote inside
    // stands for one. False when the text ends before the closing quote (the
    // position then stands at the end).
    bool ReadQuoted(char16_t quote, Textura::StringT<char16_t>& text);

    Textura::StringT<char16_t> m_Text;
    const char16_t* m_pBegin = nullptr;
    const char16_t* m_pCur = nullptr;
    const char16_t* m_pEnd = nullptr;
};

// Counts one level of nesting for as long as a construct is being read, and gives
// it back however the construct ends (an error raised inside it included).
class DepthScope
{
public:
    explicit DepthScope(int& depth) : m_Depth(depth) { ++m_Depth; }
    ~DepthScope() { --m_Depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& m_Depth;
};

} // namespace KelmarDef::Private
