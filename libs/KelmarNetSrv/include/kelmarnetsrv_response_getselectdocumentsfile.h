// "GetSelectDocumentsFile": the next chunk of the result file of one of the calling
// client's ended selection tasks.
//
//   request body   <Content Value="<task id>"/>
//   answer         <Content Value="Content-transfer-encoding: base64...."/>
//
// A chunk is the Base64 coder's text form (its header, then the Base64 text with "="
// padding and no line feeds) of at most 1,002 blocks of 2,048 bytes of the file. The
// empty chunk ends the download: the file is deleted and the result forgotten.
//
// A "Value" that is not a task id's text (36 hexadecimal digits and hyphens in groups
// of 8-4-4-4-12), or the id of a result that is not the client's own, answers the
// empty chunk and touches no file. A result whose task still runs fails with code 16,
// "Task is still running.". A request for another result than the one being read
// closes the file being read (it stays for a later download) and starts on the one
// named. The downloads of one client take their turns.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Holdwell_CoPtr.h>
#include <Streams_FileStreams.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <cstddef>
#include <string_view>

namespace KelmarNetSrv {
namespace Responses {
namespace GetSelectDocumentsFile {

class Response : public AuthenticResponse
{
public:
    // The bytes of a chunk: blocks are read until more than this many have been.
    static constexpr int kBlockSize = 2048;
    static constexpr int kBlockLimit = 1000;

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetTaskID(const Textura::StringT<char16_t>& taskID) { m_TaskID = taskID; }
    const Textura::StringT<char16_t>& GetTaskID() const { return m_TaskID; }
    // The chunk's Base64 text, as the coder wrote it.
    std::string_view GetChunk() const
    {
        return std::string_view(reinterpret_cast<const char*>(m_Chunk.GetData()),
                                static_cast<std::size_t>(m_Chunk.Count()));
    }

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    // The text has a task id's form.
    static bool IsTaskIDText(const Textura::StringT<char16_t>& text);

private:
    Textura::StringT<char16_t> m_TaskID;
    Holdwell::CoPtr<Streams::FileReadStream> m_pStream;
    vosk::ArrayT<unsigned char> m_Chunk;
};

// "Content" with "Value" alone; another element or attribute is refused.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetSelectDocumentsFile
} // namespace Responses
} // namespace KelmarNetSrv
