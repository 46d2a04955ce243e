// Error information: the reference-counted objects that every exception of the
// system carries, and the interfaces other libraries implement for their own kinds.
//
// The order of the operations in each interface is fixed: implementations in other
// libraries and callers everywhere rely on it. There is no QueryInterface; code that
// holds an IExceptionInfo finds an error code by cross-casting the same object to
// IExceptionWithCodeInfo (zunt::Pointers::RefPtr does that on conversion).
#pragma once

#include "zunt_RefPtr.h"

#include <atomic>
#include <cstdint>

namespace Faulter {

// The text sink of IExceptionInfo::Write.
struct _IWriteStream
{
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // Appends `length` bytes.
    virtual void Write(const char* data, int length) = 0;

protected:
    ~_IWriteStream() = default;
};

using WriteStreamPtr = zunt::Pointers::RefPtr<_IWriteStream>;

struct IExceptionInfo
{
    virtual int AddRef() = 0;
    virtual int Release() = 0; // destroys the object when the count reaches 0
    virtual const char* GetMessage() const = 0;
    // Copies min(length, bufferSize - 1) characters and a NUL; returns the count copied.
    // A null buffer or a size of 0 or less writes nothing and returns 0.
    virtual int GetMessage(char* buffer, int bufferSize) const = 0;
    virtual int GetMessageLength() const = 0;
    virtual bool IsAbortException() const = 0;
    // Writes a description of the error, without a line end.
    virtual void Write(WriteStreamPtr stream) const = 0;

protected:
    ~IExceptionInfo() = default;
};

struct IExceptionWithCodeInfo
{
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual int GetErrorCode() const = 0;
    virtual const char* GetMessage() const = 0;
    virtual int GetMessage(char* buffer, int bufferSize) const = 0;
    virtual int GetMessageLength() const = 0;
    virtual bool IsAbortException() const = 0;
    virtual void Write(WriteStreamPtr stream) const = 0;

protected:
    ~IExceptionWithCodeInfo() = default;
};

using ExceptionInfoPtr = zunt::Pointers::RefPtr<IExceptionInfo>;

// The counting every small object of the error library shares: the count starts at
// 1 (the creator's reference), changes only atomically, and is overwritten with
// 0xFFFF just before the object deletes itself at 0, so that an AddRef/Release pair
// made during destruction never reaches 0 a second time. AddRef and Release here
// implement those of every listed interface.
template <class... Interfaces>
class CountedImplT : public Interfaces...
{
public:
    CountedImplT() = default;
    CountedImplT(const CountedImplT&) = delete;
    CountedImplT& operator=(const CountedImplT&) = delete;

    int AddRef() override { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }

    int Release() override
    {
        const int count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) {
            m_count.store(0xFFFF, std::memory_order_relaxed);
            delete this;
        }
        return count;
    }

    int GetRefCount_() const { return m_count.load(std::memory_order_relaxed); }

protected:
    virtual ~CountedImplT() = default;

private:
    std::atomic<std::int32_t> m_count{1};
};

namespace Private {

// The owned message text of the information classes. The buffer is sized
// length + 1 rounded up to a power of two; an empty message allocates nothing.
class OwnedText
{
public:
    // A length of 0 or less, or a null text, gives an empty text. Otherwise `length` characters are
    // copied as strncpy does (a NUL in the source ends the copy early and the rest
    // is NUL) and the recorded length is `length` itself.
    OwnedText(const char* text, int length);
    ~OwnedText();
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;

    const char* Get() const { return m_text ? m_text : ""; }
    int GetLength() const { return m_length; }

private:
    char* m_text = nullptr;
    int m_length = 0;
};

// GetMessage(buffer, bufferSize) of every information class.
int CopyMessage(const char* text, int length, char* buffer, int bufferSize);

} // namespace Private

// A message of its own.
class GenericExceptionInfo : public CountedImplT<IExceptionInfo>
{
public:
    explicit GenericExceptionInfo(const char* text); // length strlen(text), 0 for null
    GenericExceptionInfo(const char* text, int length);

    const char* GetMessage() const override { return m_text.Get(); }
    int GetMessage(char* buffer, int bufferSize) const override;
    int GetMessageLength() const override { return m_text.GetLength(); }
    bool IsAbortException() const override { return false; }
    void Write(WriteStreamPtr stream) const override;

private:
    Private::OwnedText m_text;
};

// Out of memory: reports itself as an abort, so that code which keeps quiet about
// aborts treats it the same way.
class BadAllocExceptionInfo : public GenericExceptionInfo
{
public:
    using GenericExceptionInfo::GenericExceptionInfo;
    bool IsAbortException() const override { return true; }
};

class GenericExceptionWithCodeInfo : public CountedImplT<IExceptionInfo, IExceptionWithCodeInfo>
{
public:
    GenericExceptionWithCodeInfo(int code, const char* text);
    GenericExceptionWithCodeInfo(int code, const char* text, int length);

    int GetErrorCode() const override { return m_code; }
    const char* GetMessage() const override { return m_text.Get(); }
    int GetMessage(char* buffer, int bufferSize) const override;
    int GetMessageLength() const override { return m_text.GetLength(); }
    bool IsAbortException() const override { return false; }
    // "ErrCode=<code>, ErrMsg=<message>"
    void Write(WriteStreamPtr stream) const override;

private:
    int m_code;
    Private::OwnedText m_text;
};

namespace Private {

// Information with a fixed text of static storage.
class StaticTextExceptionInfo : public CountedImplT<IExceptionInfo>
{
public:
    const char* GetMessage() const override { return m_text; }
    int GetMessage(char* buffer, int bufferSize) const override;
    int GetMessageLength() const override { return m_length; }
    bool IsAbortException() const override { return m_abort; }
    void Write(WriteStreamPtr stream) const override;

protected:
    StaticTextExceptionInfo(const char* text, bool abort);

private:
    const char* m_text;
    int m_length;
    bool m_abort;
};

} // namespace Private

// "Operation aborted".
class AbortExceptionInfo : public Private::StaticTextExceptionInfo
{
public:
    AbortExceptionInfo();
};

// "Unknown exception": what a guard records for a throw of no known class.
class UnknownExceptionInfo : public Private::StaticTextExceptionInfo
{
public:
    UnknownExceptionInfo();
};

// Another error as seen by a logger: the same message, written after "Exception: ",
// and never an abort whatever the inner information says.
class LocalExceptionInfo : public CountedImplT<IExceptionInfo>
{
public:
    explicit LocalExceptionInfo(ExceptionInfoPtr inner);

    const char* GetMessage() const override;
    int GetMessage(char* buffer, int bufferSize) const override;
    int GetMessageLength() const override;
    bool IsAbortException() const override { return false; }
    void Write(WriteStreamPtr stream) const override;

    const ExceptionInfoPtr& GetInner() const { return m_inner; }

private:
    ExceptionInfoPtr m_inner;
};

} // namespace Faulter
