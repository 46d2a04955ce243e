/*
 * Maps failed libcurl transfers to the object's HRESULT codes, finds the English text for a code,
 * and publishes that text as COM error information. The three steps are separate: a caller gets a
 * code from ErrorOfTransfer and hands it to Fail, which returns the same code so that it can be
 * used directly in a return statement.
 */
#include "xmlhttp_errors.h"

#include "platform/codepage.h"
#include "platform/errorinfo.h"
#include "platform/xmlhttp.h"

#include <string>

namespace platform::xmlhttp {

// Meant for failures only: CURLE_OK has no case and would come back as an aborted connection, like
// any other result not listed.
HRESULT ErrorOfTransfer(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return XMLHTTP_E_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return XMLHTTP_E_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return XMLHTTP_E_TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return XMLHTTP_E_SECURE_FAILURE;
    case CURLE_FILESIZE_EXCEEDED:
        return XMLHTTP_E_RESPONSE_TOO_LARGE;
    default:
        return XMLHTTP_E_CONNECTION_ABORTED;
    }
}

// The views refer to string literals and stay valid for the whole run.
// XMLHTTP_E_RESPONSE_TOO_LARGE has no case here, so its text is empty.
std::string_view TextOfError(HRESULT code)
{
    switch (code) {
    case XMLHTTP_E_CANNOT_CONNECT:
        return "A connection with the server could not be established";
    case XMLHTTP_E_TIMEOUT:
        return "The operation timed out";
    case XMLHTTP_E_NAME_NOT_RESOLVED:
        return "The server name or address could not be resolved";
    case XMLHTTP_E_SECURE_FAILURE:
        return "A security error occurred";
    case XMLHTTP_E_CONNECTION_ABORTED:
        return "The connection with the server was terminated abnormally";
    case E_PENDING:
        return "The data necessary to complete this operation is not yet available.";
    default:
        return {};
    }
}

HRESULT Fail(HRESULT code, std::string_view text, std::string_view detail)
{
    std::string message(text);
    if (!detail.empty()) {
        message += '\n';
        message += detail;
    }
    // Both text and detail are read as UTF-8, since they are joined before the conversion.
    std::u16string wide = FromUtf8(message);
    ICreateErrorInfo* create = nullptr;
    // Publishing is best effort: if the error object cannot be created or queried, the caller
    // still gets its code.
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetGUID(uuidT<IServerXMLHTTPRequest2>::uuid());
        std::u16string source = u"msxml4.dll";
        create->SetSource(source.data());
        create->SetDescription(wide.data());
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            SetErrorInfo(0, info);
            // SetErrorInfo takes its own reference for the thread, so the one from QueryInterface
            // and the one from CreateErrorInfo are both given back here.
            info->Release();
        }
        create->Release();
    }
    return code;
}

HRESULT Fail(HRESULT code)
{
    // Two arguments select the overload above with an empty detail, so this does not call itself.
    return Fail(code, TextOfError(code));
}

} // namespace platform::xmlhttp
