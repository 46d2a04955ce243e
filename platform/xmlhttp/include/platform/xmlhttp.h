// The ServerXMLHTTP object of the original platform, over libcurl: one synchronous
// HTTP/1.1 request at a time, with the WebDAV methods, credentials given after the
// server's challenge, verified certificates and the original's error codes.
//
// One object serves one thread at a time. Every failing call leaves an English text
// in the calling thread's error information; a failure of the transfer adds
// libcurl's own message after a line break. An HTTP error status is no failure:
// `send` succeeds and `get_status` tells it.
#pragma once

#include "platform/oleaut.h"
#include "platform/stream.h"
#include "platform/variant.h"
#include "platform/xmldom.h"

#include <cstdint>

namespace platform::xmlhttp {

// setProxy settings.
inline constexpr LONG SXH_PROXY_SET_DEFAULT = 0; // the environment's http_proxy, https_proxy, no_proxy
inline constexpr LONG SXH_PROXY_SET_DIRECT = 1;  // every server directly, whatever the environment says
inline constexpr LONG SXH_PROXY_SET_PROXY = 2;   // the given server and bypass list

// readyState values.
inline constexpr LONG READYSTATE_UNINITIALIZED = 0;
inline constexpr LONG READYSTATE_LOADING = 1;
inline constexpr LONG READYSTATE_COMPLETE = 4;

// Response operations before a completed send.
inline constexpr HRESULT E_PENDING = MakeHResult(0x8000000A);
// Transfer failures, as the original reports them.
inline constexpr HRESULT XMLHTTP_E_TIMEOUT = MakeHResult(0x80072EE2);
inline constexpr HRESULT XMLHTTP_E_NAME_NOT_RESOLVED = MakeHResult(0x80072EE7);
inline constexpr HRESULT XMLHTTP_E_CANNOT_CONNECT = MakeHResult(0x80072EFD);
inline constexpr HRESULT XMLHTTP_E_CONNECTION_ABORTED = MakeHResult(0x80072EFE);
inline constexpr HRESULT XMLHTTP_E_SECURE_FAILURE = MakeHResult(0x80072F8F);
// An answer whose body passes MaxResponseSize().
inline constexpr HRESULT XMLHTTP_E_RESPONSE_TOO_LARGE = MakeHResult(0x8007007A);

struct IServerXMLHTTPRequest2 : IUnknown
{
    // Any HTTP method token, an "http" or "https" URL; async must be false (true gives
    // E_NOTIMPL). user and password (VT_BSTR, else none) go to the server only after
    // its challenge (Basic or Digest), only to the URL's origin, as Windows-1252 bytes.
    // Starts a new request: headers set before are forgotten.
    virtual HRESULT open(BSTR method, BSTR url, VARIANT async, VARIANT user, VARIANT password) = 0;
    // Kept in the order set, each sent as a line of its own (a repeated name too); a
    // "Content-Length" is dropped, the object computes it. CR, LF or NUL in either
    // gives E_INVALIDARG and stores nothing.
    virtual HRESULT setRequestHeader(BSTR name, BSTR value) = 0;
    // No body for VT_EMPTY, VT_NULL, VT_ERROR; the UTF-8 bytes of a VT_BSTR; the bytes
    // of VT_ARRAY | VT_UI1; an IStream (VT_UNKNOWN or VT_DISPATCH that answers it), read
    // from its position to its end while it is sent.
    virtual HRESULT send(VARIANT body) = 0;
    // The document as UTF-8 with its declaration, "Content-Type: text/xml;
    // charset=utf-8" unless the caller set one.
    virtual HRESULT sendDocument(const platform::xml::Document& document) = 0;

    // The value of the answer's header, found ignoring case, repeated ones joined with
    // ", "; the empty text (S_OK) when the answer has none.
    virtual HRESULT getResponseHeader(BSTR name, BSTR* value) = 0;
    // The header lines of the final answer, each ended by CR LF.
    virtual HRESULT getAllResponseHeaders(BSTR* headers) = 0;
    virtual HRESULT get_status(LONG* status) = 0;
    virtual HRESULT get_statusText(BSTR* text) = 0;
    // The body decoded by the charset of its "Content-Type", else its byte-order mark,
    // else as UTF-8.
    virtual HRESULT get_responseText(BSTR* text) = 0;
    // The body parsed when its media type is XML (no DTD or external entity loaded,
    // entity expansion bounded); S_FALSE and an empty document otherwise, or when it
    // does not parse, and then the document's LastParseError() holds the parser's error.
    virtual HRESULT get_responseXML(platform::xml::Document* document) = 0;
    // VT_UNKNOWN holding a read-only IStream over the body. Its Read answers S_OK
    // also for a short read and for a read at the end (0 bytes).
    virtual HRESULT get_responseStream(VARIANT* stream) = 0;
    virtual HRESULT get_readyState(LONG* state) = 0;
    // Forgets the request and its answer.
    virtual HRESULT abort() = 0;
    // Milliseconds; 0 or less is no limit. resolve and connect bound name resolution
    // and connecting together; send each step of sending; receive each wait for bytes
    // of the answer. Defaults 0, 60000, 30000, 30000.
    virtual HRESULT setTimeouts(LONG resolve, LONG connect, LONG send, LONG receive) = 0;
    // SXH_PROXY_SET_*: with SXH_PROXY_SET_PROXY, server is "host:port" and bypass a
    // list of host names separated by ';' (VT_BSTR, else none).
    virtual HRESULT setProxy(LONG setting, VARIANT server, VARIANT bypass) = 0;

protected:
    ~IServerXMLHTTPRequest2() = default;
};

// The class id the original was created by.
inline constexpr CLSID CLSID_ServerXMLHTTP40 = {
    0x88D969C6, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};

// A new object (one reference) for CLSID_ServerXMLHTTP40 asked for iid;
// REGDB_E_CLASSNOTREG for any other class id.
HRESULT CreateServerXMLHTTPRequest(REFCLSID clsid, REFIID iid, void** object);

// Adds the authorities of a PEM file to those every object of the process trusts
// beside the system's store. E_INVALIDARG when the file cannot be read or holds no
// certificate. Verification itself is never turned off.
HRESULT AddCertificateAuthorities(const char* path);

// The largest answer body a send accepts (bytes); beyond it the send fails with
// XMLHTTP_E_RESPONSE_TOO_LARGE and the object holds no body. 256 MiB by default.
void SetMaxResponseSize(std::uint64_t bytes);
std::uint64_t MaxResponseSize();

} // namespace platform::xmlhttp

PLATFORM_DEFINE_UUID(platform::xmlhttp::IServerXMLHTTPRequest2, 0x2E01311B, 0xC322, 0x4B0A, 0xBD, 0x77, 0xB9,
                     0x0C, 0xFD, 0xC8, 0xDC, 0xE7);
