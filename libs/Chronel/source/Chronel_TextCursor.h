// The read position the text readers of dates, date-times and spans work on. The
// readers are templates over it, so that they run on text in memory and on text
// streams alike; a cursor offers:
//
//   AtEnd, GetPos, SetPos       the position (from the start of the text)
//   Peek, Next                  the current character, moving past it
//   SkipSpaces                  past the characters Textura::IsSpace holds for
//   ReadInt(value, radix)       spaces, an optional "-" and spaces, digits (radix
//                               0: a radix prefix, else decimal); false, consuming
//                               nothing but the spaces, when no digit follows
//   Match(c), Match(text, n)    consume the exact characters, or nothing
//   ReadRun(stop)               the characters up to the first one for which
//                               stop holds, as a view valid until the next call
#pragma once

#include <Textura_Functions.h>
#include <Textura_LightString.h>
#include <Textura_NumberText.h>

#include <cstdint>

namespace Chronel {
namespace Private {

template <class C>
class MemCursorT
{
public:
    using CharType = C;

    MemCursorT(const C* text, int length) : m_begin(text), m_it(text, length) {}
    explicit MemCursorT(const Textura::LightStringT<C>& text) : MemCursorT(text.c_str(), text.Length()) {}

    bool AtEnd() const { return m_it.AtEnd(); }
    std::int64_t GetPos() const { return m_it.Ptr() - m_begin; }
    void SetPos(std::int64_t pos) { m_it.Ptr(m_begin + pos); }
    C Peek() const { return AtEnd() ? C(0) : *m_it.Ptr(); }
    void Next() { m_it.Next(); }
    void SkipSpaces() { m_it.SkipSpaces(); }
    bool ReadInt(int& value, int radix) { return m_it._GetInt(value, radix); }
    bool Match(C c) { return m_it.PeekFor(c); }
    bool Match(const C* text, int length)
    {
        const C* p = m_it.Ptr();
        if (m_it.End() - p < length)
            return false;
        for (int i = 0; i < length; ++i)
            if (p[i] != text[i])
                return false;
        m_it.Ptr(p + length);
        return true;
    }
    template <class Stop>
    Textura::LightStringT<C> ReadRun(Stop stop)
    {
        const C* first = m_it.Ptr();
        while (!AtEnd() && !stop(*m_it.Ptr()))
            m_it.Next();
        return Textura::LightStringT<C>(first, static_cast<int>(m_it.Ptr() - first));
    }

private:
    const C* m_begin;
    Textura::StringIteratorT<C> m_it;
};

} // namespace Private
} // namespace Chronel
