// The batch processors of the SQL store: each changes one column of every stored
// document of a key range, without loading a document, in one transaction per range.
//
//  * The lock-state processor sets LOCKSTATE to lsFree or lsNoReadWrite, with
//    LOCKSESSIONID (the current user, or " " when freeing), LOCKDATE, CHDATE and,
//    where the table has it, CHANGERID.
//  * The status processor sets STATUS by the transition rules below, leaves the
//    documents that another user holds locked alone, keeps the documents of the
//    session's pool in step without making them dirty, and writes a
//    "ChangeDocumentStatus" entry to the session's data log after each range.
//
// Both skip the documents that the before-range hook names as open, and report each
// document that they skip or refuse to the log hook as one line: the key in single
// quotes (inner quotes doubled), two tab characters and the message. Lock states and
// statuses are named by their display labels from the enumeration types "LockState"
// and "DocumentStatus" of the session's definition set, in the set's language.
//
// On the document server a client that the stored document rights bind (one that is
// no administrator, kelmardb_clientrowrights.h) changes only the documents of the
// range it may write: each other one is reported with the refusal of the document
// requests ("[ERROR]: User 'kim' has no permissions to write into DOC-document with
// key '...'."), counted as processed and problematic, and left as it is. Such a client
// frees no lock that another user holds either (reported as a document another user
// edits). The narrowing joins the extra filter in every statement, the status
// processor's data-log entry included, so that the entry tells what was changed.
//
// A range runs in a scoped transaction on the environment's connection: a statement
// that fails rolls it back and leaves the connection at the level it had before. An
// extra filter's own parameters are bound in every statement, at its place.
#pragma once

#include <kelmardoc_documentservice.h>
#include <kelmardoc_enums.h>

#include <Chronel_DateTime.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>
#include <vosk_HashTables.h>
#include <vosk_Iterators.h>
#include <vosk_Lists.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace Askwell {
struct IFilter;
}
namespace KelmarDef {
struct IDocumentDef;
}
namespace Tablora {
struct IConnection;
}

namespace KelmarDB {

class RangeStatement;

// What the two processors share: the environment, the hooks, the counts, the open
// documents of the current range and the look-ups every statement needs.
class KeyRangeProcessorBase : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyRangeProcessor
{
public:
    using String = Textura::StringT<char16_t>;
    using DocKey = KelmarDef::DocKey;
    using OpenDocuments = vosk::HashTableT<DocKey>;
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    int GetProcessedCount() const override { return m_nProcessed; }
    int GetProblematicCount() const override { return m_nProblematic; }
    LogHandler GetWriteToLog() const override { return m_WriteToLog; }
    void SetWriteToLog(const LogHandler& handler) override { m_WriteToLog = handler; }
    BeforeRangeHandler GetBeforeKeyRangeProcessing() const override { return m_BeforeRange; }
    void SetBeforeKeyRangeProcessing(const BeforeRangeHandler& handler) override { m_BeforeRange = handler; }

    // The log hook with the line, when it is set.
    void DoWriteToLog(const String& line) const;
    // One document's line: 'key' (inner quotes doubled), two tabs, the message.
    static String DocumentLine(const DocKey& key, const String& message);
    const OpenDocuments& GetOpenDocuments() const { return m_OpenDocuments; }
    // The string-table text `text` formatted with the prefix "[ERROR]" (`error`) or
    // "[WARNING]" and the two names.
    static String Message_(unsigned text, const char* textName, bool error, const String& from,
                           const String& to);

protected:
    // `file` names the processor's source in its assertions; an empty environment
    // fails "!m_pEnv.IsEmpty()".
    KeyRangeProcessorBase(Holdwell::CoPtr<vosk::IServiceEnvironment> environment, bool logChanged,
                          const char* file);
    ~KeyRangeProcessorBase() override;

    // Raises the assertion `text` of the processor's source when `condition` fails.
    void Check_(bool condition, const char* text, int line) const;
    // Fails "!keyRange.IsEmpty()" for an empty range.
    void CheckRange_(const KelmarDoc::KeyRange& keyRange) const;
    // With the before-range hook set: the open documents emptied and refilled by it.
    void CollectOpenDocuments_(const KelmarDoc::KeyRange& range);
    Holdwell::CoPtr<Tablora::IConnection> GetConnection_() const;
    // The current user, from the environment's client agent.
    String GetClientUserID_() const;
    // The master table of the range's document type; fails "!pDocumentDef.IsEmpty()"
    // when the definition set has no such type.
    String GetTable_(const KelmarDoc::KeyRange& range) const;
    // The display label of `value` in the enumeration type `type`, in the definition
    // set's language; fails "!pDef.IsEmpty()" without a definition set and
    // `missingType` without the type.
    String GetEnumLabel_(const char16_t* type, const char* missingType, int value) const;
    // "SELECT DOCKEY FROM {table} WHERE " with the range and the extra filter.
    RangeStatement SelectionStart_(const KelmarDoc::KeyRange& range,
                                   const Holdwell::CoPtrC<Askwell::IFilter>& filter) const;
    // The range and the extra filter joined by " AND ", each with its parameters.
    void AppendRangeConditions_(RangeStatement& statement, const KelmarDoc::KeyRange& range,
                                const Holdwell::CoPtrC<Askwell::IFilter>& filter) const;
    // For a client the document rights bind: reports the documents of the range (under
    // the extra filter) that it may not write, counts them, and returns the extra
    // filter narrowed to the documents it may write, under which the steps of the
    // range run. For anybody else the extra filter as it is. Sets IsBound_.
    Holdwell::CoPtrC<Askwell::IFilter> WritableOnly_(const KelmarDoc::KeyRange& range,
                                                     const Holdwell::CoPtrC<Askwell::IFilter>& filter);
    // Whether the document rights bind the current range's client (WritableOnly_).
    bool IsBound_() const { return m_bBound; }

    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pEnv;
    LogHandler m_WriteToLog;
    BeforeRangeHandler m_BeforeRange;
    int m_nProcessed = 0;
    int m_nProblematic = 0;
    OpenDocuments m_OpenDocuments;
    bool m_bLogChangedDocuments;
    bool m_bBound = false;
    const char* m_pFile;
};

// The status processor. Transition rules, current status (row) to target (column):
//
//   |             | dsNew     | dsUpdated | dsReviewed | dsPublished |
//   |-------------|-----------|-----------|------------|-------------|
//   | dsNew       | same      | forbidden | allowed    | forbidden   |
//   | dsUpdated   | forbidden | same      | allowed    | forbidden   |
//   | dsReviewed  | forbidden | allowed   | same       | allowed     |
//   | dsPublished | forbidden | allowed   | forbidden  | same        |
//
// A forbidden change is made only by a forcing processor, and its report ends with
// " (forcibly)". Pooled documents that are not open take the new status in memory
// after the commit, under LockDirtyState, so that they do not turn dirty.
class DocumentStatusProcessor : public KeyRangeProcessorBase
{
public:
    // Hands each key a selection returned to the processor's steps.
    class ProcessDocumentFunctor
    {
    public:
        virtual void operator()(const DocKey& key) = 0;

    protected:
        ~ProcessDocumentFunctor() = default;
    };

    // -1 same, 1 allowed, 0 forbidden; indexed [current][target].
    static const int s_Rules[4][4];

    DocumentStatusProcessor(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                            KelmarDoc::DocumentStatusEnum status, bool forcibly, bool logChangedDocuments);
    ~DocumentStatusProcessor() override;

    void ProcessKeyRange(const KelmarDoc::KeyRange& range,
                         const Holdwell::CoPtrC<Askwell::IFilter>& filter) override;

    // Every document a selection returned, in the order returned, over all ranges.
    vosk::IteratorT_<DocKey> GetProcessedDocuments() const;
    String GetDocumentStatusName(KelmarDoc::DocumentStatusEnum status) const;
    KelmarDoc::DocumentStatusEnum GetTargetStatus() const { return m_Status; }

    // The steps of one range, inside its transaction.
    void UpdateDocumentStatus(const KelmarDoc::KeyRange& range,
                              const Holdwell::CoPtrC<Askwell::IFilter>& filter);
    // The documents of status `status` that are free or locked by the current user
    // (`freeOrOwn`), or locked by another user; each key goes to `functor`. Returns
    // the number of rows.
    int SelectDocumentsRange(const KelmarDoc::KeyRange& range,
                             const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                             KelmarDoc::DocumentStatusEnum status, bool freeOrOwn,
                             ProcessDocumentFunctor& functor);

    // The functors' access to the processor's lists.
    void AddProcessedDocument_(const DocKey& key) { m_ProcessedDocuments.AddTail(key); }
    void AddPoolUpdate_(const DocKey& key) { m_PoolUpdates.AddTail(key); }
    // The pooled document of the key, from the session's document service.
    bool FindPooledDocument_(const DocKey& key, KelmarDoc::PersistentDocumentPtr& out) const;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // The pooled documents collected by the change passes take the target status.
    void UpdatePooledDocuments_();
    void WriteDataLog_(const KelmarDoc::KeyRange& range, const Holdwell::CoPtrC<Askwell::IFilter>& filter);

    KelmarDoc::DocumentStatusEnum m_Status;
    bool m_bForcibly;
    vosk::ListT<DocKey> m_ProcessedDocuments;
    // Keys of the current range whose pooled documents follow the update.
    vosk::ListT<DocKey> m_PoolUpdates;
};

// The lock-state processor for `state` (lsFree or lsNoReadWrite; any other state
// fails "m_LockState == KelmarDoc::lsNoReadWrite" when a range is processed); with
// `logChangedDocuments` the documents it changes are reported as well.
Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateDocumentLockStateProcessor(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                                 KelmarDoc::EnumLockState state, bool logChangedDocuments);

} // namespace KelmarDB

PLATFORM_DEFINE_UUID(KelmarDB::DocumentStatusProcessor, 0x4C8E1F27, 0x9B3D, 0x4A61, 0x8E, 0x05, 0x7D, 0x2A,
                     0xC1, 0x6F, 0x93, 0xB8);
