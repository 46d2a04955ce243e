/*
 * Reads the server's XML answer in two layers. The reader itself checks the Response envelope and
 * raises an Error element at whatever depth it comes, while the content of the envelope goes to a
 * bound body reader. DoStartElement turns m_bInBody on when a successful envelope answers a
 * request that expects output; from then on start, end and text events are passed through until
 * the body reader reports completion or the envelope closes. Failures end in OnReaderError, which
 * chooses the code and the text to raise. A request that expects output needs its body reader
 * bound before the read starts.
 */
#include "kelmarnetcli_xmlresponsereader.h"

#include "kelmarnetcli_names.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Textura_NumberText.h>
#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_clientrequest.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetCli {
namespace {

namespace RC = KelmarNet::ResponseConstants;

constexpr const char* kSource = "source\\kelmarnetcli_xmlresponsereader";
// The code of an error that brings none of its own.
constexpr int kNoCode = 4;

// The leading decimal number of the text; kNoCode when there is none.
int LeadingCode(const Textura::StringT<char16_t>& text)
{
    // A missing code attribute arrives here as an empty string, so an Error element without one is
    // raised with 4.
    int code = 0;
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    return !text.IsEmpty() && it.GetInt(code, 10) ? code : kNoCode;
}

} // namespace

XMLResponseReader::XMLResponseReader(Holdwell::AutoPtr<ClientRequest> request) : m_pRequest(request)
{
    // Routes the failures that the base class reports through OnError to OnReaderError, which
    // raises them as client errors.
    OnError.Bind<XMLResponseReader, &XMLResponseReader::OnReaderError>(this);
}

XMLResponseReader::~XMLResponseReader() = default;

Vexbind::COMID XMLResponseReader::GetExpectedRequestID() const
{
    return m_pRequest->GetRequestID();
}

int XMLResponseReader::_GetErrorCode() const
{
    return m_pRequest->_GetErrorCode();
}

Textura::StringT<char> XMLResponseReader::_GetErrorMessage() const
{
    return m_pRequest->_GetErrorMessage();
}

void XMLResponseReader::ErrRequestIDDoesNotMatch()
{
    ThrowClientError(11, KelmarNet::ERROR_SERVERDOESNOTANSWERPROPERLY);
}

// For requests whose answer is the bare envelope. The body reader of an earlier read is dropped,
// so an envelope that should carry output stops at the assertion in DoStartElement.
bool XMLResponseReader::ReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    m_pReaderImpl = nullptr;
    m_pHookFailure = InfoPtr();
    const bool completed = ReadFromByteArray(data, length, encoding);
    // Parsing to the end is not enough: an envelope with another result than success can parse
    // completely too, and only m_bSuccess tells the two apart.
    return completed && m_bSuccess;
}

void XMLResponseReader::Bind_(Holdwell::AutoPtr<XMLResponseReaderImplBase> pReaderImpl)
{
    if (pReaderImpl.IsNull())
        Faulter::ThrowAssertException("!pReaderImpl.IsEmpty()", kSource, __LINE__);
    m_pReaderImpl = pReaderImpl;
    // Comes before BeforeRead, so that the body reader's preparation can already reach this reader
    // and its request.
    m_pReaderImpl->SetResponseReader(this);
    m_pReaderImpl->BeforeRead();
    m_pHookFailure = InfoPtr();
}

bool XMLResponseReader::ReadResponse(Holdwell::AutoPtr<XMLResponseReaderImplBase> pReaderImpl,
                                     const char* data, int length, Markwell::XMLEncoding encoding)
{
    Bind_(pReaderImpl);
    const bool completed = ReadFromByteArray(data, length, encoding);
    // With a body, the envelope alone does not set m_bSuccess; the body reader has to do it
    // through SetSuccessStatus.
    return completed && m_bSuccess;
}

bool XMLResponseReader::ReadResponseFromFile(const Textura::StringT<char16_t>& fileName,
                                             Holdwell::AutoPtr<XMLResponseReaderImplBase> pReaderImpl)
{
    Bind_(pReaderImpl);
    return ReadFromURL(fileName);
}

// Remembers the first real failure for OnReaderError; later ones do not replace it. Aborts are
// left out because DoEndElement uses one to stop the parse at the end of a body, which is no
// failure.
bool XMLResponseReader::HandleException(const InfoPtr& info)
{
    if (!info->IsAbortException() && !m_pHookFailure)
        m_pHookFailure = info;
    return XMLReaderWrapper::HandleException(info);
}

void XMLResponseReader::OnReaderError(Lexmoor::ReaderBase*, int, int, const InfoPtr& info)
{
    // A hook's failure keeps its own code and text; the frame's information carries
    // the text, the position and the response as context.
    const InfoPtr failure = m_pHookFailure ? m_pHookFailure : info;
    // The code comes from the failure if it carries one other than zero: a failure with code 11 is
    // raised with 11, one with code 0 or without the interface is raised with 4.
    const auto* coded = dynamic_cast<const Faulter::IExceptionWithCodeInfo*>(failure.Get());
    const int code = coded && coded->GetErrorCode() != 0 ? coded->GetErrorCode() : kNoCode;
    Textura::StringT<char> context;
    if (const auto* read = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(info.Get()))
        context = read->GetContext();
    // Cleared before the raise, which leaves the method, so that the next read does not report
    // this failure again.
    m_pHookFailure = InfoPtr();
    ThrowClientError_(code, Textura::StringT<char>(failure->GetMessage(), failure->GetMessageLength()),
                      context);
}

void XMLResponseReader::DoStartElement(const Markwell::XMLView& namespaceURI,
                                       const Markwell::XMLView& localName, const Markwell::XMLView& qName,
                                       Markwell::XMLAttributesPtr attributes)
{
    // Tested before the body check, so an Error element is raised here even in the middle of a
    // body and never reaches the body reader.
    if (SameName(qName, RC::XML_ELEM_W__ERROR)) {
        Textura::StringT<char16_t> code, message;
        for (int i = 0; i < attributes->Count(); ++i) {
            Markwell::XMLView name, value;
            attributes->Get(i, name, value);
            if (SameName(name, RC::XML_ATTR_W_CODE))
                code = Textura::StringT<char16_t>(value);
            else if (SameName(name, RC::XML_ATTR_W__MESSAGE))
                message = Textura::StringT<char16_t>(value);
        }
        m_bSuccess = false;
        ThrowClientError(LeadingCode(code), "Der Kelmar-Server erzeugte die folgende Meldung:\r\n\r\n%s",
                         Textura::StringT<char>(message));
    }
    if (m_bInBody) {
        m_pReaderImpl->StartElement(namespaceURI, localName, qName, attributes);
        return;
    }
    if (!SameName(qName, RC::XML_ELEM_W_RESPONSE))
        Markwell::ErrInvalidRootElement(qName);
    // Reached by a Response inside a Response, for instance after a result other than success,
    // when the envelope is open but no body has begun.
    if (!m_ElementStack.IsEmpty())
        Markwell::ErrMustBeRootElement(RC::XML_ELEM_W_RESPONSE);
    Textura::StringT<char16_t> requestID, result;
    for (int i = 0; i < attributes->Count(); ++i) {
        Markwell::XMLView name, value;
        attributes->Get(i, name, value);
        if (SameName(name, RC::XML_ATTR_W_REQUEST_ID))
            requestID = Textura::StringT<char16_t>(value);
        else if (SameName(name, RC::XML_ATTR_W_RESULT))
            result = Textura::StringT<char16_t>(value);
        else
            Markwell::ErrUnrecognizedAttribute(RC::XML_ELEM_W_RESPONSE, name);
    }
    // A result other than success skips the check of the request ID; the envelope stays open, so
    // that the Error element that follows can be read.
    if (!SameWordIC(result, RC::RESULT_SUCCESS)) {
        // The server follows with an "Error".
        m_bSuccess = false;
    } else {
        // The received text is turned into a COMID first, so both sides are compared in that
        // type's own string form.
        if (!SameName(Vexbind::COMID(requestID).GetString(), GetExpectedRequestID().GetString()))
            ErrRequestIDDoesNotMatch();
        if (m_pRequest->RequestOutputExpected()) {
            if (m_pReaderImpl.IsNull())
                Faulter::ThrowAssertException("!m_pReaderImpl.IsEmpty()", kSource, __LINE__);
            m_bInBody = true;
        } else {
            m_bSuccess = true;
        }
    }
    // Pushed last, so an envelope that failed one of the checks above is never recorded as open.
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(RC::XML_ELEM_W_RESPONSE)));
}

void XMLResponseReader::DoEndElement(const Markwell::XMLView& namespaceURI,
                                     const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    // The end of "Response" while no body element is open closes the envelope of a
    // body that never reported itself complete.
    if (m_bInBody && !(m_pReaderImpl->GetOpenElementCount() == 0 && m_ElementStack.Count() == 1 &&
                       m_ElementStack.GetLast() == qName)) {
        m_pReaderImpl->EndElement(namespaceURI, localName, qName);
        // The body is over. The flag goes off before the abort, since the abort leaves the method
        // and the rest of the envelope need not be read.
        if (m_pReaderImpl->GetCompletionStatus() != 0) {
            m_bInBody = false;
            Faulter::Abort();
        }
        return;
    }
    // Only the envelope's own elements get here. With Response as the single entry, its end tag
    // matches and leaves the stack empty; another name is reported as an element that was not
    // closed.
    m_bInBody = false;
    if (m_ElementStack.IsEmpty())
        Markwell::ErrElementNotOpen(qName);
    const Markwell::XMLToken top = m_ElementStack.GetLast();
    if (!(top == qName))
        Markwell::ErrElementNotClosed(top.GetName());
    m_ElementStack.RemoveAt(m_ElementStack.Count() - 1);
}

void XMLResponseReader::DoCharacters(const Markwell::XMLView& text)
{
    // Text outside a body, such as the line breaks around the envelope, is dropped.
    if (m_bInBody)
        m_pReaderImpl->DoCharacters(text);
}

void XMLResponseReader::DoStartDocument()
{
    if (m_bInBody)
        m_pReaderImpl->DoStartDocument();
}

void XMLResponseReader::DoEndDocument()
{
    if (m_bInBody)
        m_pReaderImpl->DoEndDocument();
}

} // namespace KelmarNetCli
