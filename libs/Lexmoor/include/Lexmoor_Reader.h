// The base of every reader of the system's text and XML formats, and the error
// information that readers raise or hand to their error handler.
//
// One policy for errors and warnings: a set handler receives them and nothing is
// raised; without a handler errors are raised unless m_bThrowErrors is false, and
// warnings are raised as errors only when m_bThrowWarnings is true. A reader is used
// by one thread at a time and takes no lock.
#pragma once

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <vosk_Closures.h>

namespace Lexmoor {

class ReaderBase;

// Error information with line, position in the line, message and context (narrow
// text). Its text form (Write) is
//   ErrCode='<code>' Line='<line>' Msg='<message>' Context='<context>'
// each value single-quoted with inner quotes doubled; the position is not written.
class ReaderExceptionInfo
    : public Faulter::CountedImplT<Faulter::IExceptionInfo, Faulter::IExceptionWithCodeInfo>
{
public:
    ReaderExceptionInfo(int line, int pos, const Textura::StringT<char>& message,
                        const Textura::StringT<char>& context);
    ReaderExceptionInfo(int code, int line, int pos, const Textura::StringT<char>& message,
                        const Textura::StringT<char>& context);

    int GetErrorCode() const override { return m_nCode; }
    int GetLine() const { return m_nLine; }
    int GetPos() const { return m_nPos; }
    Textura::StringT<char> GetMessage_() const { return m_strMessage; }
    Textura::StringT<char> GetContext() const { return m_strContext; }

    const char* GetMessage() const override { return m_strMessage.c_str() ? m_strMessage.c_str() : ""; }
    int GetMessage(char* buffer, int bufferSize) const override;
    int GetMessageLength() const override { return m_strMessage.Length(); }
    bool IsAbortException() const override { return false; }
    void Write(Faulter::WriteStreamPtr stream) const override;

private:
    int m_nCode;
    int m_nLine;
    int m_nPos;
    Textura::StringT<char> m_strMessage;
    Textura::StringT<char> m_strContext;
};

// Line and position are what the derived reader counts; -1 means none. The final
// class brings in the reference counting (RefObjectBase is a virtual base).
class ReaderBase : public virtual Holdwell::RefObjectBase
{
public:
    using InfoPtr = zunt::Pointers::RefPtr<Faulter::IExceptionInfo>;

    ReaderBase() = default;
    virtual ~ReaderBase() = default;

    void SetFileName(const Textura::StringT<char16_t>& name) { m_FileName = name; }
    // Raises the abort exception: the read unwinds and its caller sees a cancel.
    [[noreturn]] void AbortParsing();

    virtual void DoBegin();
    virtual void DoEnd();
    // Only when maximum and minimum differ.
    virtual void DoProgress(long long position, long long minimum, long long maximum);
    virtual void DoWarning(int line, int pos, const Textura::StringT<char16_t>& message);

    void DoError(int line, int pos, const Textura::StringT<char16_t>& message,
                 const Textura::StringT<char16_t>& context, bool quiet);
    void DoError(int code, int line, int pos, const Textura::StringT<char16_t>& message,
                 const Textura::StringT<char16_t>& context, bool quiet);
    void DoError(const Textura::StringT<char16_t>& message, const Textura::StringT<char16_t>& context,
                 bool quiet);
    void DoError(const InfoPtr& info, int line, int pos, bool quiet);

    // The message is formatted printf-style (a null format gives an empty message).
    template <class... A>
    void Error(int line, int pos, const char16_t* format, const A&... args)
    {
        DoError(line, pos, Format_(format, platform::PackedFormatArgs<A...>(args...).args()), {}, false);
    }
    void Error(int line, int pos, const InfoPtr& info) { DoError(info, line, pos, false); }
    template <class... A>
    void Warning(int line, int pos, const char16_t* format, const A&... args)
    {
        DoWarning(line, pos, Format_(format, platform::PackedFormatArgs<A...>(args...).args()));
    }

    Textura::StringT<char16_t> m_FileName;
    bool m_bThrowErrors = true;
    bool m_bThrowWarnings = false;
    vosk::ClosureT<void(ReaderBase*)> OnBegin;
    vosk::ClosureT<void(ReaderBase*)> OnEnd;
    vosk::ClosureT<void(ReaderBase*, int, int, const InfoPtr&)> OnError;
    vosk::ClosureT<void(ReaderBase*, int, int, const Textura::StringT<char16_t>&)> OnWarning;
    vosk::ClosureT<void(ReaderBase*, long long, long long, long long)> OnProgress;

private:
    static Textura::StringT<char16_t> Format_(const char16_t* format, platform::FormatArgs args);
    void DoError_(int code, int line, int pos, const Textura::StringT<char16_t>& message,
                  const Textura::StringT<char16_t>& context, bool quiet);
};

} // namespace Lexmoor
