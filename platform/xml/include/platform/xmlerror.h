// Errors of the XML stand-in (SAX reader, DOM documents, XSLT).
//
// Texts are the underlying parser's own, without a trailing line end. Line and
// column are 1-based; 0 means unknown. Failures are raised as XmlError, which
// carries every error collected by the failed operation, the first one leading.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace platform::xml {

// Codes of the errors this layer raises itself; every other code is the parser's
// own error number.
inline constexpr int kErrorExternalRefused = 9001; // a DTD or external entity the input may not load
inline constexpr int kErrorExpansionLimit = 9002;  // entity expansion beyond the bound
inline constexpr int kErrorInvalidArgument = 9003; // a name, expression or value the caller passed
inline constexpr int kErrorTransformFailed = 9004; // the stylesheet stopped or failed

struct ErrorInfo
{
    int code = 0; // the parser's error number, one of the codes above, or a Windows error code for files
    int line = 0;
    int column = 0;
    bool warning = false; // a warning does not make an operation fail
    std::u16string message;
    std::u16string file; // the file the error was found in, when known
};

class XmlError : public std::runtime_error
{
public:
    explicit XmlError(ErrorInfo info);
    // errors must not be empty; the first one is the leading error.
    explicit XmlError(std::vector<ErrorInfo> errors);

    const ErrorInfo& Info() const { return m_errors.front(); }
    const std::vector<ErrorInfo>& Errors() const { return m_errors; }

private:
    std::vector<ErrorInfo> m_errors;
};

} // namespace platform::xml
