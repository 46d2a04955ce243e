/*
 * Hands out blocks of keys from the active row of KEY_RANGES and stores returned ranges in
 * RETURNED_KEY_RANGES for later use. No row is locked while a block is worked out: ReserveKeyRange
 * reads the row, computes the block, and UpdateCurrentKey writes the new CURRENTKEY only if the
 * row still holds what was read, otherwise the read is repeated. The members m_ReadMinKey and
 * m_ReadCurrentKey carry the read texts from one step to the other, so a read must come before an
 * update. Returned ranges are claimed by deleting their rows. The functions at the end create the
 * segment key generators.
 */
#include "history/kelmardb_keygenerators.h"

#include "session/kelmardb_resources.h"

#include <kelmardb_cascadedstatements.h>

#include <Faulter_Errors.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <Ledgerly_LogFile.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace KelmarDB {

namespace {

using String = Textura::StringT<char16_t>;
using Value = Tablora::IParameters::Value;

// Text written and matched as the USERID of the common ranges.
constexpr char16_t kCommonUserID[] = u"Common";

// CURRENTKEY as the table holds it when no key of the range is reserved: NULL, empty
// or a single blank (a read gives the empty text for NULL).
bool IsNoKey(const String& stored)
{
    // An empty text never enters the loop and so counts as no key, which also covers NULL.
    for (int i = 0; i < stored.Length(); ++i)
        if (stored[i] != u' ')
            return false;
    return true;
}

// The text that CURRENTKEY is set to: an empty key is a single blank.
String StoredKey(const KelmarDoc::BlockKey& key)
{
    return key.IsEmpty() ? String(u" ") : key.GetText();
}

// One generator per thread needs no lock, and the seed from random_device keeps competing threads
// from drawing the same row of waits.
std::minstd_rand& BackOffRandom()
{
    thread_local std::minstd_rand random(std::random_device{}());
    return random;
}

String Column(const Holdwell::CoPtr<Tablora::IRecordset>& rows, const char16_t* name)
{
    return Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), Tablora::FieldSpec(name));
}

} // namespace

// ---- UserKeyGenerator ----

UserKeyGenerator::UserKeyGenerator(IUserKeyGeneratorOwner* owner, const UserID& userID)
    : m_pOwner(owner), m_UserID(userID), m_pCommands(std::make_unique<MasterCommandCache>())
{}

UserKeyGenerator::~UserKeyGenerator() = default;

Holdwell::CoPtr<Tablora::IConnection> UserKeyGenerator::Connection_() const
{
    return m_pOwner->GetServiceEnvironment()->GetService<Tablora::IConnectionProvider>()->GetConnection();
}

// Common ranges are stored under one fixed text, so that the generators of different users work on
// the same row.
String UserKeyGenerator::StoredUserID_() const
{
    return m_pOwner->IsCommon() ? String(kCommonUserID) : m_UserID.Get();
}

// Adds USERID and BLOCKTYPE as the first two parameters, so the text must have their markers first
// and in this order. Callers append the parameters for further markers afterwards.
Holdwell::CoPtr<Tablora::ICommand> UserKeyGenerator::Command_(const String& text)
{
    const Holdwell::CoPtr<Tablora::ICommand> command = Tablora::CreateCommand(Connection_());
    command->SetTemplateCommandText(text);
    Tablora::IParameters* params = command->GetParams_();
    params->Empty();
    params->CreateParam_(u"USERID", Value(StoredUserID_()));
    params->CreateParam_(u"BLOCKTYPE", Value(m_pOwner->GetBlockType()));
    return command;
}

Holdwell::CoPtr<Tablora::IRecordset> UserKeyGenerator::OpenRows_(Tablora::ICommand& command) const
{
    return command.OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
}

// Callers rely on this not returning: ReserveKeyRange has no break after it in the switch and no
// return after its last call. The message describes m_UserID even when the range is a common one.
void UserKeyGenerator::Raise_(unsigned id, const char* idText) const
{
    const String user = KelmarUser::GetUserDescr(
        KelmarUser::UserServicePtrC(
            m_pOwner->GetServiceEnvironment()->GetService<KelmarUser::IUserService>()),
        m_UserID);
    Faulter::ThrowException(Private::LoadStringW(id, idText).c_str(), user.SQuote(),
                            m_pOwner->GetBlockType().SQuote());
}

namespace {
// Shared by all generators of the process, and atomic because it may be read by one thread while
// another sets it.
std::atomic<std::int64_t> g_ReserveWaitMs{10000};
}

std::chrono::milliseconds UserKeyGenerator::GetReserveWait()
{
    return std::chrono::milliseconds(g_ReserveWaitMs.load());
}

// Returns the previous wait, so that a caller can put it back later.
std::chrono::milliseconds UserKeyGenerator::SetReserveWait(std::chrono::milliseconds wait)
{
    return std::chrono::milliseconds(g_ReserveWaitMs.exchange(wait.count()));
}

// Returns only a block that was recorded in the table. If two sessions read the same CURRENTKEY,
// the first UPDATE changes the row; the second finds the old value gone, changes nothing, and that
// session reads again and computes a new block.
KelmarDoc::KeyRange UserKeyGenerator::ReserveKeyRange(int count)
{
    // Fixed once per call: changing the wait while the loop runs does not move this deadline.
    const auto deadline = std::chrono::steady_clock::now() + GetReserveWait();
    for (int attempt = 0;; ++attempt) {
        // One read of one row gives the row and the count of active rows: no row is
        // the no-active-range message, two or more the multiple-ranges message. The
        // row is read without a record set, every value bound by position.
        String storedMin, storedMax, storedCurrent;
        {
            static const String kRead(
                u"SELECT CURRENTKEY, MINKEY, MAXKEY, (SELECT COUNT(*) FROM {KEY_RANGES} WHERE USERID=? AND "
                u"BLOCKTYPE=? AND ACTIVE=1) FROM {KEY_RANGES} WHERE USERID=? AND BLOCKTYPE=? AND ACTIVE=1");
            MasterCommandCache::Lease command = m_pCommands->TakeStatement(Connection_(), kRead);
            const Value user(StoredUserID_()), blockType(m_pOwner->GetBlockType());
            // Resized only when the count differs, so a statement that already has its four values
            // is used as it is.
            if (command->GetBoundValues_().Count() != 4)
                command->GetBoundValues_().Resize(4);
            // The text has the pair USERID, BLOCKTYPE twice. The round with pair 0 fills positions
            // 0 and 1 for the counting subquery, which comes first in the text; the round with
            // pair 2 fills 2 and 3 for the outer condition.
            for (int pair = 0; pair < 4; pair += 2) {
                command->Bind(pair, u"USERID", user);
                command->Bind(pair + 1, u"BLOCKTYPE", blockType);
            }
            Tablora::DBRow row(4);
            const bool found = command->ReadFirstRowBound(row);
            command.Keep();
            if (!found)
                Raise_(Private::IDS_NO_ACTIVE_KEY_RANGE, "IDS_NO_ACTIVE_KEY_RANGE");
            // Column 3 is the count from the subquery. With two active rows the first row read
            // carries 2 here, and the call ends instead of picking one of them.
            if (Tablora::GetIntValue(row, 3) > 1)
                Raise_(Private::IDS_MORE_THAN_ONE_KEY_RANGE, "IDS_MORE_THAN_ONE_KEY_RANGE");
            // The texts are kept as read, besides the keys built from them, because the UPDATE
            // compares the columns with exactly these texts.
            storedCurrent = Tablora::GetStringValue(row, 0);
            storedMin = Tablora::GetStringValue(row, 1);
            storedMax = Tablora::GetStringValue(row, 2);
        }
        const BlockKey currentKey(storedCurrent), minKey(storedMin), maxKey(storedMax);
        switch (CheckActiveRange(currentKey, minKey, maxKey)) {
        case ActiveRangeState::invalid:
            Raise_(Private::IDS_INVALID_ACTIVE_KEY_RANGE, "IDS_INVALID_ACTIVE_KEY_RANGE");
        case ActiveRangeState::usedUp:
            Raise_(Private::IDS_KEY_RANGE_USED_UP, "IDS_KEY_RANGE_USED_UP");
        case ActiveRangeState::valid:
            break;
        }
        const KeyRange block = NextKeyBlock(currentKey, minKey, maxKey, count);
        // Set before UpdateCurrentKey is called, which takes its conditions from these two
        // members.
        m_ReadMinKey = storedMin;
        m_ReadCurrentKey = storedCurrent;
        // No row changed: another session moved CURRENTKEY after the read.
        if (UpdateCurrentKey(block.GetMaxKey()))
            return block;
        // Gives up only when both limits are reached: at least kReserveAttempts tries were made
        // and the deadline has passed. A short wait therefore still gets all its tries, and a long
        // one may get many more.
        if (attempt + 1 >= kReserveAttempts && std::chrono::steady_clock::now() >= deadline)
            break;
        // Two sessions that draw in step would meet again at once: the one that lost
        // waits a random while, longer after each loss, up to 10 ms.
        std::uniform_int_distribution<int> wait(0, 200 * std::min(attempt + 1, kReserveAttempts));
        // The bound is in microseconds and grows by 200 with each loss: 0 to 200 after the first,
        // 0 to 400 after the second, until the number of attempts reaches kReserveAttempts.
        std::this_thread::sleep_for(std::chrono::microseconds(wait(BackOffRandom())));
    }
    Raise_(Private::IDS_KEY_RANGE_CHANGED_BY_OTHER_SESSIONS, "IDS_KEY_RANGE_CHANGED_BY_OTHER_SESSIONS");
}

// Returns false when the row no longer matches the last read, which is a lost race and not an
// error. The caller must then read again before another try.
bool UserKeyGenerator::UpdateCurrentKey(const BlockKey& key)
{
    static const String kUpdate(
        u"UPDATE {KEY_RANGES} SET CURRENTKEY=? WHERE USERID=? AND BLOCKTYPE=? AND ACTIVE=1 AND MINKEY=?");
    // The "no key" forms are spelled out in the text, since a comparison with = never matches
    // NULL. This variant has one marker fewer than the other.
    static const String kFromNone = kUpdate + u" AND (CURRENTKEY IS NULL OR CURRENTKEY='' OR CURRENTKEY=' ')";
    static const String kFromRead = kUpdate + u" AND CURRENTKEY=?";
    const bool none = IsNoKey(m_ReadCurrentKey);
    MasterCommandCache::Lease command =
        m_pCommands->TakeStatement(Connection_(), none ? kFromNone : kFromRead);
    Tablora::IParameters* params = command->GetParams_();
    // CURRENTKEY's marker comes first: the parameters bind by position.
    params->CreateParam_(u"CURRENTKEY", Value(StoredKey(key)));
    params->CreateParam_(u"USERID", Value(StoredUserID_()));
    params->CreateParam_(u"BLOCKTYPE", Value(m_pOwner->GetBlockType()));
    // If another range has become the active one since the read, its MINKEY differs and its
    // CURRENTKEY is left alone.
    params->CreateParam_(u"MINKEY", Value(m_ReadMinKey));
    // Only kFromRead has a fifth marker; adding the parameter for kFromNone would leave it without
    // one.
    if (!none)
        params->CreateParam_(u"READKEY", Value(m_ReadCurrentKey));
    const int changed = command->ExecuteAffected();
    command.Keep();
    if (changed == 0)
        return false;
    // Keeps the member equal to the row, so that a further update can follow without a new read.
    // An empty key is kept as a blank, which IsNoKey recognises.
    m_ReadCurrentKey = StoredKey(key);
    return true;
}

// The column name becomes part of the SQL text, so it must be a fixed name from the code, as in
// both callers. Gives a null pointer when there is no active row, the low key is empty or the
// range is invalid; storedLow is already overwritten in the last two cases.
KelmarDoc::KeyRangePtr UserKeyGenerator::ReadActiveRange_(const char16_t* lowColumn, String& storedLow)
{
    const auto command = Command_(String(u"SELECT ") + lowColumn +
                                  u", MAXKEY FROM {KEY_RANGES} WHERE USERID=? AND BLOCKTYPE=? AND ACTIVE=1");
    const auto rows = OpenRows_(*command);
    if (rows.IsNull() || rows->GetEOF())
        return {};
    storedLow = Column(rows, lowColumn);
    const BlockKey low(storedLow), maxKey(Column(rows, u"MAXKEY"));
    // The empty first argument stands for "nothing reserved", so the check concerns only the low
    // key and MAXKEY.
    if (low.IsEmpty() || CheckActiveRange(BlockKey(), low, maxKey) == ActiveRangeState::invalid)
        return {};
    return KeyRangePtr(new KeyRange(low, maxKey));
}

// The range starts at CURRENTKEY, so the result is null as long as no key has been reserved. The
// text read also becomes the one that the next UpdateCurrentKey compares with.
KelmarDoc::KeyRangePtr UserKeyGenerator::GetFreeKeyRange()
{
    return ReadActiveRange_(u"CURRENTKEY", m_ReadCurrentKey);
}

KelmarDoc::KeyRangePtr UserKeyGenerator::GetActiveKeyRange()
{
    return ReadActiveRange_(u"MINKEY", m_ReadMinKey);
}

void UserKeyGenerator::LoadReturnedKeyRanges(KelmarDoc::KeyRangePtrArray& ranges)
{
    struct Stored
    {
        String minKey, maxKey;
    };
    // The rows are copied and the record set is let go before the first DELETE, so that no rows
    // are being read from the table while they are removed from it.
    std::vector<Stored> stored;
    {
        const auto command =
            Command_(u"SELECT * FROM {RETURNED_KEY_RANGES} WHERE USERID=? AND BLOCKTYPE=? ORDER BY MINKEY");
        const auto rows = OpenRows_(*command);
        for (; !rows.IsNull() && !rows->GetEOF(); rows->MoveNext())
            stored.push_back({Column(rows, u"MINKEY"), Column(rows, u"MAXKEY")});
    }
    for (const Stored& row : stored) {
        const BlockKey minKey(row.minKey), maxKey(row.maxKey);
        // A row that is no range of the block type stays where it is: handing out its
        // keys could hand out keys of another type.
        if (CheckActiveRange(BlockKey(), minKey, maxKey) == ActiveRangeState::invalid ||
            minKey.GetType() != m_pOwner->GetBlockType()) {
            Ledgerly::WriteLogFmt(u"%s: Skip invalid returned key range %s - %s in database",
                                  u"UserKeyGenerator::LoadReturnedKeyRanges", row.minKey.SQuote(),
                                  row.maxKey.SQuote());
            continue;
        }
        // Each row is claimed by its own delete: a session that finds it gone leaves
        // its keys to the session that deleted it.
        const auto claim = Command_(
            u"DELETE FROM {RETURNED_KEY_RANGES} WHERE USERID=? AND BLOCKTYPE=? AND MINKEY=? AND MAXKEY=?");
        claim->GetParams_()->CreateParam_(u"MINKEY", Value(row.minKey));
        claim->GetParams_()->CreateParam_(u"MAXKEY", Value(row.maxKey));
        if (claim->ExecuteAffected() == 0)
            continue;
        const KeyRangePtr range(new KeyRange(minKey, maxKey));
        Ledgerly::WriteLogFmt("%s: Load returned key range %s from database",
                              "UserKeyGenerator::LoadReturnedKeyRanges", range->ToString(true).SQuote());
        // Added only after the delete succeeded. Of three stored rows, one invalid and one already
        // taken by another session, just one range is appended; what the array held before stays.
        ranges.Add(range);
    }
}

// Stores a range for LoadReturnedKeyRanges to claim later. The row gets the owner's block type,
// whatever the type of the range's keys, and loading compares the two. A null range raises the
// assert exception before any statement is built.
void UserKeyGenerator::SaveReturnedRange(const KeyRangePtr& range)
{
    if (range.IsNull())
        Faulter::ThrowAssertException("!pRange.IsEmpty()", "source\\kelmardb_keygenerators", __LINE__);
    const auto command =
        Command_(u"INSERT INTO {RETURNED_KEY_RANGES}(USERID, BLOCKTYPE, MINKEY, MAXKEY) VALUES (?, ?, ?, ?)");
    command->GetParams_()->CreateParam_(u"MINKEY", Value(range->GetMinKey().GetText()));
    command->GetParams_()->CreateParam_(u"MAXKEY", Value(range->GetMaxKey().GetText()));
    command->Execute();
}

// ---- the segment key generators ----

namespace {

template <class Generator>
Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator> Create(vosk::IServiceEnvironment* environment,
                                                        const String& blockType, bool reservesKeyBlocks)
{
    // The creation reference is let go once the interface holds its own.
    const Holdwell::CoPtr<Generator> made(
        new Holdwell::UnknownImplT<Generator>(environment, blockType, reservesKeyBlocks), false);
    return Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>(made);
}

} // namespace

// Differs from the function below only in the generator class; the arguments are passed on
// unchanged, and the caller receives the interface with its own reference.
Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>
CreateDBCommonKeyGenerator(vosk::IServiceEnvironment* environment, const String& blockType,
                           bool reservesKeyBlocks)
{
    return Create<DBCommonKeyGenerator>(environment, blockType, reservesKeyBlocks);
}

Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>
CreateDBMultiUserKeyGenerator(vosk::IServiceEnvironment* environment, const String& blockType,
                              bool reservesKeyBlocks)
{
    return Create<DBMultiUserKeyGenerator>(environment, blockType, reservesKeyBlocks);
}

} // namespace KelmarDB
