#include "Faulter_Exceptions.h"

namespace Faulter {

InformativeException::InformativeException(ExceptionInfoPtr info) noexcept
    : m_info(static_cast<ExceptionInfoPtr&&>(info))
{}

// Out of line so that the class's type information and table live in this library.
InformativeException::~InformativeException() = default;

InformativeException& InformativeException::operator=(const InformativeException& other) noexcept
{
    m_info = other.m_info; // RefPtr assignment is copy and swap
    return *this;
}

const char* InformativeException::what() const noexcept
{
    return m_info ? m_info->GetMessage() : "";
}

AbortException::AbortException() : InformativeException(ExceptionInfoPtr(new AbortExceptionInfo)) {}

AbortException::AbortException(ExceptionInfoPtr info) noexcept
    : InformativeException(static_cast<ExceptionInfoPtr&&>(info))
{}

AppException::AppException(ExceptionInfoPtr info) noexcept
    : InformativeException(static_cast<ExceptionInfoPtr&&>(info))
{}

} // namespace Faulter
