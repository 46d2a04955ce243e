// The reader of the server's response envelope:
//
//   <Response RequestID="<the request's id>" Result="Success">   the result compared ignoring case
//     ... the kind's body, for a kind with output ...
//   </Response>
//   <Error Code="<decimal>" Message="<text>"/>                   anywhere: the server's error
//
// An "Error" raises the client error with its code (4 when "Code" does not start
// with a number) and the server's text after the line "Der Kelmar-Server erzeugte
// die folgende Meldung:" and a blank line. A successful "Response" must answer this
// request's id (else client error 11). For a kind with output the elements inside it
// go to the kind's body reader, and the read stops once that reader reports its body
// complete; a success answer whose body reader never reports success reads as no
// success. Every error of a read leaves as a ClientErrorInfo: with the code it
// carried (a parser error its parser code), else 4, the message unchanged and the
// response text as context.
#pragma once

#include "kelmarnetcli_xmlresponsereaderimplbase.h"

#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlreaderwrapper.h>
#include <markwell_xmltoken.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli {

class ClientRequest;

class XMLResponseReader : public Markwell::XMLReaderWrapper
{
public:
    explicit XMLResponseReader(Holdwell::AutoPtr<ClientRequest> request);
    ~XMLResponseReader() override;

    // The envelope alone: true when the parse completed and the response reported
    // success for this request.
    bool ReadResponse(const char* data, int length, Markwell::XMLEncoding encoding);
    // With the kind's body reader.
    bool ReadResponse(Holdwell::AutoPtr<XMLResponseReaderImplBase> pReaderImpl, const char* data, int length,
                      Markwell::XMLEncoding encoding);
    // A response kept in a file; true when the parse completed (the success status is
    // not consulted: see IsSuccessful).
    bool ReadResponseFromFile(const Textura::StringT<char16_t>& fileName,
                              Holdwell::AutoPtr<XMLResponseReaderImplBase> pReaderImpl);

    Holdwell::AutoPtr<ClientRequest> GetRequest() { return m_pRequest; }
    Holdwell::AutoPtrC<ClientRequest> GetRequest() const
    {
        return Holdwell::AutoPtrC<ClientRequest>(m_pRequest);
    }
    Vexbind::COMID GetExpectedRequestID() const;
    bool IsSuccessful() const { return m_bSuccess; }
    void SetSuccessStatus(bool value) { m_bSuccess = value; }
    int _GetErrorCode() const;
    Textura::StringT<char> _GetErrorMessage() const;
    // Client error 11, "Server does not answer properly.".
    [[noreturn]] void ErrRequestIDDoesNotMatch();

    void DoCharacters(const Markwell::XMLView& text) override;
    void DoEndDocument() override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    void DoStartDocument() override;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;

protected:
    // Keeps the first failure of a hook, whose code the reading frame does not carry.
    bool HandleException(const InfoPtr& info) override;

private:
    void Bind_(Holdwell::AutoPtr<XMLResponseReaderImplBase> pReaderImpl);
    // The reading frame's error, raised as a client error.
    void OnReaderError(Lexmoor::ReaderBase* reader, int line, int column, const InfoPtr& info);

    Holdwell::AutoPtr<ClientRequest> m_pRequest;
    vosk::ArrayT<Markwell::XMLToken> m_ElementStack;
    bool m_bInBody = false;
    bool m_bSuccess = false;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> m_pReaderImpl;
    InfoPtr m_pHookFailure;
};

} // namespace KelmarNetCli
