// Recording stand-ins for the tests: a write stream that keeps its bytes and a
// logger that keeps what it was given, installed for the life of a scope.
#pragma once

#include "Faulter_Errors.h"

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace FaulterTest {

class RecordingStream : public Faulter::CountedImplT<Faulter::_IWriteStream>
{
public:
    void Write(const char* data, int length) override
    {
        bytes.append(data, static_cast<std::size_t>(length));
    }
    std::string bytes;
};

using KelmarTest::Written;

class RecordingLogger : public Faulter::CountedImplT<Faulter::IErrorLogger>
{
public:
    void LogException(Faulter::ExceptionInfoPtr info) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        exceptions.push_back(info);
    }
    void LogMessage(const char* text, int length) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        messages.emplace_back(text, static_cast<std::size_t>(length));
    }

    std::vector<Faulter::ExceptionInfoPtr> exceptions;
    std::vector<std::string> messages;

private:
    std::mutex m_lock;
};

// Installs a fresh recording logger and puts the previous one back at the end.
class ScopedLogger
{
public:
    ScopedLogger() : m_logger(new RecordingLogger), m_previous(Faulter::SetErrorLogger(m_logger)) {}
    ~ScopedLogger() { Faulter::SetErrorLogger(m_previous); }
    RecordingLogger* operator->() const { return m_logger.Get(); }

private:
    zunt::Pointers::RefPtr<RecordingLogger> m_logger;
    Faulter::ErrorLoggerPtr m_previous;
};

using KelmarTest::Raised;

} // namespace FaulterTest
