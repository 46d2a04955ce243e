/*
 * Moves the documents of a key range, narrowed by a filter, to one target status, with a separate
 * UPDATE for each old status that may change. Before an UPDATE, selections by status and lock hand
 * the keys to functors, which write log lines, list the keys and mark those whose pooled copies
 * must follow. ProcessKeyRange runs all of this in one transaction; the pooled documents and the
 * data log follow after the commit. Documents in m_OpenDocuments are kept out of the UPDATE and
 * reported instead. The rule table decides which changes go through without force.
 */
#include "history/kelmardb_documentlockstateprocessor_statement.h"
#include "session/kelmardb_resources.h"

#include <kelmardb_batchprocessors.h>

#include <kelmardoc_clock.h>
#include <kelmardoc_datalogs.h>
#include <kelmardoc_document.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_session.h>

#include <Loomtrace_ThreadDebugger.h>
#include <Tablora_Interfaces.h>
#include <Tablora_TableDefs.h>
#include <Tablora_Transaction.h>

namespace KelmarDB {

namespace {

using String = Textura::StringT<char16_t>;
using DocKey = KelmarDef::DocKey;

constexpr const char* kFile = "source\\kelmardb_documentstatusprocessor";

// Entries of the rule table besides 1, which allows the change. kSame marks the diagonal, which
// the change loop skips; kForbidden is refused unless the processor was created with the force
// flag.
constexpr int kSame = -1;
constexpr int kForbidden = 0;

// Hands every key to the processor's log and list: the message, or for a pooled
// open document the comparison of its status in memory with the target.
class ProcessSingleDocumentFunctor : public DocumentStatusProcessor::ProcessDocumentFunctor
{
public:
    ProcessSingleDocumentFunctor(DocumentStatusProcessor* processor, String message, bool report)
        : m_pProcessor(processor), m_Message(std::move(message)), m_bReport(report)
    {}

    void operator()(const DocKey& key) override
    {
        if (m_bReport) {
            String message = m_Message;
            KelmarDoc::PersistentDocumentPtr pooled;
            // Both conditions must hold for the comparison; a key that is not open, or whose
            // document is not found in the pool, keeps the message given to the constructor.
            if (m_pProcessor->GetOpenDocuments().Contains(key) &&
                m_pProcessor->FindPooledDocument_(key, pooled)) {
                const KelmarDoc::DocumentStatusEnum current = pooled->GetDocumentStatus();
                const KelmarDoc::DocumentStatusEnum target = m_pProcessor->GetTargetStatus();
                // An open document is left out of the UPDATE, so its line tells how its status in
                // memory relates to the target: equal gives the notice that no change is needed,
                // different gives the error that the change failed.
                message =
                    current == target
                        ? DocumentStatusProcessor::Message_(Private::IDS_UNNECESSARY_STATUS_CHANGE,
                                                            "IDS_UNNECESSARY_STATUS_CHANGE", false,
                                                            m_pProcessor->GetDocumentStatusName(current),
                                                            m_pProcessor->GetDocumentStatusName(target))
                        : DocumentStatusProcessor::Message_(Private::IDS_FAIL_TO_CHANGE_STATUS,
                                                            "IDS_FAIL_TO_CHANGE_STATUS", true,
                                                            m_pProcessor->GetDocumentStatusName(current),
                                                            m_pProcessor->GetDocumentStatusName(target));
                ++m_nOpened;
            }
            m_pProcessor->DoWriteToLog(KeyRangeProcessorBase::DocumentLine(key, message));
        }
        // Outside the report condition on purpose: a key is listed as processed even when no log
        // line is written for it.
        m_pProcessor->AddProcessedDocument_(key);
    }

    int GetOpenedCount() const { return m_nOpened; }

private:
    DocumentStatusProcessor* m_pProcessor;
    String m_Message;
    bool m_bReport;
    int m_nOpened = 0;
};

// Marks a key whose pooled document follows the update; the processor applies the
// new status in memory once the update is committed, so that a failed update leaves
// the pool as the store is.
class UpdateDocumentInPoolFunctor : public DocumentStatusProcessor::ProcessDocumentFunctor
{
public:
    explicit UpdateDocumentInPoolFunctor(DocumentStatusProcessor* processor) : m_pProcessor(processor) {}

    void operator()(const DocKey& key) override
    {
        // The UPDATE excludes open documents, so marking one would give its pooled copy a status
        // that the store does not have.
        if (!m_pProcessor->GetOpenDocuments().Contains(key))
            m_pProcessor->AddPoolUpdate_(key);
    }

private:
    DocumentStatusProcessor* m_pProcessor;
};

// Lets one selection do both jobs for each key, so that the keys marked for the pool and the keys
// listed come from the same rows.
class UpdateDocumentInPoolAndProcessSingleDocumentFunctor
    : public DocumentStatusProcessor::ProcessDocumentFunctor
{
public:
    UpdateDocumentInPoolAndProcessSingleDocumentFunctor(DocumentStatusProcessor* processor,
                                                        ProcessSingleDocumentFunctor& single)
        : m_Pool(processor), m_Single(single)
    {}

    void operator()(const DocKey& key) override
    {
        m_Pool(key);
        m_Single(key);
    }

private:
    UpdateDocumentInPoolFunctor m_Pool;
    // Held by reference, because the caller reads the opened count from its own functor after the
    // pass; a copy would keep the count to itself.
    ProcessSingleDocumentFunctor& m_Single;
};

} // namespace

// Row is the old status, column the new one, so both must lie in 0 to 3. For example,
// s_Rules[1][2] is 1 and the change is allowed, while s_Rules[2][1] is also 1 but s_Rules[2][0] is
// 0 and needs force.
const int DocumentStatusProcessor::s_Rules[4][4] = {
    {kSame, kForbidden, 1, kForbidden},
    {kForbidden, kSame, 1, kForbidden},
    {kForbidden, 1, kSame, 1},
    {kForbidden, 1, kForbidden, kSame},
};

DocumentStatusProcessor::DocumentStatusProcessor(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                                                 KelmarDoc::DocumentStatusEnum status, bool forcibly,
                                                 bool logChangedDocuments)
    : KeyRangeProcessorBase(std::move(environment), logChangedDocuments, kFile), m_Status(status),
      m_bForcibly(forcibly)
{}

DocumentStatusProcessor::~DocumentStatusProcessor() = default;

void DocumentStatusProcessor::ProcessKeyRange(const KelmarDoc::KeyRange& keyRange,
                                              const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    CheckRange_(keyRange);
    // Keys are normally removed once the pool has been updated. If an earlier call threw before
    // that, its keys would still be here and would be applied with this call's.
    m_PoolUpdates.RemoveAll();
    // Declared outside the transaction's block because the data log entry, written after the
    // commit, needs the same filter that the update used.
    Holdwell::CoPtrC<Askwell::IFilter> writable;
    {
        Tablora::Transaction transaction(GetConnection_(), true);
        // Comes before the update, whose functors and UPDATE statements consult the set of open
        // documents.
        CollectOpenDocuments_(keyRange);
        writable = WritableOnly_(keyRange, filter);
        UpdateDocumentStatus(keyRange, writable);
        transaction.Commit();
    }
    // Reached only when the commit did not throw; an exception inside the block skips both the
    // pool and the data log.
    UpdatePooledDocuments_();
    WriteDataLog_(keyRange, writable);
}

vosk::IteratorT_<KelmarDef::DocKey> DocumentStatusProcessor::GetProcessedDocuments() const
{
    return vosk::IteratorT_<DocKey>(m_ProcessedDocuments.GetFirstIterator());
}

String DocumentStatusProcessor::GetDocumentStatusName(KelmarDoc::DocumentStatusEnum status) const
{
    return GetEnumLabel_(u"DocumentStatus", "bFindEnumTypeDocumentStatus", status);
}

bool DocumentStatusProcessor::FindPooledDocument_(const DocKey& key,
                                                  KelmarDoc::PersistentDocumentPtr& out) const
{
    return m_pEnv->GetService<KelmarDoc::ISession>()->GetDocumentService()->FindDocumentInPool(key, out);
}

// Reports first, then changes, one old status at a time. With target 2 and no force, statuses 0
// and 1 have rule 1 and are updated, 2 is skipped as the target itself, and 3 has rule 0 and is
// only reported.
void DocumentStatusProcessor::UpdateDocumentStatus(const KelmarDoc::KeyRange& keyRange,
                                                   const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    const String targetName = GetDocumentStatusName(m_Status);
    const auto message = [&](unsigned text, const char* textName, bool error, int from) {
        return Message_(text, textName, error,
                        GetDocumentStatusName(static_cast<KelmarDoc::DocumentStatusEnum>(from)), targetName);
    };
    // Used for documents that will not be changed: each row found is logged whatever the logging
    // flag says, and the number of rows is added to the problematic count.
    const auto select = [&](int status, bool freeOrOwn, const String& text) {
        ProcessSingleDocumentFunctor single(this, text, true);
        m_nProblematic += SelectDocumentsRange(
            keyRange, filter, static_cast<KelmarDoc::DocumentStatusEnum>(status), freeOrOwn, single);
    };

    // Unnecessary changes.
    select(m_Status, true,
           message(Private::IDS_UNNECESSARY_STATUS_CHANGE, "IDS_UNNECESSARY_STATUS_CHANGE", false, m_Status));
    // A document that already has the target status but is locked by someone else is reported as a
    // failure, not as a needless change.
    select(m_Status, false,
           message(Private::IDS_FAIL_TO_CHANGE_STATUS, "IDS_FAIL_TO_CHANGE_STATUS", true, m_Status));

    const Holdwell::CoPtr<Tablora::IConnection> connection = GetConnection_();
    const String user = GetClientUserID_();
    // Taken once before the loop, so that the rows changed by the different UPDATE statements
    // carry the same CHDATE.
    const Chronel::DateTime now = KelmarDoc::GetCurrentDateTime();
    const String table = GetTable_(keyRange);
    // The column is looked up because the SET list may name it only where the table has it.
    const bool changer = connection->GetTableDefs()->ColumnExists(table, u"CHANGERID");
    for (int status = KelmarDoc::dsNew; status <= KelmarDoc::dsPublished; ++status) {
        const int rule = s_Rules[status][m_Status];
        // Documents with the target status were reported before the loop. Skipping them here also
        // means that rows moved to the target in an earlier round are not met again.
        if (rule == kSame)
            continue;
        const String locked = message(Private::IDS_FAIL_TO_CHANGE_STATUS_LOCKED,
                                      "IDS_FAIL_TO_CHANGE_STATUS_LOCKED", true, status);
        // Without force, a forbidden change ends here: the free or own documents get the rule
        // message, the ones locked by others the lock message, and no UPDATE is sent.
        if (rule == kForbidden && !m_bForcibly) {
            select(status, true,
                   message(Private::IDS_FAIL_TO_CHANGE_STATUS_RULES, "IDS_FAIL_TO_CHANGE_STATUS_RULES", true,
                           status));
            select(status, false, locked);
            continue;
        }
        const String suffix = rule == kForbidden
                                  ? u" " + Private::LoadStringW(Private::IDS_FORCIBLY, "IDS_FORCIBLY")
                                  : String();
        // Documents locked by others are reported even when the change is allowed or forced, since
        // the UPDATE below does not touch them.
        select(status, false, locked);

        // The change pass.
        ProcessSingleDocumentFunctor single(
            this,
            GetDocumentStatusName(static_cast<KelmarDoc::DocumentStatusEnum>(status)) + u"->" + targetName +
                suffix,
            m_bLogChangedDocuments);
        UpdateDocumentInPoolAndProcessSingleDocumentFunctor both(this, single);
        // Must run before the UPDATE: it finds the rows by their old status, which they lose once
        // they are changed.
        SelectDocumentsRange(keyRange, filter, static_cast<KelmarDoc::DocumentStatusEnum>(status), true,
                             both);
        m_nProblematic += single.GetOpenedCount();

        RangeStatement update(u"UPDATE  {" + table + u"} SET STATUS=?, CHDATE=?");
        update.Bind(u"Status", Askwell::QueryValue(static_cast<int>(m_Status)));
        update.Bind(u"CHDATE", Askwell::QueryValue(now));
        if (changer)
            update.Append(u", CHANGERID=?", u"CHANGERID", Askwell::QueryValue(user));
        update.Append(u" WHERE ");
        AppendRangeConditions_(update, keyRange, filter);
        update.Append(u" AND STATUS=?", u"OldStatus", Askwell::QueryValue(status));
        // The same lock condition as the selection with freeOrOwn set, so that the rows changed
        // match the keys just handed to the functors, apart from the open documents.
        update.Append(u" AND (LOCKSTATE=0 OR (LOCKSTATE<>0 AND LOCKSESSIONID=?))", u"LOCKSESSIONID",
                      Askwell::QueryValue(user));
        // The check keeps an empty set from producing "NOT()", which is no valid SQL. Two open
        // documents give " AND NOT(DOCKEY=? OR DOCKEY=?)" with the parameters DocKey0 and DocKey1.
        if (!m_OpenDocuments.IsEmpty())
            update.AppendKeyGroup(u" AND NOT", m_OpenDocuments, u"DocKey", 0);
        update.Execute(connection);
    }
}

int DocumentStatusProcessor::SelectDocumentsRange(const KelmarDoc::KeyRange& keyRange,
                                                  const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                                                  KelmarDoc::DocumentStatusEnum status, bool freeOrOwn,
                                                  ProcessDocumentFunctor& functor)
{
    RangeStatement statement = SelectionStart_(keyRange, filter);
    statement.Append(u" AND STATUS=?", u"Status", Askwell::QueryValue(static_cast<int>(status)));
    // Either text holds exactly one marker, so the same parameter serves both.
    statement.Append(freeOrOwn ? u" AND (LOCKSTATE=0 OR (LOCKSTATE<>0 AND LOCKSESSIONID=?))"
                               : u" AND (LOCKSTATE<>0 AND LOCKSESSIONID<>?)",
                     u"LOCKSESSIONID", Askwell::QueryValue(GetClientUserID_()));
    return statement.ForEachKey(GetConnection_(), [&](const DocKey& key) {
        functor(key);
        ++m_nProcessed;
    });
}

void DocumentStatusProcessor::UpdatePooledDocuments_()
{
    if (m_PoolUpdates.GetCount() == 0)
        return;
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service =
        m_pEnv->GetService<KelmarDoc::ISession>()->GetDocumentService();
    // The pooled documents are collected under the pool's lock and changed after it:
    // a document's lock and its broadcasters' come before the pool's.
    vosk::ArrayT<KelmarDoc::PersistentDocumentPtr> pooled;
    {
        const KelmarDoc::DocumentService::LockDocumentPool lock(service.Get(), kFile, __LINE__);
        // A marked key that is not in the pool is passed over: there is no copy in memory to bring
        // up to date.
        for (auto it = m_PoolUpdates.GetFirstIterator(); !it.AtEnd(); it.Next()) {
            KelmarDoc::PersistentDocumentPtr found;
            if (service->FindDocumentInPool(it.c_At(), found))
                pooled.Add(found);
        }
    }
    for (int i = 0; i < pooled.Count(); ++i) {
        const KelmarDoc::Document::WriteLock documentLock(pooled[i].Get(), kFile, __LINE__);
        // The store already holds this status, so it is set while the document's dirty state is
        // locked.
        const KelmarDoc::Document::LockDirtyState clean{KelmarDoc::DocumentPtr(pooled[i])};
        pooled[i]->SetDocumentStatus(m_Status);
    }
    m_PoolUpdates.RemoveAll();
}

// Writes one entry for the whole operation, made of range, target status, force flag and filter,
// not one per document. It is written even if no document matched.
void DocumentStatusProcessor::WriteDataLog_(const KelmarDoc::KeyRange& keyRange,
                                            const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    const Holdwell::CoPtr<KelmarDoc::IDataLogService> service =
        m_pEnv->FindService<KelmarDoc::IDataLogService>();
    // A missing service gives a null file, so one check covers both cases, and the status change
    // stands without an entry.
    const Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> file =
        service.IsNull() ? Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile>() : service->GetDataLogWriteFile();
    if (file.IsNull())
        return;
    // The write file's lock from asking for the writer until the entry is written.
    const Loomtrace::DbgThreadMutexLock lock(file.Get(), kFile, __LINE__);
    const Holdwell::CoPtr<KelmarDoc::IDataLogWriter> writer = file->GetWriter();
    if (!writer.IsNull())
        writer->ChangeDocumentStatus(keyRange, m_Status, m_bForcibly, filter);
}

// Sets the out pointer to null when the interface is not supported, as COM requires.
HRESULT DocumentStatusProcessor::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDoc::IKeyRangeProcessor>(iid, this, object) ||
        Holdwell::AnswerInterface<DocumentStatusProcessor>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace KelmarDB
