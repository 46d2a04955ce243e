// Fetches the next piece of a selection task's result file as Base64 text; an empty
// piece means that the whole file has been fetched. One object is executed once per
// piece, each answer replacing the content. A request told to decode its pieces
// decodes each text as the answer is read, from the parser's own bytes, and keeps the
// bytes instead: a piece is megabytes of text, which then is never copied.
//
//   request body   <Content Value="<task id>"/>
//   response       <Content Value="<Base64 text>"/>   "Value" optional, empty when absent
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Vexbind_COMID.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <vosk_Arrays.h>

namespace Squeezel {
class Mime64Coder;
}

namespace KelmarNetCli::Requests::GetSelectDocumentsFile {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using WStr = Textura::StringT<char16_t>;

    Request(const NetConnection* pConnection, const Vexbind::COMID& taskID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // The piece read last; empty before the first answer, and while decoding.
    WStr GetContent() const { return m_Content; }

    // From the next answer on, each piece is decoded by `coder` (held by the caller
    // while the request lives) as it is read. Of the piece read last: whether it was
    // empty, the coder's result for it (1, or -1 for a text without the coder's header;
    // 0 for an empty piece) and its bytes (empty unless the result is 1).
    void DecodePieces(const Squeezel::Mime64Coder& coder) { m_pCoder = &coder; }
    bool IsPieceEmpty() const { return m_bPieceEmpty; }
    int GetDecodeResult() const { return m_nDecodeResult; }
    const vosk::ArrayT<unsigned char>& GetBytes() const { return m_Bytes; }

    Holdwell::AutoPtr<Request> Self();

private:
    WStr m_Content;
    Vexbind::COMID m_TaskID;
    const Squeezel::Mime64Coder* m_pCoder = nullptr;
    bool m_bPieceEmpty = true;
    int m_nDecodeResult = 0;
    vosk::ArrayT<unsigned char> m_Bytes;
};

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    // Decodes the text into `bytes` instead of keeping it (see Request::DecodePieces).
    void DecodeInto(const Squeezel::Mime64Coder& coder, vosk::ArrayT<unsigned char>& bytes)
    {
        m_pCoder = &coder;
        m_pBytes = &bytes;
    }

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    const Textura::StringT<char16_t>& GetText() const { return m_Text; }
    bool IsTextEmpty() const { return m_bEmpty; }
    int GetDecodeResult() const { return m_nDecodeResult; }

private:
    Textura::StringT<char16_t> m_Text;
    const Squeezel::Mime64Coder* m_pCoder = nullptr;
    vosk::ArrayT<unsigned char>* m_pBytes = nullptr;
    bool m_bEmpty = true;
    int m_nDecodeResult = 0;
};

} // namespace KelmarNetCli::Requests::GetSelectDocumentsFile
