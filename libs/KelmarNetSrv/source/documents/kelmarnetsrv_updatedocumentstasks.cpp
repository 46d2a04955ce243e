#include "documents/kelmarnetsrv_bodyattributes.h"
#include "documents/kelmarnetsrv_clientchecks.h"
#include "requests/kelmarnetsrv_names.h"

#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_updatedocumentstasks.h>

#include <kelmardoc_documentservice.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_updatedocumentstasks";

using String = Textura::StringT<char16_t>;
using Private::IsName;
namespace RC = KelmarNet::RequestConstants::UpdateDocuments;
namespace AC = KelmarNet::ResponseConstants::UpdateDocuments;

constexpr char16_t kUpdateDocuments[] = u"UpdateDocuments";

void WriteTask(Markwell::XMLWriteStream& writer, const Vexbind::COMID& id)
{
    if (id.IsEmpty())
        Faulter::ThrowAssertException("!m_TaskID.IsEmpty()", kFile, __LINE__);
    writer.BeginWriteElement(AC::XML_ELEM_W_TASK);
    writer.WriteAttribute(AC::XML_ATTR_W_TASK_ID, id.GetString());
    writer.EndWriteElement(AC::XML_ELEM_W_TASK);
}

Holdwell::CoPtr<Tablora::IConnectionProvider> ProviderOf(Server& server)
{
    return server.GetSession()->GetService<Tablora::IConnectionProvider>();
}

} // namespace

// ---- UpdateDocuments ---------------------------------------------------------------------

UpdateDocumentsResponse::UpdateDocumentsResponse(Server* server, NetClientTokenPtr token)
    : AuthenticResponse(server, token)
{}

UpdateDocumentsResponse::~UpdateDocumentsResponse() = default;

void UpdateDocumentsResponse::Execute()
{
    if (m_strDocumentDefID.IsEmpty() || m_pUpdater.IsNull())
        Faulter::ThrowException(KelmarNet::ERROR_BAD_REQUEST.c_str(), String(kUpdateDocuments).SQuote());
    // The selecting SQL runs as the client sent it: the check of client SQL first.
    CheckClientSqlStatement(*GetServer(), m_pUpdater->GetSQL(), kUpdateDocuments);
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = GetDocumentDef(m_strDocumentDefID);
    const ClientTaskThreadPtr task(new Holdwell::UnknownImplT<UpdateDocumentsTaskThread>(
        GetClientToken(), Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>(m_pUpdater), documentDef));
    m_TaskID = task->GetTaskID();
    task->Resume();
}

void UpdateDocumentsResponse::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    WriteTask(writer, m_TaskID);
}

UpdateDocumentsRequestReaderImpl::UpdateDocumentsRequestReaderImpl(XMLRequestReader* reader,
                                                                   Holdwell::AutoPtr<Response> response)
    : RequestReaderImplBase(reader, response)
{}

UpdateDocumentsRequestReaderImpl::~UpdateDocumentsRequestReaderImpl() = default;

void UpdateDocumentsRequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                                      const Markwell::XMLView& qName,
                                                      Markwell::XMLAttributesPtr attributes)
{
    const Private::BodyAttributes read(attributes);
    const auto parentIs = [&](const Textura::LightStringT<char16_t>& name) {
        return !m_OpenElements.empty() && IsName(m_OpenElements.back(), name);
    };
    OpenValue value;
    if (IsName(qName, RC::XML_ELEM_W_DOCUMENT_UPDATER)) {
        read.OnlyThese(qName, {RC::XML_ATTR_W_DOCUMENT_DEF_ID, RC::XML_ATTR_W_SQL});
        const String defID = read.Required(qName, RC::XML_ATTR_W_DOCUMENT_DEF_ID);
        const String sql = read.Required(qName, RC::XML_ATTR_W_SQL);
        static_cast<UpdateDocumentsResponse&>(*m_pResponse).SetDocumentDefID(defID);
        value.spec = Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpec>(new KelmarDoc::UpdateDocumentSpec(sql));
    } else if (IsName(qName, RC::XML_ELEM_W_ITEM)) {
        if (!parentIs(RC::XML_ELEM_W_DOCUMENT_UPDATER))
            Markwell::ErrParentElementExpected(qName, RC::XML_ELEM_W_DOCUMENT_UPDATER);
        value.item =
            Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpecItem>(new KelmarDoc::UpdateDocumentSpecItem);
    } else if (IsName(qName, RC::XML_ELEM_W_SEARCH_FIELDS)) {
        if (!parentIs(RC::XML_ELEM_W_ITEM))
            Markwell::ErrParentElementExpected(qName, RC::XML_ELEM_W_ITEM);
        read.OnlyThese(qName, {RC::XML_ATTR_W_GROUP_PATH});
        const Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpecItem> item = m_Values.back().item;
        if (item.IsNull())
            Faulter::ThrowAssertException("!pItem.IsEmpty()", kFile, __LINE__);
        item->SetTagPath(read.Get(RC::XML_ATTR_W_GROUP_PATH));
    } else if (IsName(qName, RC::XML_ELEM_W_TARGET_FIELDS)) {
        if (!parentIs(RC::XML_ELEM_W_ITEM))
            Markwell::ErrParentElementExpected(qName, RC::XML_ELEM_W_ITEM);
    } else if (IsName(qName, RC::XML_ELEM_W_FIELD)) {
        const bool search = parentIs(RC::XML_ELEM_W_SEARCH_FIELDS);
        if (!search && !parentIs(RC::XML_ELEM_W_TARGET_FIELDS))
            Markwell::ErrParentElementExpected(qName, RC::XML_ELEM_W_SEARCH_FIELDS,
                                               RC::XML_ELEM_W_TARGET_FIELDS);
        read.OnlyThese(qName, {RC::XML_ATTR_W_FIELD_ID, RC::XML_ATTR_W_FIELD_VALUE, RC::XML_ATTR_W_PARENT});
        const Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpecItem> item =
            m_Values.size() >= 2 ? m_Values[m_Values.size() - 2].item
                                 : Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpecItem>();
        if (item.IsNull())
            Faulter::ThrowAssertException("!pItem.IsEmpty()", kFile, __LINE__);
        const String parentText = read.Get(RC::XML_ATTR_W_PARENT);
        KelmarDoc::FieldAssociation::ParentOfFieldEnum parent = KelmarDoc::FieldAssociation::pfGroupField;
        if (!KelmarDoc::FieldAssociation::StringWToEnum(parentText, parent))
            Markwell::ErrInvalidAttributeValue(qName, RC::XML_ATTR_W_PARENT, parentText);
        const String id = read.Get(RC::XML_ATTR_W_FIELD_ID);
        const String fieldValue = read.Get(RC::XML_ATTR_W_FIELD_VALUE);
        if (search)
            item->AddSearchFieldData(id, fieldValue, parent);
        else
            item->AddTargetFieldData(id, fieldValue, parent);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_Values.push_back(value);
    PushElement(qName);
}

void UpdateDocumentsRequestReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                                    const Markwell::XMLView& localName,
                                                    const Markwell::XMLView& qName)
{
    if (m_OpenElements.empty() || !IsName(qName, m_OpenElements.back()))
        Markwell::ErrElementNotClosed(m_OpenElements.empty() ? Markwell::XMLView(qName)
                                                             : Markwell::XMLView(m_OpenElements.back()));
    const OpenValue value = m_Values.back();
    m_Values.pop_back();
    if (IsName(qName, RC::XML_ELEM_W_ITEM) && !value.item.IsNull() && !value.item->IsEmpty()) {
        if (m_Values.empty() || m_Values.back().spec.IsNull())
            Faulter::ThrowAssertException("!pUpdaterSpec.IsEmpty()", kFile, __LINE__);
        m_Values.back().spec->Add(value.item);
    } else if (IsName(qName, RC::XML_ELEM_W_DOCUMENT_UPDATER)) {
        if (value.spec.IsNull())
            Faulter::ThrowAssertException("!pUpdaterSpec.IsEmpty()", kFile, __LINE__);
        static_cast<UpdateDocumentsResponse&>(*m_pResponse)
            .SetUpdater(
                Holdwell::AutoPtr<KelmarDoc::DocumentUpdater>(new KelmarDoc::DocumentUpdater(value.spec)));
    }
    RequestReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

UpdateDocumentsTaskThread::UpdateDocumentsTaskThread(
    NetClientTokenPtr token, const Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>& updater,
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef)
    : ClientTaskThread(token), m_pUpdater(updater), m_pDocumentDef(documentDef)
{}

UpdateDocumentsTaskThread::~UpdateDocumentsTaskThread() = default;

void UpdateDocumentsTaskThread::GetProgress(std::int64_t& minimum, std::int64_t& maximum,
                                            std::int64_t& current, Textura::StringT<char16_t>&)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    minimum = m_nMin;
    maximum = m_nMax;
    current = m_nCurrent;
}

void UpdateDocumentsTaskThread::OnProgress_(const KelmarDoc::DocumentUpdaterBase*, int step)
{
    if (step < 0)
        return;
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_nCurrent += step;
}

void UpdateDocumentsTaskThread::OnTerminate_(const KelmarDoc::DocumentUpdaterBase*, bool& terminate)
{
    terminate = TerminateRequested();
}

void UpdateDocumentsTaskThread::DoExecute()
{
    if (TerminateRequested())
        return;
    Server& server = *GetServer();
    const Tablora::ReserveConnectionForThread reservation(ProviderOf(server));
    m_pUpdater->OnProgress.Bind<UpdateDocumentsTaskThread, &UpdateDocumentsTaskThread::OnProgress_>(this);
    m_pUpdater->OnTerminate.Bind<UpdateDocumentsTaskThread, &UpdateDocumentsTaskThread::OnTerminate_>(this);
    // The handlers are bound to this thread: the updater drops them when it is done.
    try {
        server.GetSession()->GetDocumentService()->UpdateDocuments(m_pDocumentDef, m_pUpdater);
    } catch (...) {
        m_pUpdater->OnProgress = KelmarDoc::DocumentUpdaterBase::ProgressHandler();
        m_pUpdater->OnTerminate = KelmarDoc::DocumentUpdaterBase::TerminateHandler();
        throw;
    }
    m_pUpdater->OnProgress = KelmarDoc::DocumentUpdaterBase::ProgressHandler();
    m_pUpdater->OnTerminate = KelmarDoc::DocumentUpdaterBase::TerminateHandler();
}

// ---- UpdateSqlDests ----------------------------------------------------------------------

UpdateSqlDestsResponse::UpdateSqlDestsResponse(Server* server, NetClientTokenPtr token)
    : AuthenticResponse(server, token)
{}

UpdateSqlDestsResponse::~UpdateSqlDestsResponse() = default;

void UpdateSqlDestsResponse::Execute()
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet();
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    if (!definitions.IsNull() && !m_strDocumentDefID.IsEmpty() &&
        !definitions->FindDocumentDef(m_strDocumentDefID, documentDef))
        documentDef = Holdwell::CoPtrC<KelmarDef::IDocumentDef>();
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kFile, __LINE__);
    const ClientTaskThreadPtr task(
        new Holdwell::UnknownImplT<UpdateSqlDestsTaskThread>(GetClientToken(), documentDef));
    m_TaskID = task->GetTaskID();
    task->Resume();
}

void UpdateSqlDestsResponse::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    WriteTask(writer, m_TaskID);
}

void UpdateSqlDestsRequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                                     const Markwell::XMLView& qName,
                                                     Markwell::XMLAttributesPtr attributes)
{
    if (!IsName(qName, RC::XML_ELEM_W_DOCUMENT_UPDATER))
        Markwell::ErrUnrecognizedElement(qName);
    const Private::BodyAttributes read(attributes);
    read.OnlyThese(qName, {RC::XML_ATTR_W_DOCUMENT_DEF_ID, RC::XML_ATTR_W_SQL});
    static_cast<UpdateSqlDestsResponse&>(*m_pResponse)
        .SetDocumentDefID(read.Required(qName, RC::XML_ATTR_W_DOCUMENT_DEF_ID));
    PushElement(qName);
}

UpdateSqlDestsTaskThread::UpdateSqlDestsTaskThread(
    NetClientTokenPtr token, const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef)
    : ClientTaskThread(token), m_pDocumentDef(documentDef)
{}

UpdateSqlDestsTaskThread::~UpdateSqlDestsTaskThread() = default;

void UpdateSqlDestsTaskThread::GetProgress(std::int64_t& minimum, std::int64_t& maximum,
                                           std::int64_t& current, Textura::StringT<char16_t>&)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    minimum = m_nMin;
    maximum = m_nMax;
    current = m_nCurrent;
}

void UpdateSqlDestsTaskThread::DoExecute()
{
    if (TerminateRequested())
        return;
    Server& server = *GetServer();
    const Tablora::ReserveConnectionForThread reservation(ProviderOf(server));
    server.GetSession()->GetDocumentService()->UpdateSqlDests(m_pDocumentDef, m_pProgress);
}

} // namespace KelmarNetSrv
