// The base of every request the network client sends to the document server. It
// owns one exchange: the kind's body framed in the request envelope, the HTTP
// exchange through the connection's client, the response handed to the kind's
// reader, and the error state of the last execution.
//
// The envelope (CR LF line ends, the body indented by two blanks; "SessionID" only
// once the connection has a session id; no body line for a kind that writes none):
//
//   <Request ID="<request id>" SessionID="<session id>" Type="<request type>">
//     <the kind's body>
//   </Request>
//   (an empty line)
//
// with the headers "X-Content-Kind: Kelmar-Request" and "X-Kelmar-Protocol-Version:
// 1.0"; an answer without "X-Kelmar-Protocol-Version" is refused.
//
// Execute(raise) and its failures:
//
//   failure                                  error state                       raised      connection
//   connection not open                      22 "Client is not connected."     never       unchanged
//   network failure                          the network code and message      always:     closed
//                                                                              12 or 27
//   server's exception answer with a code    its code and text, as a           when asked; closed for 17
//                                            ClientErrorInfo                   always 17
//   other failure of the exchange            its code, if any, and message     when asked  unchanged
//   "Error" in the response                  the server's code and text        when asked; closed for 17
//                                                                              always 17
//   a response that does not read            its code, or 4 (11: wrong id)     when asked  unchanged
//   success not reported, no error           0, empty                          never       unchanged
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <markwell_xmlencoding.h>

namespace Markwell {
class XMLWriteStream;
}
namespace Wirely {
class HttpRequest;
class HttpResponse;
} // namespace Wirely

namespace KelmarNetCli {

class NetConnection;

class ClientRequest : public virtual Holdwell::RefObjectBase
{
public:
    // A new request id from the connection; the error state cleared.
    explicit ClientRequest(const NetConnection* pConnection);
    virtual ~ClientRequest();

    virtual Textura::StringT<char> GetRequestType() const = 0;
    // Whether a successful response carries a body for the kind's reader.
    virtual bool RequestOutputExpected() const { return false; }
    // Reads the response body; true for a successful response. The base reads the
    // envelope alone.
    virtual bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding);
    // Writes the body into the envelope: the base wraps the stream in an XML write
    // stream and calls _DoWriteRequest.
    virtual void DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream);
    virtual void _DoWriteRequest(Markwell::XMLWriteStream& stream);

    // One exchange; true when the response was read and reported success.
    bool Execute(bool raise);
    void Execute_(bool raise, bool& result);
    void WriteRequest(Wirely::HttpRequest& request);
    void ReadResponse(const Wirely::HttpResponse& response, bool& result);

    Vexbind::COMID GetRequestID() const { return m_RequestID; }
    void SetRequestID(const Vexbind::COMID& id) { m_RequestID = id; }
    Holdwell::AutoPtrC<NetConnection> GetConnection() const;
    // The language of dates written into a body.
    unsigned long GetLanguage() const;
    Holdwell::AutoPtr<ClientRequest> Self();
    // The text XML-escaped and UTF-8 encoded.
    void WriteEncoded(const Textura::LightStringT<char16_t>& text,
                      const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream, bool encodeWhitespaces);

    void ClearErrorInfo();
    int _GetErrorCode() const { return m_nErrorCode; }
    Textura::StringT<char> _GetErrorMessage() const { return m_strErrorMessage; }
    void _GetErrorInfo(int& code, Textura::StringT<char>& message) const;
    // Raises the stored error as a client error when the code is not 0.
    void ThrowLastError();

private:
    Holdwell::MemPtr<const NetConnection> m_pConnection;
    Vexbind::COMID m_RequestID;
    int m_nErrorCode = 0;
    Textura::StringT<char> m_strErrorMessage;
    Markwell::XMLScratch m_EncodingBuffer;
};

} // namespace KelmarNetCli
