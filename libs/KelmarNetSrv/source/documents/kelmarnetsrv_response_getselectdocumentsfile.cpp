#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_response_getselectdocumentsfile.h>
#include <kelmarnetsrv_server.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Pathwise_Files.h>
#include <Squeezel_Mime64Coder.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>

#include <mutex>
#include <string_view>

namespace KelmarNetSrv {
namespace Responses {
namespace GetSelectDocumentsFile {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_getselectdocumentsfile";

// The request's names serve the answer too: "Content" with "Value".
namespace RC = KelmarNet::RequestConstants::GetSelectDocumentsFile;

Textura::LightStringT<char16_t> View(const Textura::StringT<char16_t>& text)
{
    return Textura::LightStringT<char16_t>(text.c_str(), text.Length());
}

bool SameText(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    return std::u16string_view(a.c_str(), static_cast<std::size_t>(a.Length())) ==
           std::u16string_view(b.c_str(), static_cast<std::size_t>(b.Length()));
}

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

bool Response::IsTaskIDText(const Textura::StringT<char16_t>& text)
{
    if (text.Length() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != u'-' : !IsHexDigit(text[i]))
            return false;
    }
    return true;
}

void Response::Execute()
{
    const NetClientTokenPtr token = GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    if (m_TaskID.IsEmpty())
        Faulter::ThrowAssertException("!m_TaskID.IsEmpty()", kFile, __LINE__);
    m_Chunk.Empty();
    // What is no task id names no file of ours: a path, a name with wildcards.
    if (!IsTaskIDText(m_TaskID))
        return;
    const Vexbind::COMID taskID(View(m_TaskID));
    // Another client's result is answered as an unknown one.
    if (!token->HasSelectionResult(taskID))
        return;
    // A running task writes the file still: its end would read as the result's end.
    ClientTaskThreadPtr task;
    if (GetClientTaskManager(GetServer())->FindTask(taskID, task))
        ThrowServerError(16, KelmarNet::ERROR_TASKSTILLRUNNING);

    const std::lock_guard<std::mutex> turn(token->GetDownloadMutex_());
    const Textura::StringT<char16_t> fileName = GetServer()->GetTempFileNameFromID(taskID);
    Vexbind::COMID heldID;
    m_pStream = token->GetFileReadStream(heldID);
    if (!m_pStream.IsNull() && !SameText(heldID.GetString(), taskID.GetString())) {
        // The file of the other result stays for a later download of it.
        m_pStream->Close();
        m_pStream.Reset();
        token->SetFileReadStream(Holdwell::CoPtr<Streams::FileReadStream>(), Vexbind::COMID());
    }
    if (m_pStream.IsNull()) {
        if (!Pathwise::FileExists(View(fileName))) {
            token->UnregisterSelectionResult(taskID);
            return;
        }
        m_pStream = Streams::FileReadStream::Create(fileName, Streams::amRead, Streams::crOpenExisting,
                                                    Streams::smShareRead | Streams::smShareWrite, true);
        token->SetFileReadStream(m_pStream, taskID);
    }

    vosk::ArrayT<unsigned char> bytes;
    bytes.SetCountForOverwrite(kBlockSize * (kBlockLimit + 2));
    int size = 0;
    for (int block = 0; !m_pStream->AtEnd(); ++block) {
        const int read = m_pStream->SoftRead(bytes.GetData() + size, kBlockSize);
        if (read <= 0)
            break;
        size += read;
        if (block > kBlockLimit)
            break;
    }
    bytes.SetCountForOverwrite(size);
    if (size > 0) {
        Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
        coder.m_bLineFeeds = false;
        coder.Encode(bytes);
        // The text stays in the coder's bytes: written from them, it is never made into UTF-16.
        m_Chunk.Swap(bytes);
        return;
    }
    // The end: the result is gone with its last, empty chunk.
    m_pStream->Close();
    m_pStream.Reset();
    token->SetFileReadStream(Holdwell::CoPtr<Streams::FileReadStream>(), Vexbind::COMID());
    token->UnregisterSelectionResult(taskID);
    if (Pathwise::FileExists(View(fileName))) {
        Faulter::ExceptionInfoPtr dropped;
        Pathwise::DeleteFileA(View(fileName), dropped);
    }
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(RC::XML_ELEM_W_CONTENT);
    writer.WriteAttributeBytes(RC::XML_ATTR_W_VALUE, GetChunk());
    writer.EndWriteElement(RC::XML_ELEM_W_CONTENT);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, RC::XML_ELEM_W_CONTENT))
        Markwell::ErrUnrecognizedElement(qName);
    Markwell::XMLView value;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView text;
        attributes->Get(i, name, text);
        if (Private::IsName(name, RC::XML_ATTR_W_VALUE))
            value = text;
        else
            Markwell::ErrUnrecognizedAttribute(RC::XML_ELEM_W_CONTENT, name);
    }
    static_cast<Response&>(*m_pResponse).SetTaskID(Textura::StringT<char16_t>(value));
    PushElement(qName);
}

} // namespace GetSelectDocumentsFile
} // namespace Responses
} // namespace KelmarNetSrv
