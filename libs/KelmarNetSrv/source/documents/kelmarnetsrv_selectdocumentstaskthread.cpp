#include <kelmarnetsrv_selectdocumentstaskthread.h>

#include <kelmarnetsrv_server.h>

#include <kelmardoc_documentservice.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

#include <platform/syserror.h>

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_selectdocumentstaskthread";

namespace AC = KelmarNet::ResponseConstants::SelectDocumentsPhase2;

// The result goes out in writes of about this size: the file stream writes each piece
// it is given with a system call of its own, and a document's XML comes in pieces of a
// few bytes (a selection of 5,000 deeds took a second in writes alone).
constexpr std::size_t kHeldBytes = std::size_t{1} << 20;

void FlushWhenFull(Markwell::XMLWriteStream& stream)
{
    if (stream.HeldBytes().size() >= kHeldBytes)
        stream.FlushHeldOutput();
}

// The result holds documents that only the selecting client may read: it is made
// anew, for the server's user alone, and a link or a file already at its name is
// refused.
void CreatePrivateFile(const Textura::StringT<char16_t>& name)
{
    const std::string path =
        Pathwise::NativePath(Textura::LightStringT<char16_t>(name.c_str(), name.Length()));
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        Faulter::ThrowSysError(platform::WinErrorFromErrno(errno, path.c_str()));
    ::close(fd);
}

bool SameUser(const KelmarUser::UserID& a, const KelmarUser::UserID& b)
{
    return std::u16string_view(a.Get().c_str(), static_cast<std::size_t>(a.Get().Length())) ==
           std::u16string_view(b.Get().c_str(), static_cast<std::size_t>(b.Get().Length()));
}

} // namespace

SelectDocumentsTaskThread::SelectDocumentsTaskThread(NetClientTokenPtr token,
                                                     Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> query)
    : ClientTaskThread(token), m_pDocumentQuery(query)
{
    // Nothing here may fail once the base has registered the task; the file is made
    // when the task runs, where a failure is the task's error message.
    if (!m_pDocumentQuery.IsNull()) {
        m_bConsiderDocumentClients = m_pDocumentQuery->GetConsiderDocumentClients();
        m_FileName = GetServer()->GetTempFileNameFromID(GetTaskID());
    }
}

SelectDocumentsTaskThread::~SelectDocumentsTaskThread() = default;

void SelectDocumentsTaskThread::GetProgress(std::int64_t& minimum, std::int64_t& maximum,
                                            std::int64_t& current, Textura::StringT<char16_t>&)
{
    const std::lock_guard<std::mutex> lock(m_ProgressLock);
    minimum = m_nMinimum;
    maximum = m_nMaximum;
    current = m_nCurrent;
}

void SelectDocumentsTaskThread::CreateInserter_()
{
    CreatePrivateFile(m_FileName);
    m_pInserter = Holdwell::AutoPtr<KelmarDoc::DocumentFileInserter>(
        new Holdwell::AutoObjectBase<KelmarDoc::DocumentFileInserter>(m_FileName, false, true));
    m_pInserter->SetIgnoreIndents(true);
    m_pInserter->OnProgress.Bind<SelectDocumentsTaskThread, &SelectDocumentsTaskThread::Progress_>(this);
    m_pInserter->OnQueryTerminateStatus
        .Bind<SelectDocumentsTaskThread, &SelectDocumentsTaskThread::QueryTerminate_>(this);
    m_pInserter->OnAcceptDocument.Bind<SelectDocumentsTaskThread, &SelectDocumentsTaskThread::CheckDocument_>(
        this);
    m_pInserter->OnDocumentSkipped.Bind<SelectDocumentsTaskThread, &SelectDocumentsTaskThread::Skipped_>(
        this);
    m_pInserter->OnBeforeWriteDocument
        .Bind<SelectDocumentsTaskThread, &SelectDocumentsTaskThread::BeforeWrite_>(this);
    m_pInserter->OnWarning.Bind<SelectDocumentsTaskThread, &SelectDocumentsTaskThread::Warning_>(this);
    m_pInserter->OnAfterWriteDocument
        .Bind<SelectDocumentsTaskThread, &SelectDocumentsTaskThread::AfterWrite_>(this);
}

void SelectDocumentsTaskThread::DoExecute()
{
    if (TerminateRequested())
        return;
    if (m_pDocumentQuery.IsNull())
        Faulter::ThrowAssertException("m_pDocumentQuery", kFile, __LINE__);
    const NetClientTokenPtr token = GetClientToken();
    const Tablora::ReserveConnectionForThread reservation(
        token->GetServices()->GetService<Tablora::IConnectionProvider>());
    CreateInserter_();
    const Holdwell::RefPtr<Markwell::XMLWriteStream> stream = m_pInserter->GetXMLStream();
    if (stream.IsNull())
        Faulter::ThrowAssertException("!pStream.IsEmpty()", kFile, __LINE__);
    stream->SetHoldOutput(true);
    stream->BeginWriteElement(AC::XML_ELEM_W_SELECT_DOCUMENTS);
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = token->GetSession()->GetDocumentService();
    const int total = service->GetDocumentCount(*m_pDocumentQuery);
    {
        const std::lock_guard<std::mutex> lock(m_ProgressLock);
        m_nMaximum = total;
    }
    service->SelectDocuments(*m_pInserter, *m_pDocumentQuery, KelmarDoc::DocumentService::OnError());
    stream->EndWriteElement(AC::XML_ELEM_W_SELECT_DOCUMENTS);
    stream->SetHoldOutput(false);
    // The file is whole before the task leaves the task manager, which is what a
    // download waits for.
    m_pInserter->EndWrite();
}

void SelectDocumentsTaskThread::DoAfterExecute()
{
    // Closes the file, also of a task that failed on its way.
    m_pInserter = Holdwell::AutoPtr<KelmarDoc::DocumentFileInserter>();
    if (TerminateRequested() && !m_FileName.IsEmpty() &&
        Pathwise::FileExists(Textura::LightStringT<char16_t>(m_FileName.c_str(), m_FileName.Length()))) {
        // The task leaves the manager whatever the delete does.
        Faulter::ExceptionInfoPtr dropped;
        Pathwise::DeleteFileA(Textura::LightStringT<char16_t>(m_FileName.c_str(), m_FileName.Length()),
                              dropped);
    }
    ClientTaskThread::DoAfterExecute();
}

void SelectDocumentsTaskThread::Progress_(KelmarDoc::DocumentFileInserter*, int written)
{
    const std::lock_guard<std::mutex> lock(m_ProgressLock);
    m_nCurrent = written;
}

void SelectDocumentsTaskThread::QueryTerminate_(const KelmarDoc::DocumentInserter*, bool& terminate)
{
    terminate = TerminateRequested();
}

void SelectDocumentsTaskThread::CheckDocument_(KelmarDoc::DocumentFileInserter*,
                                               const KelmarDoc::DocumentPtr& document, bool& accept)
{
    vosk::ArrayT<KelmarUser::UserID> users;
    vosk::ArrayInserterT<KelmarUser::UserID> inserter(&users);
    GetServer()->GetDocumentClients(document->GetKey(), inserter, KelmarDoc::dctEdit);
    const KelmarUser::UserID own = GetClientToken()->GetUserID();
    bool ownAmongThem = false;
    for (int i = 0; i < users.Count(); ++i)
        if (SameUser(users[i], own))
            ownAmongThem = true;
    m_bDocumentHasClients = users.Count() > 0 && !ownAmongThem;
    accept = !m_bConsiderDocumentClients || !m_bDocumentHasClients;
}

void SelectDocumentsTaskThread::Skipped_(const KelmarDoc::DocumentInserter*,
                                         const Textura::StringT<char16_t>& key)
{
    const Holdwell::RefPtr<Markwell::XMLWriteStream> stream = m_pInserter->GetXMLStream();
    stream->BeginWriteElement(AC::XML_ELEM_W_SKIP_DOCUMENT);
    stream->WriteAttribute(AC::XML_ATTR_W_DOCKEY, key);
    stream->EndWriteElement(AC::XML_ELEM_W_SKIP_DOCUMENT);
    FlushWhenFull(*stream);
}

void SelectDocumentsTaskThread::BeforeWrite_(KelmarDoc::DocumentFileInserter*,
                                             const KelmarDoc::DocumentPtr& document)
{
    const Holdwell::RefPtr<Markwell::XMLWriteStream> stream = m_pInserter->GetXMLStream();
    stream->BeginWriteElement(AC::XML_ELEM_W_ADD_DOCUMENT);
    stream->WriteAttribute(AC::XML_ATTR_W_DOCKEY, document->GetKey().GetText());
    stream->WriteAttribute(AC::XML_ATTR_W_DOCUMENT_STATUS,
                           KelmarDoc::EnumToStringW(document->GetDocumentStatus()));
    stream->WriteAttribute(AC::XML_ATTR_W_DOCUMENT_HAS_CLIENTS, m_bDocumentHasClients ? u"true" : u"false");
}

void SelectDocumentsTaskThread::Warning_(KelmarDoc::DocumentFileInserter*,
                                         const Textura::StringT<char16_t>& message)
{
    m_pInserter->GetXMLStream()->WriteAttribute(AC::XML_ATTR_W_WARNING_MESSAGE, message);
}

void SelectDocumentsTaskThread::AfterWrite_(KelmarDoc::DocumentFileInserter*, const KelmarDoc::DocumentPtr&)
{
    const Holdwell::RefPtr<Markwell::XMLWriteStream> stream = m_pInserter->GetXMLStream();
    stream->EndWriteElement(AC::XML_ELEM_W_ADD_DOCUMENT);
    FlushWhenFull(*stream);
}

} // namespace KelmarNetSrv
