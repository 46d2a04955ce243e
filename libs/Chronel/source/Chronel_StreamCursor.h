// The cursor of the text readers (Chronel_TextCursor.h) over a text read stream.
// Positions are in characters from the start of the stream.
#pragma once

#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <cstdint>

namespace Chronel {
namespace Private {

template <class C>
class StreamCursorT
{
public:
    using CharType = C;

    explicit StreamCursorT(Streams::TextReadStreamT<C>& stream) : m_stream(stream) {}

    bool AtEnd() { return m_stream.AtEnd(); }
    std::int64_t GetPos() { return m_stream.PosChar64(); }
    void SetPos(std::int64_t pos) { m_stream.SeekChar64(pos, Streams::dirBegin); }
    C Peek() { return m_stream.AtEnd() ? C(0) : m_stream.PeekChar(); }
    void Next()
    {
        C skipped;
        m_stream.ReadChar(skipped);
    }
    void SkipSpaces() { m_stream.SkipWhiteSpace(); }
    bool ReadInt(int& value, int radix) { return m_stream.ReadNumber(value, radix); }
    bool Match(C c) { return m_stream.Match(c); }
    bool Match(const C* text, int length) { return m_stream.Match(Textura::LightStringT<C>(text, length)); }
    template <class Stop>
    Textura::LightStringT<C> ReadRun(Stop stop)
    {
        m_run.Empty();
        m_stream.ReadUntil(m_run, static_cast<bool (*)(C)>(stop));
        return m_run;
    }

private:
    Streams::TextReadStreamT<C>& m_stream;
    Textura::StringT<C> m_run;
};

} // namespace Private
} // namespace Chronel
