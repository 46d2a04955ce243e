// The one exception family of the system. Each exception carries a reference to its
// error information; copies share it. Thrown by value, caught by reference.
#pragma once

#include "Faulter_ExceptionInfo.h"

#include <exception>

namespace Faulter {

class InformativeException : public std::exception
{
public:
    InformativeException() noexcept = default; // no information
    InformativeException(const InformativeException& other) noexcept = default;
    explicit InformativeException(ExceptionInfoPtr info) noexcept;
    ~InformativeException() override;

    // Copy and swap: the new information gains its reference before the old one loses it.
    InformativeException& operator=(const InformativeException& other) noexcept;

    // The message of the information; an empty string when there is none.
    const char* what() const noexcept override;

    ExceptionInfoPtr GetExceptionInfo() const noexcept { return m_info; }

private:
    ExceptionInfoPtr m_info;
};

// The user cancelled. The default constructor carries a new AbortExceptionInfo.
class AbortException : public InformativeException
{
public:
    AbortException();
    AbortException(const AbortException& other) noexcept = default;
    explicit AbortException(ExceptionInfoPtr info) noexcept;
    AbortException& operator=(const AbortException& other) noexcept = default;
};

// An application error; always built from its information.
class AppException : public InformativeException
{
public:
    AppException(const AppException& other) noexcept = default;
    explicit AppException(ExceptionInfoPtr info) noexcept;
    AppException& operator=(const AppException& other) noexcept = default;
};

} // namespace Faulter
