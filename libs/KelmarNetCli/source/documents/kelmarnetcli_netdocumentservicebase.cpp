/*
 * Carries out document operations as requests on the session's connection, raising most failures
 * as exceptions. Two caches save round trips: a pool of documents by key and a map of lock records
 * that expire. Loading, saving and deleting surround their request with checks, scripts and
 * session hooks, and bring the caches in step only after the server has agreed. Selections and
 * bulk updates run as server tasks: one request starts the task and PollTask follows it. A
 * document selection then downloads its result into a temporary file, which a last request reads
 * into the caller's inserter.
 */
#include "services/kelmarnetcli_executeorraise.h"
#include "session/kelmarnetcli_typedservice.h"

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_netdocument.h>
#include <kelmarnetcli_netdocumentlockstateprocessor.h>
#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_netdocumentstatusprocessor.h>
#include <kelmarnetcli_netsecurityservice.h>
#include <kelmarnetcli_request_deletedocument.h>
#include <kelmarnetcli_request_documentexists.h>
#include <kelmarnetcli_request_getdocument.h>
#include <kelmarnetcli_request_getdocumentaccessinfo.h>
#include <kelmarnetcli_request_getdocumentcount.h>
#include <kelmarnetcli_request_getdocumentcountex.h>
#include <kelmarnetcli_request_getdocumentindex.h>
#include <kelmarnetcli_request_getdocumentindexbypartialcompare.h>
#include <kelmarnetcli_request_getdocumentkey.h>
#include <kelmarnetcli_request_getdocumentstatus.h>
#include <kelmarnetcli_request_getdocumentusers.h>
#include <kelmarnetcli_request_getselectdocumentsfile.h>
#include <kelmarnetcli_request_registerdocumentclient.h>
#include <kelmarnetcli_request_selectdocumentproxies.h>
#include <kelmarnetcli_request_selectdocumentsphase1.h>
#include <kelmarnetcli_request_selectdocumentsphase2.h>
#include <kelmarnetcli_request_setdocumentlock.h>
#include <kelmarnetcli_request_taskstatus.h>
#include <kelmarnetcli_request_taskterminate.h>
#include <kelmarnetcli_request_translatedocumentanchor.h>
#include <kelmarnetcli_request_unregisterdocumentclient.h>
#include <kelmarnetcli_request_updatedocuments.h>
#include <kelmarnetcli_request_updatesqldests.h>
#include <kelmarnetcli_sessionbase.h>

#include <kelmardoc_block.h>
#include <kelmardoc_clock.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyrangecollector.h>
#include <kelmardoc_session.h>
#include <kelmarscript_documentevents.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarSecurity_Functions.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Squeezel_Mime64Coder.h>
#include <Streams_FileTypedStreams.h>
#include <Textura_Resources.h>
#include <Vexbind_COMID.h>
#include <vosk_Progress.h>

#include <chrono>
#include <thread>

namespace KelmarNetCli {

namespace {

constexpr const char* kFile = "source\\kelmarnetcli_netdocumentservicebase";
constexpr int kPoolSize = 100;
// The map sheds its expired records at an insertion once it holds this many.
constexpr int kLockRecordsBeforeShedding = 1024;

using String = Textura::StringT<char16_t>;

// A request that lives in the calling function's scope and ends with it, so its answer has to be
// read out before the function returns.
template <class R>
using Made = Holdwell::AutoObject<R, Holdwell::RefObject>;

using Private::ExecuteOrRaise;

// The connection a request goes out on; a session without one is not connected.
const NetConnection* Wire(const Holdwell::AutoPtrC<NetConnection>& connection)
{
    // The result is a bare pointer that keeps nothing alive. In Wire(GetNetConnection()) the
    // counted temporary lasts to the end of that declaration, so methods that use the connection
    // over several requests hold a counted pointer of their own.
    if (connection.IsNull())
        ThrowClientError(22, KelmarNet::ERROR_CLIENT_NOT_CONNECTED);
    return connection.Get();
}

[[noreturn]] void ErrNotImplemented(const char* operation)
{
    Faulter::ThrowException("%s - not implemented.", operation);
}

[[noreturn]] void ErrRefused(const KelmarSecurity::AccessInfo& access)
{
    // The reason goes out by pointer and length and not as a format string, so a percent sign in
    // it stays plain text.
    Faulter::ThrowException_(access.GetReason().c_str(), access.GetReason().Length());
}

} // namespace

NetDocumentServiceBase::NetDocumentServiceBase(SessionBase* session)
    : m_pSession(session), m_DocumentPool(kPoolSize, 1, false)
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
}

NetDocumentServiceBase::~NetDocumentServiceBase()
{
    // Pooled documents were given this service by CreateDocument, so they are let go while the
    // service is still whole, before its members are destroyed.
    m_DocumentPool.EmptyHeld();
}

// ---- the frame ------------------------------------------------------------------------------

Holdwell::AutoPtr<NetDocumentServiceBase> NetDocumentServiceBase::Self()
{
    Holdwell::AutoPtr<NetDocumentServiceBase> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<NetDocumentServiceBase> NetDocumentServiceBase::Self() const
{
    return const_cast<NetDocumentServiceBase*>(this)->Self();
}

Holdwell::AutoPtr<SessionBase> NetDocumentServiceBase::GetSession_()
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    return m_pSession->Self();
}

// A method of SessionBase, defined here beside the service it returns. TypedService turns the
// session's general document service into the type this library works with.
Holdwell::AutoPtr<NetDocumentServiceBase> SessionBase::GetDocumentService_() const
{
    return Private::TypedService<NetDocumentServiceBase>(GetDocumentService());
}

Holdwell::AutoPtrC<SessionBase> NetDocumentServiceBase::GetSession_() const
{
    return const_cast<NetDocumentServiceBase*>(this)->GetSession_();
}

Holdwell::AutoPtr<KelmarDoc::Session> NetDocumentServiceBase::GetSession()
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    // The qualified call picks the Self of KelmarDoc::Session; the plain one, as in GetSession_,
    // gives a SessionBase pointer.
    return m_pSession->KelmarDoc::Session::Self();
}

Holdwell::AutoPtrC<KelmarDoc::Session> NetDocumentServiceBase::GetSession() const
{
    return const_cast<NetDocumentServiceBase*>(this)->GetSession();
}

Holdwell::AutoPtr<NetConnection> NetDocumentServiceBase::GetNetConnection()
{
    return GetSession_()->GetConnection();
}

Holdwell::AutoPtrC<NetConnection> NetDocumentServiceBase::GetNetConnection() const
{
    return GetSession_()->GetConnection();
}

// A session without a connection does not count as broken. The rights checks then go on, and the
// first one that needs the server raises 22 in Wire.
bool NetDocumentServiceBase::ConnectionBroken() const
{
    const Holdwell::AutoPtrC<NetConnection> connection = GetNetConnection();
    return !connection.IsNull() && connection->GetConnectionBroken();
}

// Not the opposite of ConnectionBroken: without a connection both answer false.
bool NetDocumentServiceBase::ConnectionUsable() const
{
    const Holdwell::AutoPtrC<NetConnection> connection = GetNetConnection();
    return !connection.IsNull() && connection->IsOpen();
}

// ---- creation ---------------------------------------------------------------------------------

KelmarDoc::PersistentDocumentPtr NetDocumentServiceBase::CreateDocument() const
{
    const NetDocumentPtr document(new NetDocument);
    document->SetDocumentService(const_cast<NetDocumentServiceBase*>(this));
    return PersistentDocumentPtr(document);
}

KelmarDoc::PersistentDocumentPtr
NetDocumentServiceBase::CreateDocument(const DocumentDefPtrC& documentDef) const
{
    const Holdwell::CoPtr<KelmarDoc::IKeyGenerator> generator =
        GetSession()->GetService<KelmarDoc::IKeyGenerator>();
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = documentDef->GetRootBlockDef();
    // The generator makes a key for the segment of the root block, and the document key is derived
    // from it; the overload below then stores it in the root block's key field.
    const BlockKey blockKey = generator->GenerateKey(rootDef->GetSegmentID());
    return CreateDocument(documentDef, KelmarDef::RootBlockKeyToDocKey(blockKey, documentDef));
}

KelmarDoc::PersistentDocumentPtr NetDocumentServiceBase::CreateDocument(const DocumentDefPtrC& documentDef,
                                                                        const DocKey& key) const
{
    const NetDocumentPtr document(new NetDocument);
    document->SetClearState();
    // A scope guard that lasts until the return, so it covers the creation of the root block and
    // its key field. Declared further down, it would leave those steps outside.
    const KelmarDoc::Document::LockDirtyState clean(document);
    document->SetDocumentService(const_cast<NetDocumentServiceBase*>(this));
    // Without a definition or a key the document comes back with no root block. Code that walks
    // over documents has to allow for that, as FindDocumentInPool_ does.
    if (!documentDef.IsNull() && !key.IsEmpty()) {
        const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = documentDef->GetRootBlockDef();
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(rootDef);
        root->CreateChildField(rootDef->GetKeyTagID(), key.GetCode());
    }
    return PersistentDocumentPtr(document);
}

Holdwell::AutoPtr<KelmarDoc::XMLDocReader> NetDocumentServiceBase::CreateXMLDocReader()
{
    // No return statement follows, as ErrNotImplemented is declared never to return.
    ErrNotImplemented("NetDocumentServiceBase::CreateXMLDocReader");
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
NetDocumentServiceBase::CreateDocumentLockStateProcessor(EnumLockState state, bool detailedLogFile)
{
    return KelmarNetCli::CreateDocumentLockStateProcessor(GetSession_(), state, detailedLogFile);
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
NetDocumentServiceBase::CreateDocumentStatusProcessor(KelmarDoc::DocumentStatusEnum status, bool forcibly,
                                                      bool detailedLogFile)
{
    return KelmarNetCli::CreateDocumentStatusProcessor(GetSession_(), status, forcibly, detailedLogFile);
}

// ---- existence, counts, bounds, positions, status -----------------------------------------

bool NetDocumentServiceBase::DocumentExists(const DocumentDefPtrC& documentDef, const DocKey& key, bool) const
{
    // The unnamed last parameter has no effect here. A failed request raises, so false is the
    // server's own answer and never stands for an error.
    Made<Requests::DocumentExists::Request> request(Wire(GetNetConnection()), documentDef->GetID(), key);
    ExecuteOrRaise(request);
    return request.GetValueAsBool();
}

int NetDocumentServiceBase::GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                                             KelmarDoc::AccessRight right) const
{
    Made<Requests::GetDocumentCount::Request> request(Wire(GetNetConnection()), String(documentDef->GetID()),
                                                      filter, right);
    ExecuteOrRaise(request);
    return request.GetValueAsInt();
}

int NetDocumentServiceBase::GetDocumentCount(const LightString& table, const FilterPtrC& filter,
                                             KelmarDoc::AccessRight right) const
{
    // An empty table name is refused before a connection is asked for or a request built.
    if (table.IsEmpty())
        Faulter::ThrowAssertException("!table.IsEmpty()", kFile, __LINE__);
    Made<Requests::GetDocumentCount::Request> request(Wire(GetNetConnection()), table, filter, right);
    ExecuteOrRaise(request);
    return request.GetValueAsInt();
}

int NetDocumentServiceBase::GetDocumentCount(const KelmarDoc::KeyRange& keyRange, const FilterPtrC& filter,
                                             KelmarDoc::AccessRight right) const
{
    if (keyRange.IsEmpty())
        Faulter::ThrowAssertException("!keyRange.IsEmpty()", kFile, __LINE__);
    Made<Requests::GetDocumentCount::Request> request(Wire(GetNetConnection()), keyRange, filter, right);
    ExecuteOrRaise(request);
    return request.GetValueAsInt();
}

int NetDocumentServiceBase::GetDocumentCount(const KelmarDoc::KeyRangeSet& keyRangeSet,
                                             const FilterPtrC& filter, KelmarDoc::AccessRight right) const
{
    if (keyRangeSet.IsEmpty())
        Faulter::ThrowAssertException("!keyRangeSet.IsEmpty()", kFile, __LINE__);
    // One request goes out for each range and the answers are added: ranges with 3 and 5 documents
    // give 8. A failure in one of them raises, so a partial sum is never returned.
    int count = 0;
    for (int i = 0; i < keyRangeSet.Count(); ++i)
        count += GetDocumentCount(keyRangeSet.GetRange(i), filter, right);
    return count;
}

int NetDocumentServiceBase::GetDocumentCount(const KelmarDoc::DocumentQuery& query) const
{
    // The query is counted, not copied: its callers hold it by a counted pointer.
    Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> counted;
    counted.Attach(&query, true);
    Made<Requests::GetDocumentCountEx::Request> request(Wire(GetNetConnection()), counted);
    ExecuteOrRaise(request);
    return request.GetDocumentCount();
}

int NetDocumentServiceBase::GetDocumentIndex(const DocumentDefPtrC& documentDef, const DocKey& docKey,
                                             const BlockKey& blockKey, const FilterPtrC& filter,
                                             const String& order, KelmarDoc::AccessRight right) const
{
    Made<Requests::GetDocumentIndex::Request> request(Wire(GetNetConnection()), String(documentDef->GetID()),
                                                      docKey, blockKey, order, filter, right);
    ExecuteOrRaise(request);
    return request.GetValueAsInt();
}

int NetDocumentServiceBase::GetDocumentIndex(const LightString& table, const DocKey& docKey,
                                             const BlockKey& blockKey, const FilterPtrC& filter,
                                             const String& order, KelmarDoc::AccessRight right) const
{
    Made<Requests::GetDocumentIndex::Request> request(Wire(GetNetConnection()), table, docKey, blockKey,
                                                      order, filter, right);
    ExecuteOrRaise(request);
    return request.GetValueAsInt();
}

int NetDocumentServiceBase::GetDocumentIndexByPartialCompareIC(
    const LightString& table, const String& column, const String& value, const FilterPtrC& filter,
    const String& order, KelmarDoc::AccessRight right, const String& primaryKeyColumn, bool bothSides) const
{
    Made<Requests::GetDocumentIndexByPartialCompare::Request> request(Wire(GetNetConnection()), String(table),
                                                                      column, value, order, filter, right,
                                                                      primaryKeyColumn, bothSides);
    ExecuteOrRaise(request);
    return request.GetValueAsInt();
}

namespace {

// The bound that the request of kind R answers; false, the key emptied, when the
// request reported no success.
template <class R>
bool FindDocKey(const NetConnection* connection, const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                const Holdwell::CoPtrC<Askwell::IFilter>& filter, KelmarDef::DocKey& out)
{
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kFile, __LINE__);
    Made<R> request(connection, documentDef->GetID(), filter);
    // Execute is used here and not ExecuteOrRaise, because a request without success is an
    // ordinary answer: there is no such key.
    if (!request.Execute(true)) {
        out = KelmarDef::DocKey();
        return false;
    }
    out = request.GetDocKey();
    // A successful request may still bring an empty key, for example when no document matches.
    // That counts as not found, so true always comes with a usable key.
    return !out.IsEmpty();
}

} // namespace

bool NetDocumentServiceBase::FindMaxDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                                           DocKey& out) const
{
    // Tested here as well as in FindDocKey, because the arguments of that call are evaluated
    // first: without this test, a null definition on a session without a connection would be
    // reported as error 22.
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kFile, __LINE__);
    return FindDocKey<Requests::GetDocumentKey::RequestMax>(Wire(GetNetConnection()), documentDef, filter,
                                                            out);
}

bool NetDocumentServiceBase::FindMinDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                                           DocKey& out) const
{
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kFile, __LINE__);
    return FindDocKey<Requests::GetDocumentKey::RequestMin>(Wire(GetNetConnection()), documentDef, filter,
                                                            out);
}

KelmarDoc::DocumentStatusEnum NetDocumentServiceBase::GetDocumentStatus(const DocKey& key) const
{
    Made<Requests::GetDocumentStatus::Request> request(Wire(GetNetConnection()), key);
    ExecuteOrRaise(request);
    return request.GetStatus();
}

// ---- finding and loading ------------------------------------------------------------------

bool NetDocumentServiceBase::FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                               PersistentDocumentPtr& out, StringArrayPtr, bool checkRead)
{
    // Answers false even for a document that the pool holds, since the pool is asked only further
    // down.
    if (!ConnectionUsable())
        return false;
    // The key has to belong to the definition's own document type. These early answers leave the
    // caller's pointer as it was, which the const overload relies on.
    if (key.IsEmpty() || documentDef.IsNull() || key.GetType() != documentDef->GetID())
        return false;
    PersistentDocumentPtr pooled;
    // A pooled document is returned without a request for its content. The pointer is set after
    // the check, so a refused read leaves it untouched.
    if (FindDocumentInPool(key, pooled)) {
        if (checkRead)
            CheckCanReadDocument(key, pooled->IsNew());
        out = pooled;
        return true;
    }

    // Starts without a root block; the request fills it while its answer is read.
    const NetDocumentPtr document(CreateDocument());
    Made<Requests::GetDocument::Request> request(Wire(GetNetConnection()), documentDef->GetDefinitionSet());
    request.SetDocKey(key);
    request.SetTargetDocument(PersistentDocumentPtr(document));
    if (!request.Execute(false)) {
        // Code 5 is answered with an empty pointer and false. Every other code is raised with the
        // message that the request recorded.
        if (request._GetErrorCode() == 5) {
            out.Reset();
            return false;
        }
        const Textura::StringT<char> message = request._GetErrorMessage();
        Faulter::ThrowException_(message.c_str(), message.Length());
    }
    // The reader pooled the document: a refused read takes it out again, so that no
    // later look-up hands it out.
    try {
        CheckCanReadDocument(key, false);
    } catch (...) {
        RemoveDocumentFromPool(key);
        RemoveDocumentFromPoolReferencedObjects(key);
        throw;
    }
    // The stored state matters later: SaveDocument skips a document that is neither new nor dirty,
    // and DeleteDocument sends its request for a pooled document only when it is not new.
    document->SetIsNew(false);
    out = PersistentDocumentPtr(document);
    // Comes last, so that a document whose reading was refused is never registered as opened.
    DoAfterOpenDocument(KelmarDoc::DocumentPtrC(document));
    return true;
}

bool NetDocumentServiceBase::FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                               PersistentDocumentPtrC& out, StringArrayPtr messages,
                                               bool checkRead) const
{
    // The caller's pointer goes in as it is, so that the answers that leave it leave it.
    PersistentDocumentPtr found;
    if (!out.IsNull())
        found.Attach(const_cast<KelmarDoc::PersistentDocument*>(out.Get()), true);
    const bool result = const_cast<NetDocumentServiceBase*>(this)->FindDocumentByKey(documentDef, key, found,
                                                                                     messages, checkRead);
    // Assigned whatever the result is. On code 5 the inner call has emptied the pointer, so the
    // caller's is emptied too; on the early answers it receives its own document back.
    out = found;
    return result;
}

bool NetDocumentServiceBase::FindDocumentOnServer(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                  NetDocumentPtr& document, StringArrayPtr)
{
    // Stricter than FindDocumentByKey, which answers false here: a caller that wants the server's
    // copy gets an assertion when there is no open connection.
    if (!ConnectionUsable())
        Faulter::ThrowAssertException("!GetNetConnection().IsEmpty() && GetNetConnection()->IsOpen()", kFile,
                                      __LINE__);
    if (key.IsEmpty() || documentDef.IsNull() || key.GetType() != documentDef->GetID())
        return false;
    // A document that the caller brings is filled in place, which is how LoadByKey loads into
    // itself; a new one is made only for a null pointer.
    if (document.IsNull())
        document = NetDocumentPtr(CreateDocument());
    Made<Requests::GetDocument::Request> request(Wire(GetNetConnection()), documentDef->GetDefinitionSet());
    // Keeps the pool out of this load, so the content goes into the caller's document and not into
    // one that the pool shares.
    request.SetWorkWithPoolAllowed(false);
    request.SetDocKey(key);
    request.SetTargetDocument(PersistentDocumentPtr(document));
    // Each failure is reported as false, without the distinction by code that FindDocumentByKey
    // makes.
    if (!request.Execute(true))
        return false;
    document->SetIsNew(false);
    return true;
}

bool NetDocumentServiceBase::FindDocumentOnServer(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                  NetDocumentPtr& document, StringArrayPtr messages) const
{
    return const_cast<NetDocumentServiceBase*>(this)->FindDocumentOnServer(documentDef, key, document,
                                                                           messages);
}

// ---- saving -----------------------------------------------------------------------------------

void NetDocumentServiceBase::SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding)
{
    // A document that is neither new nor changed costs nothing: no script runs, no hook is called
    // and no request goes out.
    if (!document->IsNew() && !document->IsDirty())
        return;
    Faulter::ExceptionInfoPtr error;
    // The failure is caught so that the document's key can be added and the session told, and is
    // then raised again at the end.
    Faulter::SafeExecuteCall([&] { SaveDocument_(document, encoding); }, error);
    if (error.IsNull())
        return;
    // An abort, such as the one raised when the OnAllowSave script refuses, is not treated as a
    // save error: it passes on without SaveDocumentError being called.
    if (!error->IsAbortException()) {
        // Only a ClientErrorInfo has room for the key; other failures are raised without it.
        if (auto* answered = dynamic_cast<ClientErrorInfo*>(error.Get()))
            answered->SetDocKey(document->GetKey());
        GetSession()->SaveDocumentError(document);
    }
    Faulter::ThrowInformativeException(error);
}

void NetDocumentServiceBase::SaveDocument_(PersistentDocumentPtr document, Markwell::XMLEncoding)
{
    // The script is asked first, so a refused save has neither run the session's hook nor stamped
    // the document.
    if (!AllowSaveDocument_DependOnScriptResult(document))
        Faulter::Abort();
    DoBeforeSaveDocument(document);
    const NetDocumentPtr pNetDocument(document);
    const Holdwell::AutoPtr<NetConnection> connection = GetNetConnection();
    // Called for its check alone: a session without a connection raises 22 here, before the save
    // request is created.
    Wire(connection);
    const Holdwell::AutoPtr<ClientRequest> request =
        GetSession_()->CreateSaveDocumentRequest(connection, pNetDocument);
    ExecuteOrRaise(*request);
    if (pNetDocument.IsNull())
        Faulter::ThrowAssertException("!pNetDocument.IsEmpty()", kFile, __LINE__);
    // Reached only after the server has accepted the document. After a failed save it stays new,
    // so the next SaveDocument does not skip it.
    pNetDocument->SetIsNew(false);
    DoAfterSaveDocument(document);
}

void NetDocumentServiceBase::DoBeforeSaveDocument(PersistentDocumentPtr document)
{
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    session->DoBeforeSaveDocument(document);
    // The stamp follows the session's hook, so it is put on the document as the hook leaves it.
    KelmarDoc::StampDocumentBeforeSave(*session, *document);
}

void NetDocumentServiceBase::DoAfterSaveDocument(const PersistentDocumentPtr& document)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    if (document->GetMayAddToDocumentPool()) {
        const LockDocumentPool lock(this, kFile, __LINE__);
        PersistentDocumentPtr pooled;
        // A document already pooled under this key stays where it is; the saved one is added only
        // when the key is free.
        if (!FindDocumentInPool(document->GetKey(), pooled))
            AddDocumentToPool(document);
    }
    GetSession_()->DoAfterSaveDocument(document);
}

Vexbind::ComVariant NetDocumentServiceBase::ExecuteDocumentEventScript(const PersistentDocumentPtr& document,
                                                                       const String& event)
{
    return KelmarScript::ExecuteDocumentEventScript(*GetSession(), document, event);
}

bool NetDocumentServiceBase::AllowSaveDocument_DependOnScriptResult(const PersistentDocumentPtr& document)
{
    const Vexbind::ComVariant result = ExecuteDocumentEventScript(document, String(u"OnAllowSave"));
    // Only a boolean False refuses the save. A script that returns nothing, a text or the number 0
    // gives another variant type, and the save goes on.
    return !(result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE);
}

void NetDocumentServiceBase::ValidateDocument(PersistentDocumentPtr document)
{
    KelmarDoc::DocumentService::ValidateDocument(document);
}

// ---- deleting ---------------------------------------------------------------------------------

void NetDocumentServiceBase::DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key)
{
    // A document unknown to the server is checked as a new one. For a new document CanByKey allows
    // deletion without asking for a lock record, which the server could not supply.
    const bool exists = DocumentExists(documentDef, key, false);
    CheckCanDeleteDocument(key, !exists);
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    // Runs after the rights check and before anything is removed, so an exception from the hook
    // leaves both the server and the pool as they were.
    session->DoBeforeDeleteDocument(documentDef, key);

    PersistentDocumentPtr pooled;
    const bool isPooled = FindDocumentInPool(key, pooled);
    // A new document that only the pool holds was never sent; nothing of it is stored.
    if (!isPooled || !pooled->IsNew()) {
        Made<DeleteDocumentRequest> request(Wire(GetNetConnection()), key);
        ExecuteOrRaise(request);
    }
    if (isPooled)
        pooled->UnRegisterScriptAssoc();
    // Done only after the request has succeeded: if the server refuses, the exception leaves the
    // pooled document in place. Both calls are made even when the key was not pooled.
    RemoveDocumentFromPool(key);
    RemoveDocumentFromPoolReferencedObjects(key);
    session->DoAfterDeleteDocument(documentDef, key);
}

// ---- the pool ---------------------------------------------------------------------------------

bool NetDocumentServiceBase::FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out)
{
    if (m_DocumentPool.Find(key, out))
        return true;
    // A miss empties the caller's pointer, so a document from an earlier look-up cannot be taken
    // for this one.
    out.Reset();
    return false;
}

bool NetDocumentServiceBase::FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const
{
    PersistentDocumentPtr found;
    const bool result = const_cast<NetDocumentServiceBase*>(this)->FindDocumentInPool(key, found);
    out = found;
    return result;
}

void NetDocumentServiceBase::AddDocumentToPool(PersistentDocumentPtr document)
{
    m_DocumentPool.Add(document, kFile);
}

void NetDocumentServiceBase::RemoveDocumentFromPool(const DocKey& key)
{
    m_DocumentPool.Remove(key);
}

void NetDocumentServiceBase::RemoveDocumentFromPoolReferencedObjects(const DocKey& key)
{
    m_DocumentPool.RemoveReferenced(key);
}

bool NetDocumentServiceBase::FindDocumentInPool_(const KelmarDoc::KeyRange& keyRange,
                                                 KelmarDoc::DocumentInserter& inserter)
{
    // The held documents are put into a list of their own first, so the loop does not walk over
    // the pool itself while the inserter runs.
    DocumentArray held;
    m_DocumentPool.GetHeld(held);
    bool found = false;
    for (int i = 0; i < held.Count(); ++i) {
        const KelmarDoc::BlockPtrC root = held[i]->GetRootBlock();
        // A document without a root block has no key to compare and is passed over.
        if (!root.IsNull() && keyRange.Contains(root->GetKey())) {
            inserter.Add(held[i], KelmarDoc::DocumentInserter::DocumentInfoPtr());
            found = true;
        }
    }
    return found;
}

void NetDocumentServiceBase::GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created)
{
    m_DocumentPool.GetChanged(changed, created, kFile);
}

Holdwell::ThreadMutex* NetDocumentServiceBase::GetDocumentPoolMutex()
{
    return nullptr;
}

// Both caches go together, so the next look-up of a document or of its lock asks the server again.
void NetDocumentServiceBase::DiscardCache() const
{
    m_DocumentPool.EmptyHeld();
    DiscardLockData();
}

void NetDocumentServiceBase::ReloadAllDocuments()
{
    m_DocumentPool.Reload(false);
}

void NetDocumentServiceBase::RevertAllDocuments()
{
    // The flag is the only difference from ReloadAllDocuments.
    m_DocumentPool.Reload(true);
}

// ---- rights -----------------------------------------------------------------------------------

bool NetDocumentServiceBase::CanByKey(KelmarDoc::LockCheckEnum check, const DocKey& key, bool isNew,
                                      const UserID& userID, AccessInfo* info) const
{
    // With a broken connection the lock record cannot be fetched, so reading is allowed and
    // everything else refused. The info stays unfilled on this answer and on the next.
    if (ConnectionBroken())
        return check == KelmarDoc::lcRead;
    // A new document has no record on the server yet. Its user may do everything with it except
    // change a lock that does not exist.
    if (isNew)
        return check != KelmarDoc::lcChangeLock;
    const DocumentDefPtrC documentDef = KelmarDoc::GetDocumentDef(GetSession(), key.GetType_());
    DocumentLockInfo lock;
    // Changing a lock needs an existing record, so a missing one raises. For the other checks a
    // missing record means that no lock stands in the way, and the answer is true.
    if (check == KelmarDoc::lcChangeLock)
        GetDocumentLockInfo(documentDef, key, lock);
    else if (!FindDocumentLockInfo(documentDef, key, lock))
        return true;
    return CheckDocumentLock(check, lock, userID, info);
}

bool NetDocumentServiceBase::CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& userID,
                                                   AccessInfo* info) const
{
    return CanByKey(KelmarDoc::lcChangeLock, key, isNew, userID, info);
}

bool NetDocumentServiceBase::CanDeleteDocument(const DocKey& key, bool isNew, const UserID& userID,
                                               AccessInfo* info) const
{
    return CanByKey(KelmarDoc::lcDelete, key, isNew, userID, info);
}

bool NetDocumentServiceBase::CanReadDocument(const DocKey& key, bool isNew, const UserID& userID,
                                             AccessInfo* info) const
{
    return CanByKey(KelmarDoc::lcRead, key, isNew, userID, info);
}

bool NetDocumentServiceBase::CanSaveDocument(const DocKey& key, bool isNew, const UserID& userID,
                                             AccessInfo* info) const
{
    return CanByKey(KelmarDoc::lcSave, key, isNew, userID, info);
}

// This overload and the three after it judge a record that the caller already has, so they send no
// request and look at neither the connection nor the cache.
bool NetDocumentServiceBase::CanChangeDocumentLock(const DocumentLockInfo& lock, const UserID& userID,
                                                   AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcChangeLock, lock, userID, info);
}

bool NetDocumentServiceBase::CanDeleteDocument(const DocumentLockInfo& lock, const UserID& userID,
                                               AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcDelete, lock, userID, info);
}

bool NetDocumentServiceBase::CanReadDocument(const DocumentLockInfo& lock, const UserID& userID,
                                             AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcRead, lock, userID, info);
}

bool NetDocumentServiceBase::CanSaveDocument(const DocumentLockInfo& lock, const UserID& userID,
                                             AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcSave, lock, userID, info);
}

void NetDocumentServiceBase::CheckCanDeleteDocument(const DocKey& key, bool isNew) const
{
    if (ConnectionBroken())
        return;
    const Holdwell::AutoPtrC<KelmarDoc::Session> session = GetSession();
    const UserID userID = session->GetClientUserID();
    AccessInfo access;
    // Two independent checks have to agree: first the user's permissions from the security
    // functions, then the document's lock record. Whichever refuses has put its reason into the
    // access info, and ErrRefused raises it.
    if (!KelmarSecurity::CanDeleteDocument(session->GetServices().Get(), key, isNew, userID, &access))
        ErrRefused(access);
    if (!CanDeleteDocument(key, isNew, userID, &access))
        ErrRefused(access);
}

void NetDocumentServiceBase::CheckCanReadDocument(const DocKey& key, bool isNew) const
{
    if (ConnectionBroken())
        return;
    const Holdwell::AutoPtrC<KelmarDoc::Session> session = GetSession();
    const UserID userID = session->GetClientUserID();
    AccessInfo access;
    // The same two stages as for deletion, permissions first and the lock second.
    if (!KelmarSecurity::CanReadDocument(session->GetServices().Get(), key, isNew, userID, &access))
        ErrRefused(access);
    if (!CanReadDocument(key, isNew, userID, &access))
        ErrRefused(access);
}

// ---- lock records -------------------------------------------------------------------------

bool NetDocumentServiceBase::FindDocumentLockInfo(const DocumentDefPtrC&, const DocKey& key,
                                                  DocumentLockInfo& out) const
{
    // The cached record goes into a local first, so an expired one never reaches the caller's
    // variable.
    DocumentLockInfo cached;
    if (m_DocumentLockInfos.Lookup(key, cached)) {
        if (!cached.IsExpired()) {
            out = cached;
            return true;
        }
        // Dropped before the request, so that a failing request does not leave the expired record
        // behind.
        m_DocumentLockInfos.Remove(key);
    }
    Made<Requests::GetDocumentAccessInfo::Request> request(Wire(GetNetConnection()), key);
    // Answers false with the caller's record unchanged. CanByKey reads that as no lock,
    // GetDocumentLockInfo as an error.
    if (!request.Execute(true))
        return false;
    request.GetLockInfo(out);
    AddDocumentLockInfo(key, out);
    // The same answer tells the security service the document's permissions.
    const Holdwell::AutoPtr<KelmarNet::NetDocumentAccessPermissions> permissions = request.GetPermissions();
    // Permissions are a by-product: when the answer has none, or the session has no security
    // service, the lock record is still returned as found.
    if (permissions)
        if (const Holdwell::AutoPtr<NetSecurityService> security = GetSession_()->GetSecurityService_())
            security->AddDocumentPermissions(permissions);
    return true;
}

void NetDocumentServiceBase::GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                 DocumentLockInfo& out) const
{
    // The message allows for a null definition and shows an empty table name for it, so the report
    // itself does not fail.
    if (!FindDocumentLockInfo(documentDef, key, out))
        Faulter::ThrowException(
            u"Could not retrieve document lock state:\r\nDocument with Key=%s is not found "
            u"in database table %s",
            String(key.GetText()).SQuote(),
            (documentDef.IsNull() ? String() : documentDef->GetSqlDest()).SQuote());
}

void NetDocumentServiceBase::AddDocumentLockInfo(const DocKey& key, DocumentLockInfo lock) const
{
    // The record came in by value, so the date is put on the cache's copy only and the caller's
    // record stays as the server sent it.
    lock.SetAssignDate(KelmarDoc::GetCurrentDateTime());
    // Expired records are never used again; shedding them keeps a long session from
    // keeping a record of every document it ever checked.
    if (m_DocumentLockInfos.GetCount() >= kLockRecordsBeforeShedding) {
        // The expired keys are collected first and removed after the walk, so the map does not
        // change under its iterator. With 1024 records of which 1000 have expired, 24 stay and the
        // new one makes 25. When none has expired, the map grows past the limit and is walked
        // again at the next insertion.
        vosk::ArrayT<DocKey> expired;
        for (vosk::HashMapIteratorT<DocKey, DocumentLockInfo> it(&m_DocumentLockInfos); !it.AtEnd();
             it.Next())
            if (it.cref_At().second.IsExpired())
                expired.Add(it.cref_At().first);
        for (int i = 0; i < expired.Count(); ++i)
            m_DocumentLockInfos.Remove(expired[i]);
    }
    m_DocumentLockInfos.Set(key, lock);
}

void NetDocumentServiceBase::DiscardLockData() const
{
    m_DocumentLockInfos.RemoveAll();
}

void NetDocumentServiceBase::SetDocumentLock(const DocumentDefPtrC&, const DocKey& key, EnumLockState state)
{
    {
        Made<SetDocumentLockRequest> request(Wire(GetNetConnection()), key, state);
        ExecuteOrRaise(request);
    }
    // The cached record shows the old state, so it is dropped and the next check asks the server.
    // If the request raises, neither this nor the journal entry below is reached.
    m_DocumentLockInfos.Remove(key);
    KelmarDoc::JournalDocumentLock(*GetSession(), key, state);
}

// ---- document clients -------------------------------------------------------------------------

void NetDocumentServiceBase::RegisterDocumentClient(const DocKey& docKey,
                                                    KelmarDoc::DocumentClientType type) const
{
    if (docKey.IsEmpty())
        Faulter::ThrowAssertException("!docKey.IsEmpty()", kFile, __LINE__);
    // Only these two client types may be sent; another value is refused before a request is built.
    if (type != KelmarDoc::dctReadOnly && type != KelmarDoc::dctEdit)
        Faulter::ThrowAssertException("type == dctReadOnly || type == dctEdit", kFile, __LINE__);
    Made<Requests::RegisterDocumentClient::Request> request(Wire(GetNetConnection()), docKey, type);
    // The result is passed over, so a registration that the server turns down does not undo the
    // opening that led to it.
    request.Execute(false);
}

void NetDocumentServiceBase::UnRegisterDocumentClient(const DocKey& docKey) const
{
    if (docKey.IsEmpty())
        Faulter::ThrowAssertException("!docKey.IsEmpty()", kFile, __LINE__);
    Made<Requests::UnRegisterDocumentClient::Request> request(Wire(GetNetConnection()), docKey);
    // As with the registration, a failure is passed over and does not disturb the closing.
    request.Execute(false);
}

void NetDocumentServiceBase::GetDocumentClients(const DocKey& key, vosk::InserterT<const UserID&>& out,
                                                KelmarDoc::DocumentClientType type)
{
    Made<Requests::GetDocumentClients::Request> request(Wire(GetNetConnection()), key, type);
    ExecuteOrRaise(request);
    // The inserter receives users only after the request has succeeded, so a failure leaves it
    // untouched.
    for (vosk::IteratorT_<KelmarUser::UserID> it = request.GetUserIDs(); !it.AtEnd(); it.Next())
        out.Add(it.c_At());
}

bool NetDocumentServiceBase::CanRegisterOpenedDocument(const DocumentDefPtrC& documentDef) const
{
    // Without a hook the answer is no, so documents are not registered on opening until
    // SetOnCanRegisterOpenedDocument has been called.
    if (ConnectionBroken() || m_OnCanRegisterOpenedDocument.IsEmpty())
        return false;
    // Stands if the hook does not set it, so a hook has to agree explicitly.
    bool result = false;
    m_OnCanRegisterOpenedDocument(const_cast<NetDocumentServiceBase*>(this), result, documentDef);
    return result;
}

void NetDocumentServiceBase::SetOnCanRegisterOpenedDocument(const OnCanRegisterOpenedDocument& hook)
{
    m_OnCanRegisterOpenedDocument = hook;
}

void NetDocumentServiceBase::DoAfterOpenDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) const
{
    if (!document.IsNull() && CanRegisterOpenedDocument(document->GetDocumentDef()))
        RegisterDocumentClient(document->GetKey(), KelmarDoc::dctReadOnly);
}

void NetDocumentServiceBase::DoAfterCloseDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) const
{
    // Asks the same question as on opening. A hook that answers yes at the opening and no at the
    // closing leaves the document registered on the server.
    if (!document.IsNull() && CanRegisterOpenedDocument(document->GetDocumentDef()))
        UnRegisterDocumentClient(document->GetKey());
}

// ---- selections, anchors and bulk operations --------------------------------------------

namespace {

// The pause between two status requests. A stop is noticed at the next round, so after one pause
// and one request at most.
constexpr auto kPollInterval = std::chrono::milliseconds(300);

// Raises what the request recorded, or 11 when it recorded nothing: an answer that
// reported success without its content is no answer.
[[noreturn]] void RaiseFailed(ClientRequest& request)
{
    request.ThrowLastError();
    ThrowClientError(11, KelmarNet::ERROR_SERVERDOESNOTANSWERPROPERLY);
}

// Follows a server task until the server reports its end (true) or `stop` ended it
// (false; `stop` has told the server). The loop keeps no time limit of its own.
template <class Stop, class Report>
bool PollTask(const NetConnection* connection, const Vexbind::COMID& task, const Stop& stop,
              const Report& report)
{
    for (;;) {
        // Asked before each status request, the first included, so a task that is cancelled at
        // once is never polled.
        if (stop())
            return false;
        Made<Requests::TaskStatus::Request> status(connection, task);
        if (!status.Execute(false))
            RaiseFailed(status);
        int min = 0, max = 0, current = 0;
        status.GetProgress(min, max, current);
        // A negative position marks the end of the task. A position of 40 in a range of 0 to 100
        // is reported and followed by a pause; a position of -1 then returns true without being
        // reported.
        if (current < 0)
            return true;
        report(min, max, current);
        std::this_thread::sleep_for(kPollInterval);
    }
}

// For tasks that nobody can cancel; PollTask then returns true or raises.
constexpr auto kNoStop = [] { return false; };

// The selection's result file: created exclusively under a name of its own in the
// temporary folder, readable by its owner only, and removed on every way out.
class ResultFile
{
public:
    ResultFile() : m_pStream(Streams::FileTextWriteStreamT<char>::Create())
    {
        // Switched on before the file is created, so a failure to create or write it raises and
        // does not pass unnoticed.
        m_pStream->SetThrowExceptions(true);
        m_pStream->CreateTempFile(Pathwise::GetTempFolder(), Streams::amRead | Streams::amWrite,
                                  Streams::crCreateNew, Streams::smShareRead);
        // The stream chooses the name. It is kept here because the reading and the deletion need
        // it after the stream has been closed.
        m_strPath = m_pStream->FileName();
    }
    ~ResultFile()
    {
        // Only on a failure: the normal way out has closed and removed the file.
        if (m_pStream->IsOpen()) {
            // The destructor may run while another exception is under way; a second one leaving it
            // would end the program.
            m_pStream->GetCore()->SetIgnoreErrorsOnClose(true);
            m_pStream->Close();
        }
        if (!m_strPath.IsEmpty() && Pathwise::FileExists(m_strPath)) {
            // Receives a failed deletion, which the destructor cannot raise.
            Faulter::ExceptionInfoPtr ignored;
            Pathwise::DeleteFileA(m_strPath, ignored);
        }
    }
    // Not copyable: two objects with the same path would both delete the file.
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    void Write(const char* data, int count) { m_pStream->Write(data, count); }
    void Close() { m_pStream->Close(); }
    // The normal way out; a failed deletion raises.
    void Remove()
    {
        if (!m_strPath.IsEmpty() && Pathwise::FileExists(m_strPath))
            Pathwise::DeleteFileA(m_strPath);
        // Forgotten after the deletion, so the destructor does not look for the file again. If the
        // deletion raises, the path is still set and the destructor tries once more, quietly.
        m_strPath = String();
    }
    const String& Path() const { return m_strPath; }

private:
    Holdwell::CoPtr<Streams::FileTextWriteStreamT<char>> m_pStream;
    String m_strPath;
};

void WriteText(ResultFile& file, const Textura::StringT<char>& text)
{
    file.Write(text.c_str(), text.Length());
}

// A selection's failure: the user's cancel, and every failure without a handler, pass
// on unchanged; with a handler, the handler hears of it and the selection returns.
template <class F>
void HandleSelectionErrors(KelmarDoc::DocumentService& service,
                           const KelmarDoc::DocumentService::OnError& onError, const F& selection)
{
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(selection, error);
    if (error.IsNull())
        return;
    if (error->IsAbortException() || onError.IsEmpty())
        Faulter::ThrowInformativeException(error);
    onError(&service, String(Textura::GetMessage(error)));
}

} // namespace

bool NetDocumentServiceBase::GetReverse(const KelmarDoc::DocumentRangeQuery& query) const
{
    // The previous and the last document are both reached backwards; the remaining directions
    // count as forward.
    return query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirPrev ||
           query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirLast;
}

void NetDocumentServiceBase::SelectDocuments(KelmarDoc::DocumentInserter& inserter,
                                             const KelmarDoc::DocumentQuery& query, const OnError& onError)
{
    HandleSelectionErrors(*this, onError, [&] { SelectDocuments_(inserter, query); });
}

void NetDocumentServiceBase::SelectDocuments(KelmarDoc::DocumentProxyInserter& inserter,
                                             KelmarDoc::DocumentProxyFactory& factory,
                                             const KelmarDoc::DocumentQuery& query, const OnError& onError)
{
    HandleSelectionErrors(*this, onError, [&] { SelectDocumentProxies_(inserter, factory, query); });
}

void NetDocumentServiceBase::SelectDocuments_(KelmarDoc::DocumentInserter& inserter,
                                              const KelmarDoc::DocumentQuery& query)
{
    // Held for the whole task, whatever the session does with its connection meanwhile.
    const Holdwell::AutoPtrC<NetConnection> held = GetNetConnection();
    const NetConnection* const connection = Wire(held);
    // The query is counted, not copied: its callers hold it by a counted pointer.
    Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> counted;
    counted.Attach(&query, true);
    // Starts the selection on the server. The task ID it returns ties the status, terminate,
    // download and second phase requests to this one selection.
    Made<Requests::SelectDocumentsPhase1::Request> phase1(connection, counted);
    ExecuteOrRaise(phase1);
    const Vexbind::COMID task = phase1.GetTaskID();

    const auto stop = [&] {
        if (!inserter.TerminateRequested())
            return false;
        // The result is passed over: the user has already cancelled, and the selection ends
        // whether or not the server hears of it.
        Made<Requests::TaskTerminate::Request> terminate(connection, task);
        terminate.Execute(false);
        return true;
    };
    const auto report = [&](int min, int max, int current) {
        inserter.PreliminaryStageProgress(min, max, current);
    };
    // A cancelled selection returns quietly, before the result file exists and before a document
    // has been inserted.
    if (!PollTask(connection, task, stop, report))
        return;

    const DocumentDefPtrC pDocDef = query.GetDocumentDef();
    if (pDocDef.IsNull())
        Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kFile, __LINE__);
    // The envelope is written here and not by the server, so it needs an ID of its own. The same
    // ID is given to the second phase, because a response reader compares the two and refuses the
    // file when they differ.
    const Vexbind::COMID requestID = Vexbind::COMID::Generate();

    ResultFile file;
    // The download has no Response element around it. This header and the closing tag below make
    // the file readable as one complete answer.
    WriteText(file, Textura::StringT<char>("<Response RequestID=\"") +
                        Textura::StringT<char>(requestID.GetString()) +
                        Textura::StringT<char>("\" Result=\"Success\">"));
    // The header's own last character closes an empty download as an empty selection.
    char last = '>';
    {
        Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
        Made<Requests::GetSelectDocumentsFile::Request> download(connection, task);
        // Each piece is decoded as its answer is read, without a copy of its text.
        download.DecodePieces(coder);
        for (;;) {
            // The same request is executed again for each piece, until an empty piece marks the
            // end of the download.
            ExecuteOrRaise(download);
            if (download.IsPieceEmpty())
                break;
            // Each piece is encoded whole, with the coder's header; one that does not
            // decode would silently drop the documents it carries.
            if (download.GetDecodeResult() != 1)
                ThrowClientError(11, KelmarNet::ERROR_SERVERDOESNOTANSWERPROPERLY);
            const vosk::ArrayT<unsigned char>& bytes = download.GetBytes();
            // A piece that decodes to no bytes is not the end. It is skipped because the first and
            // last elements are taken below, and an empty array has neither.
            if (bytes.Count() == 0)
                continue;
            file.Write(reinterpret_cast<const char*>(&bytes[0]), bytes.Count());
            last = static_cast<char>(bytes[bytes.Count() - 1]);
        }
    }
    // The last byte decides the closing: a download that ends in "</List>" gets only the closing
    // tag, while one that ends in "</List" first gets the missing bracket.
    WriteText(file, Textura::StringT<char>(last == '>' ? "</Response>" : "></Response>"));
    // Closed before the second phase, so that everything written is in the file when it is opened
    // for reading.
    file.Close();

    // Reads the file and hands its documents to the inserter. The definition set and the session
    // serve to build them, and the query decides whether they may enter the pool.
    Made<Requests::SelectDocumentsPhase2::Request> phase2(
        connection, inserter, task, pDocDef->GetDefinitionSet(), GetSession(), query.GetAllowAddToPool());
    phase2.SetRequestID(requestID);
    phase2.SetResultFilePath(file.Path());
    ExecuteOrRaise(phase2);
    // The normal way out, where a failed deletion is raised. If the second phase raises, the
    // destructor removes the file instead.
    file.Remove();
}

void NetDocumentServiceBase::SelectDocumentProxies_(KelmarDoc::DocumentProxyInserter& inserter,
                                                    KelmarDoc::DocumentProxyFactory& factory,
                                                    const KelmarDoc::DocumentQuery& query)
{
    // Proxies come back in the answer to a single request, so there is no task to follow and no
    // result file. As in SelectDocuments_, the query is counted and not copied.
    Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> counted;
    counted.Attach(&query, true);
    Made<Requests::SelectDocumentProxies::Request> request(Wire(GetNetConnection()), inserter, factory,
                                                           counted);
    ExecuteOrRaise(request);
}

Holdwell::CoPtr<KelmarDoc::IDocumentProxy>
NetDocumentServiceBase::TranslateDocumentAnchor(const KelmarDoc::DocumentRangeQuery& query) const
{
    KelmarDoc::DocumentProxyFactory factory;
    Holdwell::AutoPtrC<KelmarDoc::DocumentRangeQuery> counted;
    // Counted like the other queries, so the caller's object has to be one that is held by counted
    // pointers.
    counted.Attach(&query, true);
    Made<Requests::TranslateDocumentAnchor::Request> request(Wire(GetNetConnection()), factory, counted);
    ExecuteOrRaise(request);
    return request.GetProxy();
}

void NetDocumentServiceBase::UpdateDocuments(const DocumentDefPtrC& documentDef,
                                             Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase> updater)
{
    // Held for the whole task, whatever the session does with its connection meanwhile.
    const Holdwell::AutoPtrC<NetConnection> held = GetNetConnection();
    const NetConnection* const connection = Wire(held);
    Made<Requests::UpdateDocuments::Request> request(connection, updater, String(documentDef->GetID()));
    ExecuteOrRaise(request);
    // The result can be left aside, since with kNoStop the call returns only when the task has
    // ended.
    PollTask(connection, request.GetTaskID(), kNoStop,
             [&](int, int, int current) { updater->DoProgress(current); });
    // PollTask returns on the final negative position without reporting it, so the updater is told
    // of the end here, once.
    updater->DoProgress(-1);
}

void NetDocumentServiceBase::UpdateSqlDests(const DocumentDefPtrC& documentDef,
                                            Holdwell::CoPtr<vosk::IProgress> progress)
{
    // The count serves only as the upper end of the progress range, so without a progress object
    // its request is saved.
    if (!progress.IsNull()) {
        const int count = GetDocumentCount(documentDef, FilterPtrC(), KelmarDoc::arAny);
        progress->SetRange(0, count, 0);
    }
    // Held for the whole task, whatever the session does with its connection meanwhile.
    const Holdwell::AutoPtrC<NetConnection> held = GetNetConnection();
    const NetConnection* const connection = Wire(held);
    Made<Requests::UpdateSqlDests::Request> request(connection, String(documentDef->GetID()));
    ExecuteOrRaise(request);
    const Vexbind::COMID task = request.GetTaskID();
    const auto stop = [&] {
        // Without a progress object nobody can interrupt, and the task runs to its end.
        if (progress.IsNull() || !progress->IsInterrupted())
            return false;
        Made<Requests::TaskTerminate::Request> terminate(connection, task);
        // Unlike in a selection, a failed termination raises here, so the caller does not take a
        // task that is still running for a stopped one.
        ExecuteOrRaise(terminate);
        return true;
    };
    // The progress clamps the position it is given: it gets a copy.
    const auto report = [&](int, int, int current) {
        if (!progress.IsNull())
            progress->SetPosition(current);
    };
    // After an interruption the progress keeps its last position; the end mark below is set only
    // for a finished task.
    if (!PollTask(connection, task, stop, report))
        return;
    if (!progress.IsNull()) {
        // A named variable, because SetPosition may change the position it is given.
        int end = -1;
        progress->SetPosition(end);
    }
}

NetDocumentServiceBase::String
NetDocumentServiceBase::GetCommandText(const KelmarDoc::DocumentRangeQuery&) const
{
    // Raises for every query, as does the overload below: this service sends queries to the server
    // and has no command text to show.
    Faulter::ThrowException("Function %s is not implemented", "NetDocumentServiceBase::GetCommandText");
}

NetDocumentServiceBase::String
NetDocumentServiceBase::GetCommandText(const KelmarDoc::DocumentSelectQuery&) const
{
    Faulter::ThrowException("Function %s is not implemented", "NetDocumentServiceBase::GetCommandText");
}

} // namespace KelmarNetCli
