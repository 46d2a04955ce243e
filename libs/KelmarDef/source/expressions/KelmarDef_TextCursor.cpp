/*
 * Walks a text held in the cursor's own copy, from the current position towards the end. Test
 * calls leave the position alone, and skip calls move it only after a full match, so a caller can
 * try one token after another. SetText must come first, because the pointers it sets all point
 * into that copy.
 */
#include "KelmarDef_TextCursor.h"

#include <Textura_Functions.h>

namespace KelmarDef::Private {

namespace {

char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

Textura::StringT<char16_t> TextCursor::ReadAll(Holdwell::CoPtr<Streams::TextReadStreamT<char16_t>> stream)
{
    Textura::StringT<char16_t> text;
    stream->ReadToEnd(text);
    return text;
}

bool TextCursor::ReadQuoted(char16_t quote, Textura::StringT<char16_t>& text)
{
    // At the opening quote; a doubled quote inside stands for one.
    ++m_pCur;
    text = Textura::StringT<char16_t>();
    while (!AtEnd()) {
        const char16_t* run = m_pCur;
        while (!AtEnd() && *m_pCur != quote)
            ++m_pCur;
        text += Textura::StringT<char16_t>(run, static_cast<int>(m_pCur - run));
        if (AtEnd())
            break;
        ++m_pCur;
        if (!TestChar(quote))
            return true;
        // For the quote ' the text 'it''s' yields it's: the first run ends at the pair, one quote
        // is added, and the search goes on.
        text += quote;
        ++m_pCur;
    }
    return false;
}

void TextCursor::SetText(const Textura::StringT<char16_t>& text)
{
    m_Text = text;
    m_pBegin = m_pCur = m_Text.c_str();
    m_pEnd = m_pBegin + m_Text.Length();
}

void TextCursor::SkipBlanks()
{
    while (!AtEnd() && Textura::IsSpace(*m_pCur))
        ++m_pCur;
}

bool TextCursor::SkipChar(char16_t c)
{
    if (!TestChar(c))
        return false;
    ++m_pCur;
    return true;
}

bool TextCursor::TestString(const char16_t* s) const
{
    const char16_t* p = m_pCur;
    for (; *s; ++s, ++p)
        if (p >= m_pEnd || *p != *s)
            return false;
    return true;
}

bool TextCursor::SkipString(const char16_t* s)
{
    if (!TestString(s))
        return false;
    while (*s++)
        ++m_pCur;
    return true;
}

// The keyword must be in lower-case ASCII, as just the text is folded before comparing.
bool TextCursor::SkipStringIC(const char* keyword)
{
    const char16_t* p = m_pCur;
    for (; *keyword; ++keyword, ++p)
        if (p >= m_pEnd || LowerAscii(*p) != static_cast<char16_t>(*keyword))
            return false;
    m_pCur = p;
    return true;
}

} // namespace KelmarDef::Private
