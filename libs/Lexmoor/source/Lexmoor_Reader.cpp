/*
 * Gives readers a common way to report their start, end, progress, warnings and errors. Warnings
 * and errors go to a handler if one is attached; without one they are thrown as an exception or
 * dropped, depending on the object's flags and, for errors, the `quiet` argument. The DoError
 * overloads taking text meet in DoError_, which builds a ReaderExceptionInfo with narrow texts and
 * passes it to the overload taking a finished one, where handler or exception is chosen.
 */
#include "Lexmoor_Reader.h"

#include <Faulter_Errors.h>
#include <Textura_Functions.h>

namespace Lexmoor {
namespace {

// Narrow text in the process's ANSI code page; unmapped characters become its substitute.
Textura::StringT<char> Narrow(const Textura::StringT<char16_t>& text)
{
    Textura::StringT<char> narrow;
    narrow.CopyCP(0, text.c_str(), text.Length());
    return narrow;
}

} // namespace

// ---- ReaderExceptionInfo ------------------------------------------------------------

ReaderExceptionInfo::ReaderExceptionInfo(int line, int pos, const Textura::StringT<char>& message,
                                         const Textura::StringT<char>& context)
    : ReaderExceptionInfo(0, line, pos, message, context)
{}

// The other constructor comes here with code 0, so 0 stands for an error reported without a code.
ReaderExceptionInfo::ReaderExceptionInfo(int code, int line, int pos, const Textura::StringT<char>& message,
                                         const Textura::StringT<char>& context)
    : m_nCode(code), m_nLine(line), m_nPos(pos), m_strMessage(message), m_strContext(context)
{}

int ReaderExceptionInfo::GetMessage(char* buffer, int bufferSize) const
{
    return Faulter::Private::CopyMessage(GetMessage(), m_strMessage.Length(), buffer, bufferSize);
}

void ReaderExceptionInfo::Write(Faulter::WriteStreamPtr stream) const
{
    // The numbers are turned into decimal text first, because the line below is put together from
    // strings only.
    Textura::StringT<char> code, line;
    code.FromInt(m_nCode, 10, false);
    line.FromInt(m_nLine, 10, false);
    const Textura::StringT<char> text = "ErrCode=" + code.SQuote() + " Line=" + line.SQuote() +
                                        " Msg=" + m_strMessage.SQuote() + " Context=" + m_strContext.SQuote();
    stream->Write(text.c_str(), text.Length());
}

// ---- ReaderBase ---------------------------------------------------------------------

void ReaderBase::AbortParsing()
{
    Faulter::Abort();
}

void ReaderBase::DoBegin()
{
    OnBegin(this);
}

void ReaderBase::DoEnd()
{
    OnEnd(this);
}

void ReaderBase::DoProgress(long long position, long long minimum, long long maximum)
{
    // An empty range is not reported, so a handler may divide by maximum - minimum.
    if (maximum != minimum)
        OnProgress(this, position, minimum, maximum);
}

void ReaderBase::DoWarning(int line, int pos, const Textura::StringT<char16_t>& message)
{
    // An attached handler settles the matter: m_bThrowWarnings is then not consulted, and parsing
    // goes on if the handler returns.
    if (!OnWarning.IsEmpty()) {
        OnWarning(this, line, pos, message);
        return;
    }
    if (m_bThrowWarnings)
        Faulter::ThrowInformativeException(
            InfoPtr(new ReaderExceptionInfo(line, pos, Narrow(message), Textura::StringT<char>())));
}

void ReaderBase::DoError(int line, int pos, const Textura::StringT<char16_t>& message,
                         const Textura::StringT<char16_t>& context, bool quiet)
{
    DoError_(0, line, pos, message, context, quiet);
}

void ReaderBase::DoError(int code, int line, int pos, const Textura::StringT<char16_t>& message,
                         const Textura::StringT<char16_t>& context, bool quiet)
{
    DoError_(code, line, pos, message, context, quiet);
}

void ReaderBase::DoError(const Textura::StringT<char16_t>& message, const Textura::StringT<char16_t>& context,
                         bool quiet)
{
    // Line and position -1 mark an error that belongs to no place in the text.
    DoError_(0, -1, -1, message, context, quiet);
}

void ReaderBase::DoError_(int code, int line, int pos, const Textura::StringT<char16_t>& message,
                          const Textura::StringT<char16_t>& context, bool quiet)
{
    // The information is made only when someone will see it.
    if (OnError.IsEmpty() && (quiet || !m_bThrowErrors))
        return;
    // The information goes straight into an InfoPtr, which owns it from here on, whether a handler
    // or an exception receives it.
    DoError(InfoPtr(new ReaderExceptionInfo(code, line, pos, Narrow(message), Narrow(context))), line, pos,
            quiet);
}

void ReaderBase::DoError(const InfoPtr& info, int line, int pos, bool quiet)
{
    // `quiet` holds back only the exception; a handler is called regardless of it.
    if (!OnError.IsEmpty()) {
        OnError(this, line, pos, info);
        return;
    }
    // Tested here again because this overload can also be called directly with finished
    // information, without passing through DoError_.
    if (quiet || !m_bThrowErrors)
        return;
    Faulter::ThrowInformativeException(info);
}

Textura::StringT<char16_t> ReaderBase::Format_(const char16_t* format, platform::FormatArgs args)
{
    // Stays empty when `format` is null, so a caller may pass no message at all.
    Textura::StringT<char16_t> text;
    if (format)
        text.FormatV(format, args);
    return text;
}

} // namespace Lexmoor
