// Text writing: characters, strings, truth values, line ends, runs of one character
// and numbers, with the formatting state of the stream's core
// (TextWriteStreamStateT).
//
// Two rules shape the text:
//   - every line end that passes through WriteChars (LF, CR LF, or CRs before an LF)
//     is written as CR LF;
//   - after a line end the indentation (m_nIndent spaces) starts the next line; when
//     a write ends with a line end the indentation waits for the next write, so the
//     text never ends in indentation.
//
// Numbers:
//
//   integer  prefix, fill up to the width, sign and digits   "0x000000FF", "0x-FF"
//            prefix: "0x" (16), "0" (8), none (10), "<radix>r" otherwise; only
//            with m_bShowRadix. The width (cut to 128) counts sign and digits.
//   float    ["-"] integer part "." m_nPrecision digits, cut and not rounded;
//            no radix, width or fill; NaN is "nan", the infinities "inf" and "-inf"
//
// What a non-negative integer writes with its prefix and without fill reads back
// through ReadNumber with radix 0.
#pragma once

#include "Streams_CoreAccess.h"
#include "Streams_Errors.h"
#include "Streams_Interfaces.h"
#include "Streams_TextReading.h"

#include <Textura_LightString.h>
#include <Textura_NumberText.h>
#include <Textura_String.h>

#include <climits>
#include <cstring>
#include <type_traits>

namespace Streams {

template <class c, class Base>
class TextWriteStreamImpl : public Base
{
public:
    using String = Textura::StringT<c>;
    using LightString = Textura::LightStringT<c>;

    void WriteEndOfLine() { this->WriteString(TextLiterals<c>::Crlf()); }

    bool GetNoIndent() { return State_()->m_bNoIndent; }
    int GetIndent() { return State_()->m_nIndent; }
    int GetIndentStep() { return State_()->m_nIndentStep; }
    c GetFillChar() { return State_()->m_chFill; }
    int GetWidth() { return State_()->m_nWidth; }
    int GetPrecision() { return State_()->m_nPrecision; }
    int GetRadix() { return State_()->m_nRadix; }
    bool GetShowRadix() { return State_()->m_bShowRadix; }

    // The level is not bounded; at 0 or below nothing is written at line starts.
    void Indent() { State_()->m_nIndent += State_()->m_nIndentStep; }
    void Unindent() { State_()->m_nIndent -= State_()->m_nIndentStep; }

    void WriteChar(c ch) { this->WriteChars(&ch, 1); }
    void WriteBool(bool value)
    {
        BeginWrite_();
        const LightString& word = value ? TextLiterals<c>::True() : TextLiterals<c>::False();
        WriteRaw_(word.c_str(), word.Length());
    }

    void WriteNumber(short value) { WriteInteger_(static_cast<long long>(value)); }
    void WriteNumber(unsigned short value) { WriteInteger_(static_cast<unsigned long long>(value)); }
    void WriteNumber(int value) { WriteInteger_(static_cast<long long>(value)); }
    void WriteNumber(unsigned int value) { WriteInteger_(static_cast<unsigned long long>(value)); }
    void WriteNumber(long long value) { WriteInteger_(value); }
    void WriteNumber(unsigned long long value) { WriteInteger_(value); }
    void WriteNumber(unsigned long value) { WriteInteger_(static_cast<unsigned long long>(value)); }
    void WriteNumber(float value) { WriteFloat_(static_cast<double>(value)); }
    void WriteNumber(double value) { WriteFloat_(value); }

    // A null text writes nothing.
    void WriteString(const c* s) { this->WriteChars(s, Textura::StrLen(s)); }
    void WriteString(const c* s, int length) { this->WriteChars(s, length); }
    void WriteString(const LightString& s) { this->WriteChars(s.c_str(), s.Length()); }
    void WriteString(const String& s) { this->WriteChars(s.c_str(), s.Length()); }
    void PutChar(c ch) { this->WriteChars(&ch, 1); }

    // The text writer: runs between line ends go to the core whole, each line end
    // as CR LF. An empty text writes nothing and leaves a waiting indentation waiting.
    void WriteChars(const c* src, int srcLen)
    {
        STREAMS_CHECK(srcLen >= 0, "Streams_TextStreams");
        STREAMS_CHECK(src != NULL || srcLen == 0, "Streams_TextStreams");
        if (src == nullptr || srcLen == 0)
            return;
        using Core = std::remove_pointer_t<decltype(this->GetCore())>;
        if constexpr (SpareCore<Core>) {
            if (AppendLinesToSpare_(src, srcLen))
                return;
        }
        BeginWrite_();
        if constexpr (InPlaceCore<Core>) {
            if (WriteLinesInPlace_(src, srcLen))
                return;
        }
        const c* begin = src;
        const c* const end = src + srcLen;
        const LightString& crlf = TextLiterals<c>::Crlf();
        for (;;) {
            const c* lineEnd = nullptr;
            const c* next = nullptr;
            Private::FindEndOfLine(begin, end, lineEnd, next);
            if (lineEnd == nullptr)
                break;
            if (begin != lineEnd)
                WriteRaw_(begin, static_cast<int>(lineEnd - begin));
            WriteRaw_(crlf.c_str(), crlf.Length());
            begin = next;
            if (next == end) {
                State_()->m_bAtLineStart = true;
                return;
            }
            WriteIndent();
        }
        if (begin < end)
            WriteRaw_(begin, static_cast<int>(end - begin));
    }

    // count copies of ch straight to the core: no line-end rule, no indentation.
    void WriteRepeated(c ch, int count) { Private::WriteRepeatedElements(this->GetCore(), ch, count); }
    STREAMS_TEXT_WRITE_NAMED_OPERATIONS(c)

    // Each setter returns the value it replaced.
    bool SetNoIndent(bool value) { return Exchange_(State_()->m_bNoIndent, value); }
    int SetIndentStep(int value) { return Exchange_(State_()->m_nIndentStep, value); }
    c SetFillChar(c ch) { return Exchange_(State_()->m_chFill, ch); }
    int SetWidth(int value) { return Exchange_(State_()->m_nWidth, value); }
    int SetPrecision(int value) { return Exchange_(State_()->m_nPrecision, value); }
    int SetRadix(int val)
    {
        STREAMS_CHECK(2 <= val, "Streams_TextStreams");
        STREAMS_CHECK(val <= 36, "Streams_TextStreams");
        return Exchange_(State_()->m_nRadix, val);
    }
    bool SetShowRadix(bool value) { return Exchange_(State_()->m_bShowRadix, value); }

protected:
    TextWriteStreamImpl() = default;
    ~TextWriteStreamImpl() = default;

private:
    // Every number's text fits: at most 3 characters of prefix (written first, on
    // their own), then at most 65 of sign and binary digits.
    static constexpr int kNumberChars = 128;

    auto* State_() { return this->GetCore(); }

    template <class T>
    static T Exchange_(T& field, T value)
    {
        const T old = field;
        field = value;
        return old;
    }

    void WriteRaw_(const c* src, int count)
    {
        auto* core = this->GetCore();
        if constexpr (InPlaceCore<std::remove_pointer_t<decltype(core)>>) {
            core->WriteArray(src, count);
        } else {
            STREAMS_CHECK(count <= INT_MAX / static_cast<int>(sizeof(c)), "Streams_TextStreams");
            core->WriteBytes(reinterpret_cast<const char*>(src), count * static_cast<int>(sizeof(c)));
        }
    }

    // A core with storage beyond the end of its data (the growing memory core).
    template <class Core>
    static constexpr bool SpareCore = requires(Core& core, long long& room) {
        {
            core.SpareAtEnd_(room)
            } -> std::convertible_to<char*>;
        core.SpareUsed_(0LL);
    };

    // WriteChars in one pass into the room the storage has beyond the end of the data,
    // where an appending text writer mostly finds all it needs: each line is laid out
    // as it is found, the waiting indentation of the first line first. False, with
    // no data written (the room may hold some of the text), when the position is not
    // at the end or the room runs out: the text then goes the measured way.
    bool AppendLinesToSpare_(const c* src, int srcLen)
    {
        auto* core = this->GetCore();
        auto* state = State_();
        long long roomBytes = 0;
        char* to = core->SpareAtEnd_(roomBytes);
        const long long room = roomBytes / static_cast<long long>(sizeof(c));
        const long long indent = state->m_bNoIndent || state->m_nIndent <= 0 ? 0 : state->m_nIndent;
        const long long waiting = state->m_bAtLineStart ? indent : 0;
        if (to == nullptr || srcLen + waiting > room)
            return false;
        const auto put = [&to](const c* from, long long count) {
            std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(c));
            to += count * static_cast<long long>(sizeof(c));
        };
        const c crlf[2] = {c('\r'), c('\n')};
        long long units = waiting;
        if (waiting > 0)
            to = Private::FillElements(to, c(' '), waiting);
        bool endsInLineEnd = false;
        const c* const end = src + srcLen;
        for (const c* begin = src;;) {
            const c* lineEnd = nullptr;
            const c* next = nullptr;
            Private::FindEndOfLine(begin, end, lineEnd, next);
            if (lineEnd == nullptr) {
                if (units + (end - begin) > room)
                    return false;
                put(begin, end - begin);
                units += end - begin;
                break;
            }
            const long long line = lineEnd - begin;
            const bool last = next == end;
            const long long needed = line + 2 + (last ? 0 : indent);
            if (units + needed > room)
                return false;
            put(begin, line);
            put(crlf, 2);
            units += needed;
            if (last) {
                endsInLineEnd = true;
                break;
            }
            if (indent > 0)
                to = Private::FillElements(to, c(' '), indent);
            begin = next;
        }
        core->SpareUsed_(units * static_cast<long long>(sizeof(c)));
        state->m_bAtLineStart = endsInLineEnd;
        return true;
    }

    // WriteChars as one write into a core that holds its data in place: the text is
    // measured first (each line end as CR LF, the indentation after every line end
    // but a final one) and then laid out where the core has made room. False, with
    // nothing written, when the core has no room for all of it: the piecewise writes
    // then fail where they always did.
    bool WriteLinesInPlace_(const c* src, int srcLen)
    {
        auto* core = this->GetCore();
        auto* state = State_();
        const long long indent = state->m_bNoIndent || state->m_nIndent <= 0 ? 0 : state->m_nIndent;
        const c* const end = src + srcLen;
        const long long room = core->WriteRoom_() / static_cast<long long>(sizeof(c));
        // The line ends the measure finds, which the layout takes over instead of
        // looking for them again: those of a flush of the document writer's held
        // output all fit.
        struct LineEnd
        {
            const c* lineEnd;
            const c* next;
        };
        constexpr int kKeptLineEnds = 32;
        LineEnd kept[kKeptLineEnds];
        int keptCount = 0;
        long long units = 0;
        for (const c* begin = src; units <= room;) {
            const c* lineEnd = nullptr;
            const c* next = nullptr;
            Private::FindEndOfLine(begin, end, lineEnd, next);
            if (keptCount < kKeptLineEnds)
                kept[keptCount++] = {lineEnd, next};
            if (lineEnd == nullptr) {
                units += end - begin;
                break;
            }
            units += (lineEnd - begin) + 2;
            if (next == end)
                break;
            units += indent;
            begin = next;
        }
        if (units > room)
            return false;
        const long long bytes = units * static_cast<long long>(sizeof(c));
        char* to = core->WritePtr_(bytes);
        const auto put = [&to](const c* from, long long count) {
            std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(c));
            to += count * static_cast<long long>(sizeof(c));
        };
        const c crlf[2] = {c('\r'), c('\n')};
        bool atLineStart = false;
        int line = 0;
        for (const c* begin = src;;) {
            const c* lineEnd = nullptr;
            const c* next = nullptr;
            if (line < keptCount) {
                lineEnd = kept[line].lineEnd;
                next = kept[line].next;
                ++line;
            } else {
                Private::FindEndOfLine(begin, end, lineEnd, next);
            }
            if (lineEnd == nullptr) {
                put(begin, end - begin);
                break;
            }
            put(begin, lineEnd - begin);
            put(crlf, 2);
            if (next == end) {
                atLineStart = true;
                break;
            }
            to = Private::FillElements(to, c(' '), indent);
            begin = next;
        }
        core->Advance_(bytes);
        if (atLineStart)
            state->m_bAtLineStart = true;
        return true;
    }

    void BeginWrite_()
    {
        if (State_()->m_bAtLineStart) {
            WriteIndent();
            State_()->m_bAtLineStart = false;
        }
    }

    template <class V>
    void WriteInteger_(V value)
    {
        BeginWrite_();
        auto* state = State_();
        c text[kNumberChars];
        Textura::StringInserterT<c> out(text, text + kNumberChars);
        if (state->m_bShowRadix) {
            out.PutRadix(state->m_nRadix);
            WriteRaw_(text, out.GetLength());
            out.Reset();
        }
        out.SetRadix(state->m_nRadix);
        out.SetShowRadix(false);
        if constexpr (std::is_signed_v<V>)
            out.PutSInt(value);
        else
            out.PutUInt(value, state->m_nRadix, false);
        const int length = out.GetLength();
        const int width = state->m_nWidth < kNumberChars ? state->m_nWidth : kNumberChars;
        if (length < width)
            this->WriteRepeated(state->m_chFill, width - length);
        WriteRaw_(text, length);
    }

    void WriteFloat_(double value)
    {
        BeginWrite_();
        c text[kNumberChars];
        Textura::StringInserterT<c> out(text, text + kNumberChars);
        out.SetPrecision(State_()->m_nPrecision);
        out.PutFloat(value);
        WriteRaw_(text, out.GetLength());
    }
};

} // namespace Streams
