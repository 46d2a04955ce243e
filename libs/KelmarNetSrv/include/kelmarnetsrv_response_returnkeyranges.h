// "ReturnKeyRanges": key ranges a client will not use, given back to the key service.
//
//   request body   <KeyRanges>
//                    <KeyRange Value="DOC     00000010" Value2="DOC     00000020"/>
//                  </KeyRanges>
//   answer         none
//
// Each range goes back under the block type of its minimum key for the calling
// client's user and session, in body order. A client gives back only what is its
// own: every range must lie inside one of the ranges the key service holds for the
// user and the range's block type, else the request is refused (code 18) before any
// range goes back.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_keyrange.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefPtr.h>
#include <vosk_Arrays.h>

namespace KelmarNetSrv {
namespace Responses {
namespace ReturnKeyRange {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    // The reply has no body.
    void DoWriteResponse(const TextWriteStreamPtr& stream) override;

    // Takes only ranges that are set, not empty and valid.
    void AddKeyRange(const Holdwell::RefPtr<KelmarDoc::KeyRange>& range);
    const vosk::ArrayT<Holdwell::RefPtr<KelmarDoc::KeyRange>>& GetKeyRanges() const { return m_KeyRanges; }

private:
    vosk::ArrayT<Holdwell::RefPtr<KelmarDoc::KeyRange>> m_KeyRanges;
};

// "KeyRanges" (attributes not read) holding "KeyRange" with "Value" and "Value2".
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    RequestReaderImpl(XMLRequestReader* reader, Holdwell::AutoPtr<KelmarNetSrv::Response> response);
    ~RequestReaderImpl() override;

    Holdwell::AutoPtr<Response> GetResponse();
    Holdwell::AutoPtrC<Response> GetResponse() const;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace ReturnKeyRange
} // namespace Responses
} // namespace KelmarNetSrv
