// The server's memory of one logged-on client between its requests: who it is and the
// session id it sends with every request, when it logged on and was last served, the
// index cursors it keeps open on the server, the documents it declared itself a
// client of, the connection of its open transaction, the selection results it started
// and the selection file it is downloading.
//
// Tokens are shared by the request threads of their client, its task threads and the
// registry's idle check. The token's lock (the base's mutex, recursive) guards the
// times, the document clients, the four cursor tables and the two held objects; an
// operation said to run under the lock holds it for its whole run. The cursors
// themselves are not guarded: what a request does with one is the index engine's
// concern.
//
// Cursors are addressed across requests by their own ids (vosk::IObjectWithID: the
// text of a GUID the engine made for the cursor, a clone getting a new one), compared
// exactly. The token never makes, changes or reuses an id.
#pragma once

#include <KelmarNetBase_CursorEnums.h>

#include <kelmardoc_clienttoken.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_keyrange.h>

#include <Chronel_DateTime.h>
#include <Chronel_TimeSpan.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_IndexProxies.h>
#include <Streams_FileStreams.h>
#include <Tablora_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <vosk_HashMaps.h>
#include <vosk_HashTables.h>
#include <vosk_Inserters.h>
#include <vosk_ObjectWithIDTraits.h>
#include <vosk_ServiceEnvironment.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KelmarDef {
struct IDefinitionSet;
}

namespace KelmarNetSrv {

struct IServerSession;

class NetClientToken : public KelmarDoc::ClientToken
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
    using DocKeyInserter = vosk::InserterT<const DocKey&>;

    // The environment is the server session's, which outlives every token; it is
    // neither owned nor counted. Both times are now.
    NetClientToken(vosk::IServiceEnvironment* env, const UserID& userID, const String& sessionID);
    // Rolls back every open level of the transaction connection and gives it back to
    // the server session's pool; closes the selection file being downloaded and
    // deletes the files of the selection results still recorded. Failures there are
    // dropped.
    ~NetClientToken() override;

    String GetSessionID() const { return m_SessionID; }
    // Exactly, code unit by code unit: negative, 0 or positive.
    int CompareSessionID(const NetClientToken& other) const;
    int CompareSessionID(const String& sessionID) const;

    // ---- environment and session ----
    //
    // Each looks its service up in the environment at each call; a service the
    // environment does not offer raises the unsupported-service error, a token
    // without environment the assertion "m_pEnv != NULL".

    vosk::IServiceEnvironment* GetServices() const { return m_pEnv; }
    // The session of the environment's KelmarDoc::ISession: the server session.
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;
    Holdwell::CoPtr<IServerSession> GetSession_() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    // False when the environment answers an empty user service.
    virtual bool IsAdmin() const;

    // ---- times (under the lock) ----

    Chronel::DateTime GetLogonTime() const;
    Chronel::DateTime GetLastUsedTime() const;
    // Now minus the last-used time.
    Chronel::TimeSpan GetIdleTimeSpan() const;
    // Strictly longer than the limit.
    bool IdleTimeExceeds(const Chronel::TimeSpan& limit) const;
    void UpdateLastUsedTime();

    // ---- document clients (under the lock) ----

    // A key already recorded takes the new type.
    void RegisterDocumentClient(const DocKey& key, KelmarDoc::DocumentClientType type);
    // As above while fewer than `limit` keys are recorded or the key is one of them;
    // else nothing changes, the answer is false and `count` the keys recorded.
    bool RegisterDocumentClient(const DocKey& key, KelmarDoc::DocumentClientType type, int limit, int& count);
    void UnRegisterDocumentClient(const DocKey& key);
    // The key is recorded, and `type` is dctAny or the recorded type (a key recorded
    // as dctAny answers only dctAny).
    bool IsDocumentClient(const DocKey& key, KelmarDoc::DocumentClientType type) const;
    // Inserts every recorded key of that type (as IsDocumentClient decides) whose
    // block key of the same parts the range contains, in the map's order.
    void GetClientDocuments(const KelmarDoc::KeyRange& range, KelmarDoc::DocumentClientType type,
                            DocKeyInserter& out) const;

    // ---- index cursors ----
    //
    // The open operations open the index of the environment's index service, build a
    // cursor at the start (ocmBegin) or the end (any other mode) and add it to its
    // kind's table. A section or term that is not there answers false, adds nothing
    // and leaves `cursor` as it was. Get raises "Index ... cursor with ID='<id>' is
    // not found on middle-tier server" for an id its table lacks; Close answers
    // whether it removed one. Register adds a cursor made elsewhere (a clone) and
    // fails its kind's assertion for an id already in the table.

    // Raises "Index with ID='<id>' is not found on middle-tier server" for an id the
    // index service does not know.
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenIndex(const String& indexID);

    // A client holds at most the server's MaxIndexCursorsPerClient cursors of the four
    // kinds together (a token outside a server session, the default bound). Every
    // open and register checks the bound first, under the lock, and refuses one more
    // with code 3 and "Client holds <n> index cursors; close cursors before opening
    // more." before it opens anything; a caller about to make a cursor itself (a
    // clone) checks first with CheckIndexCursorBound.
    int GetIndexCursorCount() const;
    void CheckIndexCursorBound() const;

    void OpenIndexSectionCursor(const String& indexID, KelmarNet::OpenCursorModeEnum mode,
                                Holdwell::CoPtr<KelmarIdx::ISectionCursor>& cursor);
    // Top-level locations only: a parent descriptor fails
    // "location.GetParentDescriptorID() == 0".
    bool OpenIndexDescriptorCursor(const String& indexID, const KelmarIdx::DescriptorLocation& location,
                                   KelmarNet::OpenCursorModeEnum mode,
                                   Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>& cursor);
    // The descriptors below the term's descriptor of the location's section.
    bool OpenNestedIndexDescriptorCursor(const String& indexID, const KelmarIdx::DescriptorLocation& location,
                                         const KelmarIdx::TermUnit& term, KelmarNet::OpenCursorModeEnum mode,
                                         Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>& cursor);
    bool OpenIndexTermHitCursor(const String& indexID, const KelmarIdx::DescriptorLocation& location,
                                const KelmarIdx::TermUnit& term, KelmarNet::OpenCursorModeEnum mode,
                                Holdwell::CoPtr<KelmarIdx::ITermHitCursor>& cursor);
    // Holds the indexer back (the environment's indexer-thread service) for the
    // whole call and runs the query without the token's lock; the cursor is kept
    // when the query answers true. Answers what the query answered.
    bool OpenIndexQueryCursor(const String& indexID, const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>& query,
                              Holdwell::CoPtr<KelmarIdx::IQueryCursor>& cursor);

    // Each cursor is kept with the index it reads: the one it was opened on, and for a
    // clone the one of the cursor it was cloned from (empty for a cursor of no index).
    // A request takes that index's lock (IndexReadLock) around its work on the cursor.
    void RegisterIndexSectionCursor(const Holdwell::CoPtr<KelmarIdx::ISectionCursor>& cursor,
                                    const Holdwell::CoPtr<KelmarIdx::IIndex>& index);
    void RegisterIndexDescriptorCursor(const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>& cursor,
                                       const Holdwell::CoPtr<KelmarIdx::IIndex>& index);
    void RegisterIndexTermHitCursor(const Holdwell::CoPtr<KelmarIdx::ITermHitCursor>& cursor,
                                    const Holdwell::CoPtr<KelmarIdx::IIndex>& index);

    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetIndexSectionCursor(const LightString& id) const;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetIndexDescriptorCursor(const LightString& id) const;
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> GetIndexTermHitCursor(const LightString& id) const;
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> GetIndexQueryCursor(const LightString& id) const;
    // The same, with the index the cursor reads, both from one look-up.
    Holdwell::CoPtr<KelmarIdx::ISectionCursor>
    GetIndexSectionCursor(const LightString& id, Holdwell::CoPtr<KelmarIdx::IIndex>& index) const;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>
    GetIndexDescriptorCursor(const LightString& id, Holdwell::CoPtr<KelmarIdx::IIndex>& index) const;
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor>
    GetIndexTermHitCursor(const LightString& id, Holdwell::CoPtr<KelmarIdx::IIndex>& index) const;
    Holdwell::CoPtr<KelmarIdx::IQueryCursor>
    GetIndexQueryCursor(const LightString& id, Holdwell::CoPtr<KelmarIdx::IIndex>& index) const;

    bool CloseIndexSectionCursor(const LightString& id);
    bool CloseIndexDescriptorCursor(const LightString& id);
    bool CloseIndexTermHitCursor(const LightString& id);
    bool CloseIndexQueryCursor(const LightString& id);
    // Lets go of every cursor of the four tables (after the lock), so that none
    // outlives the indexes the server closes when it stops.
    void CloseAllIndexCursors();

    // ---- the client's transaction connection and selection file ----
    //
    // Set and cleared by the server session's environment around the client's
    // transactions, and by the selection-file requests.

    Holdwell::CoPtr<Tablora::IConnection> GetTransactionedConnection() const;
    // Setting a connection starts the clock of TransactionOpenLongerThan.
    void SetTransactionedConnection(const Holdwell::CoPtr<Tablora::IConnection>& connection);

    // ---- the server's end of the client's transaction ----
    //
    // A request of the client that works on the transaction connection uses it from
    // its reservation to its release. The server rolls a transaction back only while
    // no request uses its connection: a statement of a request in flight would
    // otherwise run on outside any transaction, half of its work kept.

    // The transaction connection (empty without one), counted as used until
    // LetGoTransactionedConnection.
    Holdwell::CoPtr<Tablora::IConnection> UseTransactionedConnection();
    // Ends one use. With `clientEnded` (the client's own commit or rollback) a
    // connection left outside any transaction goes back to the pool. The last use of
    // a connection whose transaction the server ended rolls it back then.
    void LetGoTransactionedConnection(bool clientEnded);
    // The server ends the client's open transaction (nothing without one): rolled back
    // and its connection given back to the pool at once when no request uses it; rolled
    // back at once and given back at the last use when only the calling thread uses it
    // (the client's own logoff); else both at the last use. `reason` is what the
    // client's next commit or rollback is told. True when this call ended the
    // transaction or set its end pending.
    bool EndTransaction_(const String& reason);
    // The client holds a transaction connection for longer than `limit`.
    bool TransactionOpenLongerThan(std::chrono::steady_clock::duration limit) const;
    // The reason of a transaction the server ended and the client has not tried to
    // end since; taken (true) once.
    bool TakeEndedTransaction_(String& reason);
    Holdwell::CoPtr<Streams::FileReadStream> GetFileReadStream();
    void SetFileReadStream(Holdwell::CoPtr<Streams::FileReadStream> stream);
    // The held stream with the task id of the result it reads (empty with it).
    Holdwell::CoPtr<Streams::FileReadStream> GetFileReadStream(Vexbind::COMID& taskID);
    void SetFileReadStream(Holdwell::CoPtr<Streams::FileReadStream> stream, const Vexbind::COMID& taskID);
    // Held by a selection-file download for its whole run: the downloads of one
    // client take their turns on the one stream slot.
    std::mutex& GetDownloadMutex_() { return m_DownloadMutex; }

    // ---- the client's selection results (under the lock) ----
    //
    // The id of every selection task the client started, with its result file, until
    // the download of the file has ended. A result belongs to its client alone: the
    // requests on a result look here first.

    // An id recorded already takes the new file name.
    void RegisterSelectionResult(const Vexbind::COMID& taskID, const String& fileName);
    bool HasSelectionResult(const Vexbind::COMID& taskID) const;
    void UnregisterSelectionResult(const Vexbind::COMID& taskID);

private:
    template <class I>
    using CursorTable =
        vosk::HashTableT<Holdwell::CoPtr<I>, vosk::HashTableTraits_ByObjectWithID<Holdwell::CoPtr<I>>>;
    using DocumentClients =
        vosk::HashMapT<DocKey, KelmarDoc::DocumentClientType, vosk::HashTableTraits_Default<DocKey>>;
    // The index of each cursor of the four tables, by the cursor's id.
    using CursorIndexes = std::unordered_map<std::u16string, Holdwell::CoPtr<KelmarIdx::IIndex>>;

    vosk::IServiceEnvironment* Env(int line) const;
    static void RollBack_(const Holdwell::CoPtr<Tablora::IConnection>& connection);
    void RollBackAndReturn_(const Holdwell::CoPtr<Tablora::IConnection>& connection) const;
    void ReturnConnection_(const Holdwell::CoPtr<Tablora::IConnection>& connection) const;
    // Under the lock.
    void CheckIndexCursorBound_() const;

    vosk::IServiceEnvironment* m_pEnv;
    const String m_SessionID;
    CursorTable<KelmarIdx::ISectionCursor> m_IndexSectionCursors;
    CursorTable<KelmarIdx::IDescriptorCursor> m_IndexDescriptorCursors;
    CursorTable<KelmarIdx::ITermHitCursor> m_IndexTermHitCursors;
    CursorTable<KelmarIdx::IQueryCursor> m_IndexQueryCursors;
    CursorIndexes m_CursorIndexes;
    Chronel::DateTime m_LogonTime;
    Chronel::DateTime m_LastUsedTime;
    Holdwell::CoPtr<Tablora::IConnection> m_pTransactionedConnection;
    std::chrono::steady_clock::time_point m_TransactionSince;
    // The uses of the transaction connection by thread id.
    std::vector<std::pair<std::uint32_t, int>> m_TransactionUses;
    bool m_bTransactionEndPending = false;
    bool m_bReturnAtLastUse = false; // rolled back already, still used by its thread
    String m_TransactionEndReason;   // of the pending end, then of the ended transaction
    bool m_bTransactionEnded = false;
    DocumentClients m_DocumentClients;
    Holdwell::CoPtr<Streams::FileReadStream> m_pFileReadStream;
    Vexbind::COMID m_FileReadStreamTaskID;
    std::vector<std::pair<Vexbind::COMID, String>> m_SelectionResults;
    std::mutex m_DownloadMutex;
};

using NetClientTokenPtr = Holdwell::AutoPtr<NetClientToken>;
using NetClientTokenPtrC = Holdwell::AutoPtrC<NetClientToken>;

} // namespace KelmarNetSrv
