#include "vosk_ComErrors.h"

#include <Faulter_Errors.h>

#include <platform/syserror.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vosk {
namespace {

struct ComText
{
    std::uint32_t code;
    const char* text;
};

// Sorted by code. The texts are those Windows gives for the codes.
constexpr ComText kComTexts[] = {
    {0x80004001, "Not implemented"},
    {0x80004002, "No such interface supported"},
    {0x80004003, "Invalid pointer"},
    {0x80004004, "Operation aborted"},
    {0x80004005, "Unspecified error"},
    {0x8000FFFF, "Catastrophic failure"},
    {0x80010106, "Cannot change thread mode after it is set."},
    {0x80020001, "Unknown interface."},
    {0x80020003, "Member not found."},
    {0x80020004, "Parameter not found."},
    {0x80020005, "Type mismatch."},
    {0x80020006, "Unknown name."},
    {0x80020007, "No named arguments."},
    {0x80020008, "Bad variable type."},
    {0x80020009, "Exception occurred."},
    {0x8002000A, "Out of present range."},
    {0x8002000B, "Invalid index."},
    {0x8002000C, "Unknown language."},
    {0x8002000D, "Memory is locked."},
    {0x8002000E, "Invalid number of parameters."},
    {0x8002000F, "Parameter not optional."},
    {0x80020010, "Invalid callee."},
    {0x80020011, "Does not support a collection."},
    {0x80020012, "Division by zero."},
    {0x80020013, "Buffer too small"},
    {0x8002802B, "Element not found."},
    {0x80028CA0, "Type mismatch."},
    {0x80028CA1, "Out of present range."},
    {0x80030001, "Unable to perform requested operation."},
    {0x80030008, "There is insufficient memory available to complete operation."},
    {0x80030009, "Invalid pointer error."},
    {0x80030019, "An error occurred during a seek operation."},
    {0x8003001D, "A disk error occurred during a write operation."},
    {0x8003001E, "A disk error occurred during a read operation."},
    {0x80030057, "Invalid parameter error."},
    {0x800300FF, "Invalid flag error."},
    {0x80040110, "Class does not support aggregation (or class object is remote)"},
    {0x80040111, "ClassFactory cannot supply requested class"},
    {0x80040154, "Class not registered"},
    {0x800401F0, "CoInitialize has not been called."},
    {0x800401F3, "Invalid class string"},
    {0x800401F4, "Invalid interface string"},
    // ADO's own errors (facility 10), which the data-access layer answers.
    {0x800A0BB9, "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
                 "another."},
    {0x800A0BCD,
     "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires "
     "a current record."},
    {0x800A0CB3, "Object or provider is not capable of performing requested operation."},
    {0x800A0CC1, "Item cannot be found in the collection corresponding to the requested name or ordinal."},
    {0x800A0E78, "Operation is not allowed when the object is closed."},
    {0x800A0E7A, "Provider cannot be found. It may not be properly installed."},
};

const char* ComErrorText(std::uint32_t code)
{
    const auto* found =
        std::lower_bound(std::begin(kComTexts), std::end(kComTexts), code,
                         [](const ComText& entry, std::uint32_t c) { return entry.code < c; });
    return found != std::end(kComTexts) && found->code == code ? found->text : nullptr;
}

constexpr std::uint32_t kWin32Facility = 7;

} // namespace

Textura::StringT<char16_t> GetMessageFromComError(HRESULT hr)
{
    const auto code = static_cast<std::uint32_t>(hr);
    const char* text = ComErrorText(code);
    if (!text && (code >> 16 & 0x1FFF) == kWin32Facility)
        text = platform::SysErrorText(code & 0xFFFF);
    Textura::StringT<char16_t> message;
    if (text)
        message = Textura::StringT<char16_t>(text);
    else
        message.Format(u"Unknown error 0x%08X", code);
    return message;
}

HRESULT CheckComError(HRESULT hr)
{
    if (SUCCEEDED(hr)) [[likely]]
        return hr;
    const Textura::StringT<char16_t> message = GetMessageFromComError(hr);
    Faulter::ThrowExceptionWithCode_(hr, message.c_str(), message.Length());
}

} // namespace vosk
