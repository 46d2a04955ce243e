// "UploadDocument": a whole document, sent as a compressed block, stored directly
// with a lock record of the uploading user.
//
//   request body   <UploadDocument DocKey="DOC     00000007" Blob="789C..."/>
//   answer         none
//
// The blob is hexadecimal text of the zlib-compressed document XML (UTF-8); it may
// inflate to at most the server's MaxUploadedDocumentSize. The key must lie in one
// of the user's key ranges of its root block type, and the document in the blob
// must carry that key. A stored document is updated, another inserted; either is
// written with the lock state lsNoReadWrite of the uploading user, unless another
// user holds the stored row locked.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarDef_Keys.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace UploadDocument {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    // The reply has no body.
    void DoWriteResponse(const TextWriteStreamPtr& stream) override;

    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }
    // The decompressed document XML.
    Textura::StringT<char>& GetDocumentData() { return m_DocumentData; }

private:
    KelmarDef::DocKey m_DocKey;
    Textura::StringT<char> m_DocumentData;
};

// "UploadDocument" as the root element, with "DocKey" and "Blob" (both required).
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace UploadDocument
} // namespace Responses
} // namespace KelmarNetSrv
