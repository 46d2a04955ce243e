/*
 * Hands out, takes back and records block keys and the ranges they come from. A key request goes
 * to a generator kept per block type, and the new key is then checked against the stored
 * documents. Reserving, activating and scanning ranges is passed to m_KeyRangeProcessor, while the
 * queries on KEY_RANGES and KEY_RANGES_USED are built here. Apart from the destructor, the methods
 * that touch the generators, the locked keys or the scan cache hold m_Mutex and call each other
 * while holding it, so it must admit the same thread again. Logon sets the suffix rule; logoff
 * flushes the generators, then empties the scan cache.
 */
#include "history/kelmardb_dbkeyservice.h"

#include "history/kelmardb_keyrangeprocessor_statements.h"
#include "session/kelmardb_resources.h"

#include <kelmardb_keygenerators.h>

#include <kelmardoc_block.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Tablora_FieldValues.h>
#include <Tablora_Transaction.h>

// A precondition, reported with the text the callers know.
#define KS_ASSERT(cond, text)                                                                                \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::Faulter::ThrowAssertException(text, kFile, __LINE__);                                          \
    } while (0)

namespace KelmarDB {

namespace {

using namespace KeyRangeStatements;
using String = Textura::StringT<char16_t>;
using Value = Tablora::IParameters::Value;

// KS_ASSERT expands to this name, so it must be visible wherever the macro is used.
constexpr const char* kFile = "source\\kelmardb_dbkeyservice";

// USERID of the ranges that belong to no user.
constexpr char16_t kCommonUserID[] = u"Common";
// What a text column holds for "none".
constexpr char16_t kBlank[] = u" ";

String StoredUser(const KelmarUser::UserID& userID)
{
    // Writers and readers of KEY_RANGES both go through this mapping, so an empty user ID finds
    // the rows that were stored for it. ReadRange does not map the text back to an empty ID;
    // passing "Common" in again still gives the same rows.
    return userID.Get().IsEmpty() ? String(kCommonUserID) : userID.Get();
}

String StoredOrBlank(const String& text)
{
    // SetUserKeyRanges writes this blank and the searches bind it, so a plain SUFFIX=? also
    // matches the rows without a suffix. A condition with an empty or NULL value would not be sure
    // to do so.
    return text.IsEmpty() ? String(kBlank) : text;
}

String Column(const RowsPtr& rows, const char16_t* name)
{
    return Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), Tablora::FieldSpec(name));
}

// One KEY_RANGES row; a CURRENTKEY of blanks (or NULL) is no current key.
KelmarDoc::UserKeyRange ReadRange(const RowsPtr& rows)
{
    return KelmarDoc::UserKeyRange(
        KelmarUser::UserID(Column(rows, u"USERID")), KelmarDef::BlockKey(Column(rows, u"MINKEY")),
        KelmarDef::BlockKey(Column(rows, u"MAXKEY")), KelmarDef::BlockKey(Column(rows, u"CURRENTKEY")),
        Tablora::GetLongValue(Tablora::FieldsC(rows->GetFields()), Tablora::FieldSpec(u"ACTIVE")) != 0);
}

Holdwell::CoPtr<KelmarDoc::ISession> SessionOf(vosk::IServiceEnvironment* environment)
{
    // The result can be null, and the callers test it before use.
    return environment->FindService<KelmarDoc::ISession>();
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

DBKeyService::DBKeyService(vosk::IServiceEnvironment* environment)
    : m_pEnvironment(environment), m_KeyRangeProcessor(environment), m_Mutex(true)
{}

DBKeyService::~DBKeyService()
{
    // The generators are dropped here without a Flush. That step belongs to BeforeLogoff and
    // ReleaseKeyGenerators, which have to run earlier, while the session is still there.
    m_SegmentKeyGenerators.RemoveAll();
    m_ScannedCache.RemoveAll();
    m_LockedKeys.RemoveAll();
}

Holdwell::CoPtr<DBKeyService> DBKeyService::Create(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<DBKeyService>(new Holdwell::UnknownImplT<DBKeyService>(environment), false);
}

Holdwell::CoPtr<KelmarDoc::ILocalKeyService> CreateKeyService(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<KelmarDoc::ILocalKeyService>(DBKeyService::Create(environment));
}

HRESULT DBKeyService::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDoc::IKeyGenerator>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDoc::ILocalKeyService>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- generators and the client -------------------------------------------------------------

DBKeyService::GeneratorPtr DBKeyService::SegmentKeyGenerator_(const String& blockType)
{
    // Callers such as GenerateKey and MarkKeyUsed already hold this mutex when they get here.
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    GeneratorPtr generator;
    // One generator serves all requests for a block type, so whatever it remembers about its
    // ranges lasts until ReleaseKeyGenerators clears the map.
    if (m_SegmentKeyGenerators.Lookup(blockType, generator))
        return generator;
    // Keys are reserved one at a time.
    generator = KelmarDef::IsCommonKeyRange(blockType)
                    ? CreateDBCommonKeyGenerator(m_pEnvironment, blockType, false)
                    : CreateDBMultiUserKeyGenerator(m_pEnvironment, blockType, false);
    // The entry is made only after the creation has succeeded; if that throws, the map stays as it
    // was and the next request tries again.
    m_SegmentKeyGenerators.Set(blockType, generator);
    return generator;
}

// Flushes the cached generators but leaves them in the map, so they go on serving requests
// afterwards. It is called before logoff, or after a test that the session is logged on.
void DBKeyService::FlushGenerators_()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    for (vosk::HashMapIteratorT<String, GeneratorPtr, vosk::HashTableTraits_Default<char16_t>> it(
             &m_SegmentKeyGenerators);
         !it.AtEnd(); it.Next())
        it.cref_At().second->Flush();
}

KelmarUser::UserID DBKeyService::ClientUserID_() const
{
    return m_pEnvironment->GetService<KelmarUser::IClientAgent>()->GetClientUserID();
}

DBKeyService::String DBKeyService::ClientSessionID_() const
{
    return m_pEnvironment->GetService<KelmarUser::IClientAgent>()->GetClientSessionID();
}

// ---- KelmarDoc::IKeyGenerator ----------------------------------------------------------------

DBKeyService::BlockKey DBKeyService::GenerateKey(const String& blockType)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    const GeneratorPtr generator = SegmentKeyGenerator_(blockType);
    // A deputy draws from the ranges of the user whom it represents.
    const UserID userID = KelmarUser::GetRepresentedUser(
        KelmarUser::UserServicePtrC(m_pEnvironment->GetService<KelmarUser::IUserService>()), ClientUserID_());
    // The key is drawn first and checked afterwards. When a document already has it, the check
    // throws, the caller gets no key, and the drawn key does not pass through ReturnKey.
    const BlockKey key = generator->GenerateKey(userID);
    CheckNoDocumentHasKey_(key);
    return key;
}

void DBKeyService::CheckNoDocumentHasKey_(const BlockKey& key) const
{
    // Without a session or a definition set there are no document types to look through, so the
    // key passes unchecked.
    const Holdwell::CoPtr<KelmarDoc::ISession> session = SessionOf(m_pEnvironment);
    if (session.IsNull())
        return;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = session->GetDefinitionSet();
    if (definitions.IsNull())
        return;
    const Holdwell::CoPtr<KelmarDoc::IKeyService> keyService =
        m_pEnvironment->FindService<KelmarDoc::IKeyService>();
    // With no key service registered, suffixes count in the comparison.
    const bool ignoreSuffix = !keyService.IsNull() && keyService->GetIgnoreKeySuffixes();
    const String blockType = key.GetType();
    Holdwell::AutoPtr<KelmarDoc::DocumentService> documents;
    for (auto it = definitions->GetDocumentDefsIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef(it.c_At());
        const auto root = documentDef->GetRootBlockDef();
        // Only a document type whose root block has the type of the key can own a document with
        // that key. Several document types may share one root segment, so the loop goes on after a
        // match that finds no document.
        if (root.IsNull() || root->GetSegmentID() != blockType)
            continue;
        // The document service is fetched at the first matching type and then reused. A key whose
        // type is the root of no document never asks for it.
        if (documents.IsNull())
            documents = session->GetDocumentService();
        const KelmarDef::DocKey docKey = KelmarDef::RootBlockKeyToDocKey(key, documentDef);
        if (documents->DocumentExists(documentDef, docKey, ignoreSuffix))
            Faulter::ThrowException(Private::LoadStringW(Private::IDS_COULD_NOT_CREATE_DOC_EXISTS,
                                                         "IDS_COULD_NOT_CREATE_DOC_EXISTS")
                                        .c_str(),
                                    docKey.GetText().SQuote());
    }
}

void DBKeyService::LockReturnKey(const BlockKey& key)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // ReturnKey skips the key from now until UnlockReturnKey removes it. ReturnKeyRange does not
    // look at this set, so a range that contains the key is still returned whole.
    m_LockedKeys.Add(key);
}

void DBKeyService::UnlockReturnKey(const BlockKey& key)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    m_LockedKeys.Remove(key);
}

void DBKeyService::MarkKeyUsed(const BlockKey& key)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // The type of the key selects the generator, so an empty key has to be stopped before GetType
    // is used.
    KS_ASSERT(!key.IsEmpty(), "!key.IsEmpty()");
    // The generator works with ranges, so a single key is passed as a range whose two ends are
    // equal.
    SegmentKeyGenerator_(key.GetType())->ExcludeUsedKeyRange(ClientUserID_(), KeyRange(key, key));
}

void DBKeyService::ReturnKey(const BlockKey& key)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // Empty and locked keys are skipped silently. ReturnBlockKeys relies on this and passes its
    // keys on without looking at them.
    if (key.IsEmpty() || m_LockedKeys.Contains(key))
        return;
    // The range with two equal ends returns exactly this key; the lock taken above is entered
    // again inside the call.
    ReturnKeyRange(key.GetType(), ClientSessionID_(), ClientUserID_(), KeyRange(key, key));
}

void DBKeyService::ReturnBlockKeys(const Holdwell::AutoPtrC<KelmarDoc::Block>& block, bool includeDescendants)
{
    KS_ASSERT(!block.IsNull(), "!pBlock.IsEmpty()");
    // The lock is held over the whole loop, so no other thread can draw a key between the return
    // of the block's own key and those of its descendants.
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    ReturnKey(block->GetKey());
    if (!includeDescendants)
        return;
    KelmarDoc::BlockKeyArray keys;
    // The block's own key has been returned above; this adds the keys of the blocks below it. Each
    // goes through ReturnKey, so one locked descendant key stays reserved while the others are
    // returned.
    block->CollectDescendantBlockKeys(keys);
    for (int i = 0; i < keys.Count(); ++i)
        ReturnKey(keys[i]);
}

// ---- ranges handed to the processor --------------------------------------------------------

KelmarDoc::KeyRangePtr DBKeyService::AllocateKeyRange(const UserKeyRange& range, bool activate,
                                                      Faulter::ExceptionInfoPtr& error)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    return m_KeyRangeProcessor.AllocateKeyRange(range, activate, error);
}

bool DBKeyService::CanAllocateKeyRange(const SegmentPtrC& segment, const String& suffix)
{
    KS_ASSERT(!segment.IsNull(), "!pSegment.IsEmpty()");
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    return m_KeyRangeProcessor.CanAllocateKeyRange(segment, suffix);
}

void DBKeyService::ScanUsedKeys(const SegmentPtrC& segment, const KelmarDoc::ScanProgressEvent& progress)
{
    KS_ASSERT(!segment.IsNull(), "!pSegment.IsEmpty()");
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // The remembered answer is dropped before the scan starts, so even a scan that ends with an
    // exception makes IsScannedForUsedKeys ask the processor again.
    m_ScannedCache.Remove(segment->GetID());
    m_KeyRangeProcessor.ScanUsedKeys(segment, progress);
}

bool DBKeyService::IsScannedForUsedKeys(const SegmentPtrC& segment)
{
    KS_ASSERT(!segment.IsNull(), "!pSegment.IsEmpty()");
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    const String id = segment->GetID();
    bool scanned = false;
    // A remembered false counts as much as a true: the processor is not asked again for this
    // segment until ScanUsedKeys removes the entry or AfterLogoff empties the cache.
    if (m_ScannedCache.Lookup(id, scanned))
        return scanned;
    scanned = m_KeyRangeProcessor.UsedKeysCollectedFromDatabase(segment);
    m_ScannedCache.Set(id, scanned);
    return scanned;
}

void DBKeyService::DeleteKeyRange(const UserKeyRange& range)
{
    KS_ASSERT(!range.IsEmpty(), "!keyRange.IsEmpty()");
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    m_KeyRangeProcessor.DeleteReservedKeyRange(range);
}

void DBKeyService::DeleteUserKeyRanges(const UserID& userID)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    m_KeyRangeProcessor.DeleteAllReservedKeyRanges(userID);
}

bool DBKeyService::ProposeNewKeyRange(const UserID& userID, const SegmentPtrC& segment, int count,
                                      const String& suffix, KelmarDoc::UserKeyRangePtr& range)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    return m_KeyRangeProcessor.GetNextKeyRange(userID, segment, count, suffix, range);
}

void DBKeyService::ActivateKeyRange(const UserKeyRange& range)
{
    KS_ASSERT(!range.IsEmpty(), "!keyRange.IsEmpty()");
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    m_KeyRangeProcessor.MakeKeyRangeActive(range);
}

void DBKeyService::SetCurrentKeyForKeyRange(const UserKeyRange& range, const KelmarDef::DocKey& key)
{
    m_KeyRangeProcessor.SetCurrentKeyForKeyRange(range, key);
}

bool DBKeyService::GetIgnoreKeySuffixes() const
{
    return m_KeyRangeProcessor.GetIgnoreKeySuffixes();
}

// ---- ranges for clients --------------------------------------------------------------------

KelmarDoc::KeyRangePtr DBKeyService::GetKeyRange(const String& blockType, const UserID& userID,
                                                 const String& sessionID, int count)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    const GeneratorPtr generator = SegmentKeyGenerator_(blockType);
    // The user passed in is mapped to the one represented, as in GenerateKey, so single keys and
    // whole ranges of a deputy come from the same place. The client's own ID plays no part here.
    const UserID represented = KelmarUser::GetRepresentedUser(
        KelmarUser::UserServicePtrC(m_pEnvironment->GetService<KelmarUser::IUserService>()), userID);
    return generator->GenerateKeyRange(represented, sessionID, count);
}

void DBKeyService::ReturnKeyRange(const String& blockType, const String&, const UserID& userID,
                                  const KeyRange& range)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    SegmentKeyGenerator_(blockType)->ReturnKeyRange(userID, range);
}

void DBKeyService::ReleaseKeyGenerators()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    const Holdwell::CoPtr<KelmarDoc::ISession> session = SessionOf(m_pEnvironment);
    // The session service can exist without a session behind it, so both are tested before
    // IsLoggedOn is asked.
    const KelmarDoc::SessionPtr owner = session.IsNull() ? KelmarDoc::SessionPtr() : session->GetSession();
    // Flushing is tied to a logged-on session. Without one the generators are dropped unflushed.
    if (!owner.IsNull() && owner->IsLoggedOn())
        FlushGenerators_();
    // The map is emptied in either case; the next request for a block type creates a new generator
    // in SegmentKeyGenerator_.
    m_SegmentKeyGenerators.RemoveAll();
}

// ---- rows of KEY_RANGES ----------------------------------------------------------------------

bool DBKeyService::FindUserKeyRanges(const UserID& userID, UserKeyRangePtrArray& ranges, bool onlyNotUsedUp)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // The null block type leaves out the BLOCKTYPE condition, so the ranges of all types are read.
    return ReadUserKeyRanges_(userID, nullptr, ranges, onlyNotUsedUp);
}

bool DBKeyService::FindUserKeyRanges(const UserID& userID, const String& blockType,
                                     UserKeyRangePtrArray& ranges, bool onlyNotUsedUp)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // An empty block type matches nothing and needs no query. It must not reach the reader as "all
    // types", which is what a null pointer means there.
    if (blockType.IsEmpty()) {
        ranges.Empty();
        return false;
    }
    return ReadUserKeyRanges_(userID, &blockType, ranges, onlyNotUsedUp);
}

bool DBKeyService::ReadUserKeyRanges_(const UserID& userID, const String* blockType,
                                      UserKeyRangePtrArray& ranges, bool onlyNotUsedUp) const
{
    // The array is replaced, not extended, so a result of false goes with an empty array.
    ranges.Empty();
    String text = u"SELECT * FROM {KEY_RANGES} WHERE USERID=?";
    if (blockType)
        text += u" AND BLOCKTYPE=?";
    // A range counts as used up once its current key has reached the end. With MAXKEY K9, a row
    // with CURRENTKEY K9 drops out, while K4, a blank or NULL stays in.
    if (onlyNotUsedUp)
        text += u" AND (CURRENTKEY IS NULL OR CURRENTKEY = ' ' OR CURRENTKEY < MAXKEY)";
    const CommandPtr command = Command(Connection(m_pEnvironment), text);
    // The text holds only question marks, so the values have to be bound in the order in which the
    // conditions were appended.
    Bind(command, u"USERID", StoredUser(userID));
    if (blockType)
        Bind(command, u"BLOCKTYPE", *blockType);
    const RowsPtr rows = Open(command);
    if (rows.IsNull() || rows->GetEOF())
        return false;
    for (; !rows->GetEOF(); rows->MoveNext())
        ranges.Add(KelmarDoc::UserKeyRangePtr(new UserKeyRange(ReadRange(rows))));
    KS_ASSERT(!ranges.IsEmpty(), "!ranges.IsEmpty()");
    return true;
}

void DBKeyService::SetUserKeyRanges(const UserID& userID, const UserKeyRangePtrArray& ranges)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    const String user = StoredUser(userID);
    const auto connection = Connection(m_pEnvironment);
    // The old rows go only together with all the new ones.
    Tablora::Transaction transaction(connection, true);
    // The rows of all the user's block types go, so `ranges` must be the complete set: a range
    // left out of it is gone after the commit. An empty array leaves the user without rows.
    const CommandPtr remove = Command(connection, u"DELETE FROM {KEY_RANGES} WHERE USERID=?");
    Bind(remove, u"USERID", user);
    remove->Execute();
    if (!ranges.IsEmpty()) {
        const CommandPtr insert =
            Command(connection, u"INSERT INTO {KEY_RANGES} (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, "
                                u"SUFFIX, ACTIVE) VALUES (?,?,?,?,?,?,?)");
        static const char16_t* const kTextColumns[] = {u"USERID", u"BLOCKTYPE",  u"MINKEY",
                                                       u"MAXKEY", u"CURRENTKEY", u"SUFFIX"};
        // The parameters are created once, in the column order of the INSERT with ACTIVE last, so
        // that they line up with its seven question marks. The blanks only hold the places until
        // the loop sets the values.
        for (const char16_t* column : kTextColumns)
            Bind(insert, column, String(kBlank));
        insert->GetParams_()->CreateParam_(u"ACTIVE", Value(0));
        Tablora::IParameters* params = insert->GetParams_();
        for (int i = 0; i < ranges.Count(); ++i) {
            const UserKeyRange& range = *ranges[i];
            // The same command runs for each range, so all seven values are set again each time
            // and nothing of the previous row is carried over.
            params->SetValue(u"USERID", user);
            // The row takes its block type from the lower end of the range and, further down, its
            // suffix from the upper end, so both ends are expected to agree in them.
            params->SetValue(u"BLOCKTYPE", range.GetMinKey().GetType());
            params->SetValue(u"MINKEY", range.GetMinKey().GetText());
            params->SetValue(u"MAXKEY", range.GetMaxKey().GetText());
            // The blank written for a missing current key is what the "not used up" condition in
            // ReadUserKeyRanges_ looks for.
            params->SetValue(u"CURRENTKEY", StoredOrBlank(range.GetCurrentKey().GetText()));
            params->SetValue(u"SUFFIX", StoredOrBlank(range.GetMaxKey().GetSuffix()));
            params->SetValue(u"ACTIVE", range.IsActive() ? 1 : 0);
            insert->Execute();
        }
    }
    transaction.Commit();
}

bool DBKeyService::FindKeyRangeByDocKey(const KelmarDef::DocKey& key, UserKeyRange& range, bool ignoreSuffix)
{
    // The null user leaves out the USERID condition, so the ranges of all users are searched, the
    // common ones included.
    return FindRangeByDocKey_(nullptr, key, range, ignoreSuffix);
}

bool DBKeyService::FindUserKeyRangeByDocKey(const UserID& userID, const KelmarDef::DocKey& key,
                                            UserKeyRange& range, bool ignoreSuffix)
{
    return FindRangeByDocKey_(&userID, key, range, ignoreSuffix);
}

// Without a user the first range by SUFFIX when the suffix is ignored; a user's
// ranges come unordered. The suffix is bound as stored: " " for none.
bool DBKeyService::FindRangeByDocKey_(const UserID* userID, const KelmarDef::DocKey& key, UserKeyRange& range,
                                      bool ignoreSuffix) const
{
    if (key.IsEmpty())
        return false;
    String text = u"SELECT * FROM {KEY_RANGES} WHERE ";
    if (userID)
        text += u"USERID=? AND ";
    // Both ends belong to the range: with MINKEY K1 and MAXKEY K9, the keys K1, K5 and K9 are
    // found. The database compares the key texts, not numbers.
    text += u"BLOCKTYPE=? AND MINKEY<=? AND MAXKEY>=?";
    if (!ignoreSuffix)
        text += u" AND SUFFIX=?";
    else if (!userID)
        text += u" ORDER BY SUFFIX";
    const CommandPtr command = Command(Connection(m_pEnvironment), text);
    // USERID comes first in the text when it is present, so it is bound first; the two key
    // conditions then take the same key text.
    if (userID)
        Bind(command, u"USERID", StoredUser(*userID));
    Bind(command, u"BLOCKTYPE", key.GetType());
    Bind(command, u"MINKEY", key.GetText());
    Bind(command, u"MAXKEY", key.GetText());
    if (!ignoreSuffix)
        Bind(command, u"SUFFIX", StoredOrBlank(key.GetSuffix()));
    const RowsPtr rows = Open(command);
    if (rows.IsNull() || rows->GetEOF())
        return false;
    // Only the first row is taken, even if several ranges contain the key. When nothing is found,
    // `range` keeps what the caller had in it.
    range = ReadRange(rows);
    return true;
}

// ---- used keys -------------------------------------------------------------------------------

bool DBKeyService::FindUsedKeyRange(const KeyRange& range, KeyRange& used)
{
    // The result is cleared before the tests, so false always comes with an empty `used`.
    used.Empty();
    if (range.IsEmpty())
        return false;
    KS_ASSERT(range.IsValidRange(), "range.IsValidRange()");
    const String minKey = range.GetMinKey().GetText(), maxKey = range.GetMaxKey().GetText();
    // Finds a stored range that overlaps the asked one. For K5 to K8, a stored K3 to K6 matches
    // because it contains the lower end. For K1 to K9 a stored K3 to K6 contains neither end, and
    // only the last condition, stored inside asked, finds it. Neither user nor block type is a
    // condition.
    const CommandPtr command = Command(
        Connection(m_pEnvironment),
        u"SELECT * FROM {KEY_RANGES_USED} WHERE SUFFIX=? AND ( ((MINKEY<=? AND MAXKEY>=?) OR (MINKEY<=? AND "
        u"MAXKEY>=?)) OR (MINKEY>=? AND MAXKEY<=?) ) ORDER BY MAXKEY");
    // The suffix of the lower end stands for the whole range.
    Bind(command, u"SUFFIX", StoredOrBlank(range.GetMinKey().GetSuffix()));
    // The six values follow the question marks: lower end twice, upper end twice, then lower and
    // upper for the containment test. Changing the SQL means changing this list with it.
    for (const auto& [name, value] : {std::pair<const char16_t*, const String*>{u"PAR_1", &minKey},
                                      {u"PAR_2", &minKey},
                                      {u"PAR_3", &maxKey},
                                      {u"PAR_4", &maxKey},
                                      {u"PAR_5", &minKey},
                                      {u"PAR_6", &maxKey}})
        Bind(command, name, *value);
    const RowsPtr rows = Open(command);
    if (rows.IsNull() || rows->GetEOF())
        return false;
    // This is the whole stored range, not its overlap with the asked one. Of several matches it is
    // the one with the smallest MAXKEY, so a caller can continue its search behind that end.
    used.SetRange(BlockKey(Column(rows, u"MINKEY")), BlockKey(Column(rows, u"MAXKEY")));
    return true;
}

bool DBKeyService::IsKeyRangeUsed(const KeyRange& range)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    KeyRange used;
    return FindUsedKeyRange(range, used);
}

// ---- KelmarDef::ILogonEvents -----------------------------------------------------------------

void DBKeyService::AfterLogon()
{
    // Without a session the setting is false, so suffixes count.
    const Holdwell::CoPtr<KelmarDoc::ISession> session = SessionOf(m_pEnvironment);
    const bool ignore = !session.IsNull() && session->GetConnDef().m_bIgnoreKeySuffixes;
    // The setting goes to two holders that must agree: CheckNoDocumentHasKey_ asks the key
    // service, GetIgnoreKeySuffixes the processor. The key service may be missing; the processor
    // is set in any case.
    if (const Holdwell::CoPtr<KelmarDoc::IKeyService> keyService =
            m_pEnvironment->FindService<KelmarDoc::IKeyService>())
        keyService->SetIgnoreKeySuffixes(ignore);
    m_KeyRangeProcessor.SetIgnoreKeySuffixes(ignore);
}

void DBKeyService::BeforeLogoff()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // This has to happen before the logoff, while the session is still available to the
    // generators.
    FlushGenerators_();
}

void DBKeyService::AfterLogoff()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // The answers describe the database of the session that has ended, so they must not serve the
    // next logon.
    m_ScannedCache.RemoveAll();
}

} // namespace KelmarDB
