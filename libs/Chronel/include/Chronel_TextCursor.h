// The read position the text readers of dates, date-times and spans work on. The
// readers are templates over it, so that they run on text in memory and on text
// streams alike; a cursor offers:
//
//   AtEnd, GetPos, SetPos       the position (from the start of the text)
//   Peek, Next                  the current character, moving past it
//   SkipSpaces                  past the characters Textura::IsSpace holds for
//   ReadInt(value, radix)       spaces, an optional "-" and spaces, digits (radix
//                               0: "0x", "0" or "<n>r" names the radix, else
//                               decimal); false when no digit follows or the
//                               digits exceed the int range (callers put the
//                               position back themselves)
//   Match(c), Match(text, n)    consume the exact characters, or nothing
//   ReadRun(stop)               the characters up to the first one for which
//                               stop holds, as a view valid until the next call
#pragma once

#include <Textura_Functions.h>
#include <Textura_LightString.h>
#include <Textura_NumberText.h>

#include <climits>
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
    // As the text streams read numbers: digits beyond the int range are no number
    // (they do not wrap).
    bool ReadInt(int& value, int radix)
    {
        SkipSpaces();
        if (AtEnd())
            return false;
        const bool negative = Match(C('-'));
        SkipSpaces();
        const C* start = m_it.Ptr();
        unsigned magnitude = 0;
        int detected = 0;
        bool ok = false;
        bool decimal = false; // digits without a radix suffix, read by DetectRadix already
        if (radix != 0) {
            ok = Magnitude(magnitude, radix);
        } else if (DetectRadix(detected, magnitude, decimal)) {
            ok = Magnitude(magnitude, detected);
            if (!ok) { // a prefix without digits of its radix: decimal after all
                m_it.Ptr(start);
                ok = Magnitude(magnitude, 10);
            }
        } else {
            ok = decimal || Magnitude(magnitude, 10);
        }
        if (!ok)
            return false;
        value = negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
        return true;
    }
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
    static int Digit(C c)
    {
        if (c >= C('0') && c <= C('9'))
            return c - C('0');
        if (c >= C('A') && c <= C('Z'))
            return c - C('A') + 10;
        if (c >= C('a') && c <= C('z'))
            return c - C('a') + 10;
        return 99;
    }

    bool Magnitude(unsigned& out, int radix)
    {
        if (radix < 2 || radix > 36 || AtEnd() || Digit(Peek()) >= radix)
            return false;
        const C* first = m_it.Ptr();
        unsigned value = 0;
        for (int digit; !AtEnd() && (digit = Digit(Peek())) < radix; Next()) {
            // In 64 bits the next value cannot wrap (value <= INT_MAX, radix <= 36).
            const std::uint64_t next =
                std::uint64_t{value} * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
            if (next > static_cast<std::uint64_t>(INT_MAX)) {
                m_it.Ptr(first);
                return false;
            }
            value = static_cast<unsigned>(next);
        }
        out = value;
        return true;
    }

    // False without a radix; `decimal` then tells whether the digits at the cursor were
    // read as a decimal `value` already (the cursor after them).
    bool DetectRadix(int& radix, unsigned& value, bool& decimal)
    {
        static constexpr C kHex[] = {C('0'), C('x')};
        if (Match(kHex, 2)) {
            radix = 16;
            return true;
        }
        if (Match(C('0'))) {
            radix = 8;
            return true;
        }
        if (Magnitude(value, 10)) {
            if (Match(C('r'))) {
                radix = static_cast<int>(value);
                return true;
            }
            decimal = true;
        }
        return false;
    }

    const C* m_begin;
    Textura::StringIteratorT<C> m_it;
};

} // namespace Private
} // namespace Chronel
