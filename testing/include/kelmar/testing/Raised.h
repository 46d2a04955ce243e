// What a test sees of a raised error: its information, code and message, and the
// text the error library builds for a failed assertion.
#pragma once

#include <Faulter_Errors.h>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

namespace KelmarTest {

// What an error information writes, as bytes.
inline std::string Written(const Faulter::IExceptionInfo& info)
{
    struct Collected : Faulter::CountedImplT<Faulter::_IWriteStream>
    {
        void Write(const char* data, int length) override
        {
            text.append(data, static_cast<std::size_t>(length));
        }
        std::string text;
    };
    Collected* stream = new Collected;
    const Faulter::WriteStreamPtr holder(stream);
    info.Write(holder);
    return stream->text;
}

// The information the installed exception guard makes of the exception being
// handled: a library whose factory raises exceptions of its own classes (the class
// library's) gets them back as information here.
inline Faulter::ExceptionInfoPtr GuardedInfo(std::exception_ptr current)
{
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([&current] { std::rethrow_exception(current); }, info);
    return info;
}

// Runs `raise` and returns the information of the error it raises (empty, with a
// test failure, when it raises none).
inline Faulter::ExceptionInfoPtr Raised(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (const Faulter::InformativeException& e) {
        return e.GetExceptionInfo();
    } catch (const std::exception&) {
        return GuardedInfo(std::current_exception());
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

// The error code an error's information carries, or -1 when it carries none.
inline int CodeOf(const Faulter::ExceptionInfoPtr& info)
{
    const zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> withCode(info);
    return withCode ? withCode->GetErrorCode() : -1;
}

// The error code of the raised error, or -1 when it carries none.
inline int RaisedCode(const std::function<void()>& raise)
{
    return CodeOf(Raised(raise));
}

// The message of the raised error ("<nothing raised>", with a test failure, when
// `raise` raises none).
inline std::string RaisedText(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (const Faulter::InformativeException& e) {
        return e.what();
    } catch (const std::exception&) {
        const Faulter::ExceptionInfoPtr info = GuardedInfo(std::current_exception());
        return info ? std::string(info->GetMessage(), static_cast<std::size_t>(info->GetMessageLength()))
                    : "";
    }
    ADD_FAILURE() << "nothing was raised";
    return "<nothing raised>";
}

// The message of the raised error, or `none` when `raise` returns: for a call that may
// or may not raise.
inline std::string RaisedTextOr(const std::function<void()>& raise, const std::string& none)
{
    try {
        raise();
    } catch (const Faulter::InformativeException& e) {
        return e.what();
    } catch (const std::exception&) {
        const Faulter::ExceptionInfoPtr info = GuardedInfo(std::current_exception());
        return info ? std::string(info->GetMessage(), static_cast<std::size_t>(info->GetMessageLength()))
                    : "";
    }
    return none;
}

// The start of an assertion text, up to its file name.
inline std::string AssertionHead(const std::string& condition)
{
    return "ASSERTION FAILED:\r\n\r\n" + condition + "\r\n\r\nFILE=";
}

// The condition of an assertion text ("ASSERTION FAILED:\r\n\r\n<condition>\r\n\r\nFILE=..."),
// or the message marked as no assertion.
inline std::string AssertedCondition(const std::string& message)
{
    const std::string head = "ASSERTION FAILED:\r\n\r\n";
    if (message.compare(0, head.size(), head) != 0)
        return "<not an assertion: " + message + ">";
    return message.substr(head.size(), message.find("\r\n\r\nFILE=") - head.size());
}

// The whole assertion text the error library builds.
inline std::string AssertionText(const std::string& condition, const std::string& file, int line)
{
    return AssertionHead(condition) + file + "\r\nLINE=" + std::to_string(line);
}

} // namespace KelmarTest
