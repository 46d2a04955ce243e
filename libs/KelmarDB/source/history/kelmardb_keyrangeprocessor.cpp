/*
 * Manages the reserved key ranges in KEY_RANGES: proposes the next range for a segment, stores it,
 * chooses the active one, moves CURRENTKEY forward and deletes ranges. KeyRangeProcessor takes the
 * calls and builds a short-lived KeyRangeAllocator for the allocation work, which calls back into
 * the processor for overlap, deactivation and scan state. A new range goes through ScanUsedKeys,
 * CanAllocateKeyRange, GetNextKeyRange and AllocateKeyRange; of these four only the last inserts
 * it. Allocating and activating each run in one transaction that takes the allocation lock before
 * reading. Empty suffixes and current keys are stored as one space, so writes and conditions must
 * use the same helpers.
 */
#include <kelmardb_keyrangeprocessor.h>

#include "history/kelmardb_keyrangeprocessor_statements.h"
#include "history/kelmardb_usedkeyrangecollector.h"
#include "session/kelmardb_resources.h"

#include <kelmardoc_globalfunctions.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>
#include <Tablora_TableDefs.h>
#include <Tablora_Transaction.h>

#include <set>

// A macro, because __FILE__ and __LINE__ must expand where the check stands; inside a function
// they would name that function's own line in each report.
#define KR_ASSERT(cond) FAULTER_ASSERT(cond, __FILE__, __LINE__)
// A pointer's check, reported in the form the callers know.
#define KR_ASSERT_SET(pointer, text)                                                                         \
    do {                                                                                                     \
        if ((pointer).IsNull())                                                                              \
            ::Faulter::ThrowAssertException(text, __FILE__, __LINE__);                                       \
    } while (0)
// A range's check, reported as the callers know it.
#define KR_ASSERT_RANGE(range)                                                                               \
    do {                                                                                                     \
        if ((range).IsEmpty() || !(range).IsValidRange())                                                    \
            ::Faulter::ThrowAssertException("!keyRange.IsEmpty() && keyRange.IsValidRange()", __FILE__,      \
                                            __LINE__);                                                       \
    } while (0)

namespace KelmarDB {

namespace {

using String = Textura::StringT<char16_t>;
using Value = Tablora::IParameters::Value;
using BlockKey = KelmarDoc::BlockKey;
using namespace KeyRangeStatements;

// Part of the stored data: a different text here would no longer match the rows already written
// for the common user.
constexpr char16_t kCommonUserID[] = u"Common";

// Every USERID bound for a range goes through this mapping, so an empty ID finds the rows it
// wrote. "Common" read back from a row maps to itself, which lets UpdateCurrentKeys build its
// ranges straight from the column.
String StoredUser(const KelmarUser::UserID& userID)
{
    return userID.Get().IsEmpty() ? String(kCommonUserID) : userID.Get();
}

// The insert and the SUFFIX conditions must both use this form: a row saved with one space is not
// matched by a condition bound to some other form of "no suffix".
String StoredSuffix(const String& suffix)
{
    return suffix.IsEmpty() ? String(u" ") : suffix;
}

// The single space means that no key of the range is in use yet; kForwardOnly tests for exactly
// this value, so a first key can replace it.
String StoredKey(const BlockKey& key)
{
    return key.IsEmpty() ? String(u" ") : key.GetText();
}

// True for empty text as well as for spaces alone, so both forms of "no key" end in the same
// branch of the callers.
bool IsBlank(const String& text)
{
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] != u' ')
            return false;
    return true;
}

// Reads from the row the recordset stands on, so the caller checks GetEOF first.
String Column(const RowsPtr& rows, const char16_t* name)
{
    return Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), Tablora::FieldSpec(name));
}

// Reads by position, because the result of MAX(...) has no column name given in the statements.
String FirstColumn(const RowsPtr& rows)
{
    return Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), Tablora::FieldSpec(0));
}

// The key with the highest number and the key's type and suffix.
BlockKey WithHighestNumber(BlockKey key)
{
    // Only the number changes, so the result stays in the same type and suffix as the key it caps.
    key.SetNumber(String(u"99999999"));
    return key;
}

// Adds n but stops at the highest number instead of failing. From 99999950, adding 10 gives
// 99999960, while adding 100 gives 99999999.
BlockKey Plus(const BlockKey& key, int n)
{
    return key.CanIncrement(n) ? key + n : WithHighestNumber(key);
}

// A stored key: the type up to 8 characters (none when the text starts with a
// digit), blanks, then the digits of the number and the suffix after them.
BlockKey ParseStoredKey(const String& text)
{
    // Example: "INV     00000123A" gives type "INV", number "00000123" and suffix "A"; "00000123A"
    // gives the same number and suffix with no type.
    int i = 0;
    String type;
    // Only the first character decides whether there is a type. Later digits among the first eight
    // characters belong to it, so "AB1     00000007" has type "AB1". A type of full length has no
    // blank after it, and the limit of 8 is what ends it.
    if (text.Length() > 0 && !(text[0] >= u'0' && text[0] <= u'9'))
        for (; i < text.Length() && i < 8 && text[i] != u' '; ++i)
            type += text[i];
    while (i < text.Length() && text[i] == u' ')
        ++i;
    String number;
    for (; i < text.Length() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        number += text[i];
    // Whatever follows the digits is taken over unchanged, blanks included.
    String suffix;
    for (; i < text.Length(); ++i)
        suffix += text[i];
    return BlockKey(BlockKey::Copy_(type, number, suffix));
}

// The condition of a stored range that meets [PAR_1, PAR_6]: it holds the first key,
// the last key, or lies inside.
constexpr char16_t kOverlap[] =
    u"( ((MINKEY<=? AND MAXKEY>=?) OR (MINKEY<=? AND MAXKEY>=?)) OR (MINKEY>=? AND MAXKEY<=?) )";

// Binds one value for each ? of kOverlap, in the order of the text; a condition placed before
// kOverlap must have its values bound before this call. For the range 100 to 199, a stored 50 to
// 120 holds the first key, 180 to 250 holds the last, and 150 to 160 is found only by the third
// part.
void BindOverlap(const CommandPtr& command, const KelmarDoc::KeyRange& range)
{
    Bind(command, u"PAR_1", range.GetMinKey().GetText());
    Bind(command, u"PAR_2", range.GetMinKey().GetText());
    Bind(command, u"PAR_3", range.GetMaxKey().GetText());
    Bind(command, u"PAR_4", range.GetMaxKey().GetText());
    Bind(command, u"PAR_5", range.GetMinKey().GetText());
    Bind(command, u"PAR_6", range.GetMaxKey().GetText());
}

// The condition that keeps CURRENTKEY from moving backwards.
constexpr char16_t kForwardOnly[] = u" AND (CURRENTKEY IS NULL OR CURRENTKEY=' ' OR CURRENTKEY<?)";

// Moves CURRENTKEY of exactly one range, found by user and both ends. A key that is not higher
// than the stored one changes no row and raises no error: with 150 stored, writing 120 leaves 150.
void WriteCurrentKey(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                     const KelmarDoc::UserKeyRange& range, BlockKey key)
{
    KR_ASSERT_RANGE(range);
    // The key takes the suffix of the range, so that the text comparison with the stored
    // CURRENTKEY is between keys of one form.
    key.SetSuffix(range.GetMinKey().GetSuffix());
    const CommandPtr command =
        Command(connection, String(u"UPDATE {KEY_RANGES} SET CURRENTKEY=? WHERE USERID=? AND MINKEY=? AND "
                                   u"MAXKEY=?") +
                                kForwardOnly);
    Bind(command, u"CURRENTKEY", key.GetText());
    Bind(command, u"USERID", StoredUser(range.GetUserID()));
    Bind(command, u"MINKEY", range.GetMinKey().GetText());
    Bind(command, u"MAXKEY", range.GetMaxKey().GetText());
    // The same key a second time, for the ? that kForwardOnly adds at the end of the statement.
    Bind(command, u"OLDKEY", key.GetText());
    command->Execute();
}

} // namespace

// The table work of one operation, with the ignore flag as the operation found it.
class KeyRangeAllocator
{
public:
    // The flag is read in the body, after the pointer check, and not in the initializer list,
    // where a null processor would be used before the check could report it.
    explicit KeyRangeAllocator(KeyRangeProcessor* pRangeProcessor)
        : m_pProcessor(pRangeProcessor), m_bIgnoreKeySuffixes(false)
    {
        KR_ASSERT(pRangeProcessor != NULL);
        m_bIgnoreKeySuffixes = pRangeProcessor->GetIgnoreKeySuffixes();
    }

    Holdwell::CoPtr<Tablora::IConnection> GetConnection() const
    {
        return Connection(m_pProcessor->GetEnvironment());
    }

    BlockKey GetMaxReservedKey(const String& segmentID, const String& suffix) const
    {
        return MaxKeyOf_(u"KEY_RANGES", segmentID, suffix);
    }
    BlockKey GetMaxUsedKey(const String& segmentID, const String& suffix) const
    {
        return MaxKeyOf_(u"KEY_RANGES_USED", segmentID, suffix);
    }
    // Used keys count only when no range is reserved for the segment and suffix; the two maxima
    // are not compared. With a reserved maximum of 299 the answer is 299, whatever the used table
    // holds.
    BlockKey GetMaxAllocatedOrUsedKey(const String& segmentID, const String& suffix) const
    {
        const BlockKey reserved = GetMaxReservedKey(segmentID, suffix);
        return reserved.IsEmpty() ? GetMaxUsedKey(segmentID, suffix) : reserved;
    }

    // The document definition of the range's type, its table name checked.
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> DocumentDefOf(const KelmarDoc::UserKeyRange& range) const
    {
        // The type may name a document definition directly or be the segment ID of a definition's
        // root block. The direct lookup is tried first, and the first definition whose root block
        // matches is taken otherwise.
        vosk::IServiceEnvironment* environment = m_pProcessor->GetEnvironment();
        const String type = range.GetMinKey().GetType();
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> pDocDef;
        if (!KelmarDoc::FindDocumentDef(environment, type, pDocDef)) {
            const auto definitions = environment->GetService<KelmarDoc::ISession>()->GetDefinitionSet();
            for (auto it = definitions->GetDocumentDefsIterator(); !it.AtEnd(); it.Next()) {
                const auto root = it.c_At()->GetRootBlockDef();
                if (root && root->GetSegmentID() == type) {
                    pDocDef = it.c_At();
                    break;
                }
            }
        }
        KR_ASSERT_SET(pDocDef, "!pDocDef.IsEmpty()");
        // GetMaxBlockKey puts this name into the statement text, where a parameter cannot stand,
        // so the name has to be checked before it leaves this method.
        Lexmoor::CheckSqlName(pDocDef->GetSqlDest(), pDocDef->GetID());
        return pDocDef;
    }

    // Finds the highest block key that documents inside the range already use, so that a new row
    // starts behind them. An empty key means that no such document was found or that those found
    // carry only a blank MAXBLOCKKEY.
    BlockKey GetMaxBlockKey(const KelmarDoc::UserKeyRange& range) const
    {
        KR_ASSERT_RANGE(range);
        const Holdwell::CoPtrC<KelmarDef::IDocumentDef> pDocDef = DocumentDefOf(range);
        const String table = pDocDef->GetSqlDest();
        const auto connection = GetConnection();
        // Table and column are checked before the query, so that a missing one is reported by its
        // name and not as a failed statement.
        if (!connection->GetTableDefs()->TableExists(table))
            Faulter::ThrowException(Private::LoadStringW(Private::IDS_TABLE_FOR_DOCDEF_NOT_FOUND,
                                                         "IDS_TABLE_FOR_DOCDEF_NOT_FOUND")
                                        .c_str(),
                                    table.SQuote(), pDocDef->GetID().SQuote());
        if (!connection->GetTableDefs()->ColumnExists(table, u"MAXBLOCKKEY"))
            Faulter::ThrowException(
                u"Obsolete %s database table format detected:\r\n table column 'MAXBLOCKKEY' doesn't exist.",
                table.Quote(u'"', u'\\'));
        // The range's first key counts: a document whose key is MinKey uses it.
        const CommandPtr command = Command(
            connection, u"SELECT MAX(MAXBLOCKKEY) FROM {" + table +
                            u"} WHERE DOCKEY>=? AND DOCKEY<=? AND (MAXBLOCKKEY=' ' OR (MAXBLOCKKEY>=? "
                            u"AND MAXBLOCKKEY<=?))");
        // Both bounds are bound twice, first for DOCKEY and then for MAXBLOCKKEY, as the statement
        // has four marks.
        Bind(command, u"MINKEY", range.GetMinKey().GetText());
        Bind(command, u"MAXKEY", range.GetMaxKey().GetText());
        Bind(command, u"MINKEY2", range.GetMinKey().GetText());
        Bind(command, u"MAXKEY2", range.GetMaxKey().GetText());
        const RowsPtr rows = Open(command);
        if (rows.IsNull() || rows->GetEOF())
            return {};
        const String value = FirstColumn(rows);
        if (IsBlank(value))
            return {};
        BlockKey key = ParseStoredKey(value);
        // The maximum may carry another suffix than the range; the result has to be a key of the
        // range, since it is stored as its CURRENTKEY.
        key.SetSuffix(range.GetMinKey().GetSuffix());
        return key;
    }

    // Checks and inserts under one lock, so the overlap test still holds when the row is written.
    // An exception leaves before Commit. The returned object repeats the caller's range, with its
    // current key and active flag, and is not read back from the row.
    KelmarDoc::KeyRangePtr AllocateKeyRange(const KelmarDoc::UserKeyRange& range, bool activate)
    {
        KR_ASSERT_RANGE(range);
        // A refused table name stops the allocation before its first statement.
        DocumentDefOf(range);
        const auto connection = GetConnection();
        Tablora::Transaction transaction(connection, true);
        // Must stand before the overlap check: otherwise two sessions could both find 100 to 199
        // free and both insert it.
        LockForAllocation(connection);
        KelmarDoc::UserKeyRange found;
        switch (m_pProcessor->GetKeysAllocatedState(range, found)) {
        case KeyRangeProcessor::AllocatedState::conflict:
            Faulter::ThrowException(Private::LoadStringW(Private::IDS_CANNOT_ALLOCATE_NEW_KEY_RANGE,
                                                         "IDS_CANNOT_ALLOCATE_NEW_KEY_RANGE")
                                        .c_str(),
                                    range.GetMinKey().GetText(), range.GetMaxKey().GetText(),
                                    range.GetUserID().Get().Quote(u'"', u'\\'), found.GetMinKey().GetText(),
                                    found.GetMaxKey().GetText(), found.GetUserID().Get().Quote(u'"', u'\\'));
        case KeyRangeProcessor::AllocatedState::none:
            // Documents may already lie in a range that was never reserved. With documents up to
            // 130 in 100 to 199, CURRENTKEY starts at 130; with none it is stored as a space.
            SaveNewKeyRange(range, GetMaxBlockKey(range), activate);
            break;
        // An identical range already stored counts as success: nothing is inserted or activated,
        // so repeating an allocation makes no second row.
        case KeyRangeProcessor::AllocatedState::same:
            break;
        }
        transaction.Commit();
        return KelmarDoc::KeyRangePtr(new KelmarDoc::UserKeyRange(range.GetUserID(), range.GetMinKey(),
                                                                  range.GetMaxKey(), range.GetCurrentKey(),
                                                                  range.IsActive()));
    }

    // PostgreSQL lets two transactions that read before either wrote both insert.
    // SQLite's transactions are serializable, but one that read before another wrote
    // can never write (its snapshot is stale, and each retry of the bounded wait fails
    // again until the command's time-out): an update that changes no row takes the
    // write lock first, so that the second allocation waits for the first and then
    // reads what it wrote.
    static void LockForAllocation(const Holdwell::CoPtr<Tablora::IConnection>& connection)
    {
        // Callers open their transaction first, because PostgreSQL holds a table lock only until
        // the transaction ends. This mode conflicts with itself but still lets plain SELECTs
        // through. For any other driver nothing is executed.
        if (connection->GetDriverType() == Tablora::dtPOSTGRESQL)
            Command(connection, u"LOCK TABLE {KEY_RANGES} IN SHARE ROW EXCLUSIVE MODE")->Execute();
        else if (connection->GetDriverType() == Tablora::dtSQLITE)
            Command(connection, u"UPDATE {KEY_RANGES} SET ACTIVE=ACTIVE WHERE 1=0")->Execute();
    }

    void SaveNewKeyRange(const KelmarDoc::UserKeyRange& range, const BlockKey& current, bool activate)
    {
        // The old ranges are switched off before the insert; afterwards the same update would also
        // switch off the new row. Without activation the user's present active range stays as it
        // is.
        if (activate)
            m_pProcessor->DeactivateRanges(range.GetUserID(), range.GetMinKey().GetType());
        const CommandPtr command =
            Command(GetConnection(), u"INSERT INTO {KEY_RANGES} (USERID, BLOCKTYPE, MINKEY, "
                                     u"MAXKEY, CURRENTKEY, SUFFIX, ACTIVE) VALUES "
                                     u"(?,?,?,?,?,?,?)");
        // The values follow the order of the column list, since the statement has only ? marks.
        Bind(command, u"USERID", StoredUser(range.GetUserID()));
        Bind(command, u"BLOCKTYPE", range.GetMinKey().GetType());
        Bind(command, u"MINKEY", range.GetMinKey().GetText());
        Bind(command, u"MAXKEY", range.GetMaxKey().GetText());
        Bind(command, u"CURRENTKEY", StoredKey(current));
        Bind(command, u"SUFFIX", StoredSuffix(range.GetMaxKey().GetSuffix()));
        command->GetParams_()->CreateParam_(u"ACTIVE", Value(activate ? 1 : 0));
        command->Execute();
    }

    // Throws when the segment's tables have not been scanned, because keys in use would then be
    // unknown. True means room for at least one more key, not for a whole block. GetNextKeyRange
    // does not repeat the scan check.
    bool CanAllocateKeyRange(const KeyRangeProcessor::SegmentPtrC& segment, const String& suffix)
    {
        KR_ASSERT_SET(segment, "!pSegment.IsEmpty()");
        if (!m_pProcessor->UsedKeysCollectedFromDatabase(segment))
            Faulter::ThrowException(
                u"Cannot allocate new key range as database was not scanned for used keys of type %s",
                segment->GetID());
        const BlockKey max = GetMaxAllocatedOrUsedKey(segment->GetID(), suffix);
        return max.IsEmpty() || max.CanIncrement(1);
    }

    // Only proposes a range and reserves nothing. Another session may take it before
    // AllocateKeyRange runs, which then reports the conflict. False with a null range means that
    // the highest number is reached.
    bool GetNextKeyRange(const KelmarUser::UserID& userID, const KeyRangeProcessor::SegmentPtrC& segment,
                         int nCount, const String& suffix, KelmarDoc::UserKeyRangePtr& range)
    {
        KR_ASSERT_SET(segment, "!pSegment.IsEmpty()");
        KR_ASSERT(nCount > 0);
        const BlockKey max = GetMaxAllocatedOrUsedKey(segment->GetID(), suffix);
        if (max.IsEmpty()) {
            // Numbering starts at 0 and the first key counts: for 100 keys the range is 0 to 99,
            // hence nCount - 1.
            const BlockKey first(BlockKey::Copy_(segment->GetID(), String(u"0"), suffix));
            range = KelmarDoc::UserKeyRangePtr(
                new KelmarDoc::UserKeyRange(userID, first, Plus(first, nCount - 1)));
            return true;
        }
        if (max.CanIncrement(1)) {
            // Here max itself is taken: after 199, 100 keys are 200 to 299. Near the end the range
            // gets shorter than asked: after 99999950 it is 99999951 to 99999999, which is 49
            // keys.
            range =
                KelmarDoc::UserKeyRangePtr(new KelmarDoc::UserKeyRange(userID, max + 1, Plus(max, nCount)));
            return true;
        }
        range = nullptr;
        return false;
    }

    // CURRENTKEY of every range of the segment that a used range meets: the highest
    // used key inside it, capped at MaxKey; never lower than before.
    void UpdateCurrentKeys(const KeyRangeProcessor::SegmentPtrC& segment)
    {
        // The rows are copied out first, so that no recordset on KEY_RANGES is open while the loop
        // below updates that table.
        std::vector<KelmarDoc::UserKeyRange> ranges;
        const auto connection = GetConnection();
        {
            const CommandPtr command = Command(connection, u"SELECT * FROM {KEY_RANGES} WHERE BLOCKTYPE=?");
            Bind(command, u"BLOCKTYPE", segment->GetID());
            const RowsPtr rows = Open(command);
            for (; !rows.IsNull() && !rows->GetEOF(); rows->MoveNext())
                ranges.emplace_back(KelmarUser::UserID(Column(rows, u"USERID")),
                                    BlockKey(Column(rows, u"MINKEY")), BlockKey(Column(rows, u"MAXKEY")));
        }
        for (const KelmarDoc::UserKeyRange& range : ranges) {
            // WriteCurrentKey throws on such a range; skipping it here lets the remaining rows
            // still be updated.
            if (range.IsEmpty() || !range.IsValidRange())
                continue;
            const CommandPtr command =
                Command(connection,
                        String(u"SELECT MAX(MAXKEY) FROM {KEY_RANGES_USED} WHERE SUFFIX=? AND ") + kOverlap);
            Bind(command, u"SUFFIX", StoredSuffix(range.GetMinKey().GetSuffix()));
            BindOverlap(command, range);
            BlockKey highest;
            {
                // The inner block ends the recordset before the update that follows it.
                const RowsPtr rows = Open(command);
                if (rows.IsNull() || rows->GetEOF())
                    continue;
                // A blank result means that no used range meets this one, and its CURRENTKEY stays
                // untouched.
                const String value = FirstColumn(rows);
                if (IsBlank(value))
                    continue;
                highest = BlockKey(value);
            }
            // A used range may reach past the end: for 100 to 199, used keys 150 to 250 give 250,
            // which is capped to 199. Used keys 50 to 120 give 120.
            WriteCurrentKey(connection, range, highest > range.GetMaxKey() ? range.GetMaxKey() : highest);
        }
    }

    void SetCurrentKeyForKeyRange_(const KelmarDoc::UserKeyRange& range, const BlockKey& key)
    {
        WriteCurrentKey(GetConnection(), range, key);
    }

    bool IgnoresSuffixes() const { return m_bIgnoreKeySuffixes; }

private:
    // The table name goes into the text unchecked, so callers pass literals only. With ranges up
    // to 199 for suffix A and 299 for suffix B, asking for A finds 199, or 299 when suffixes are
    // ignored.
    BlockKey MaxKeyOf_(const char16_t* table, const String& segmentID, const String& suffix) const
    {
        KR_ASSERT(!segmentID.IsEmpty());
        String text = String(u"SELECT MAX(MAXKEY) FROM {") + table + u"} WHERE BLOCKTYPE=?";
        if (!m_bIgnoreKeySuffixes)
            text += u" AND SUFFIX=?";
        const CommandPtr command = Command(GetConnection(), text);
        Bind(command, u"BLOCKTYPE", segmentID);
        // Follows the same flag as the text above: a value may be bound only if its ? was added.
        if (!m_bIgnoreKeySuffixes)
            Bind(command, u"SUFFIX", StoredSuffix(suffix));
        const RowsPtr rows = Open(command);
        if (rows.IsNull() || rows->GetEOF())
            return {};
        const String value = FirstColumn(rows);
        return IsBlank(value) ? BlockKey() : BlockKey(value);
    }

    // Not owned. The processor's methods create the allocator as a local object, so the processor
    // outlives it.
    KeyRangeProcessor* m_pProcessor;
    bool m_bIgnoreKeySuffixes;
};

// ---- KeyRangeProcessor ----

std::vector<Textura::StringT<char16_t>> KeyRangeProcessor::SegmentTables(const SegmentPtrC& segment)
{
    // Definitions without a table are left out, so an empty result means that the segment has no
    // table to scan. Several definitions sharing one table yield its name several times.
    std::vector<String> tables;
    vosk::ArrayT<Holdwell::CoPtr<KelmarDef::IDocumentDef>> definitions;
    segment->GetDefinitionSet()->GetDocumentDefsBySegment(
        segment->GetID(), vosk::InserterT_<const Holdwell::CoPtr<KelmarDef::IDocumentDef>&>(
                              vosk::ArrayInserterT<Holdwell::CoPtr<KelmarDef::IDocumentDef>>(&definitions)));
    for (int i = 0; i < definitions.Count(); ++i) {
        const String table = definitions[i]->GetSqlDest();
        if (table.IsEmpty())
            continue;
        Lexmoor::CheckSqlName(table, definitions[i]->GetID());
        tables.push_back(table);
    }
    return tables;
}

// Reports failure through `error` and a null result instead of an exception. The allocator is
// built inside the guarded call, so a failure of its constructor is reported the same way.
KelmarDoc::KeyRangePtr KeyRangeProcessor::AllocateKeyRange(const UserKeyRange& range, bool activate,
                                                           Faulter::ExceptionInfoPtr& error)
{
    KelmarDoc::KeyRangePtr result;
    Faulter::SafeExecuteCall(
        [&] {
            KeyRangeAllocator allocator(this);
            result = allocator.AllocateKeyRange(range, activate);
        },
        error);
    if (error)
        result = nullptr;
    return result;
}

// Unlike AllocateKeyRange, this lets exceptions through, among them the one for a segment not yet
// scanned.
bool KeyRangeProcessor::CanAllocateKeyRange(const SegmentPtrC& segment, const String& suffix)
{
    KeyRangeAllocator allocator(this);
    return allocator.CanAllocateKeyRange(segment, suffix);
}

bool KeyRangeProcessor::GetNextKeyRange(const KelmarUser::UserID& userID, const SegmentPtrC& segment,
                                        int count, const String& suffix, KelmarDoc::UserKeyRangePtr& range)
{
    KeyRangeAllocator allocator(this);
    return allocator.GetNextKeyRange(userID, segment, count, suffix, range);
}

// Reads the used keys again and then brings CURRENTKEY of the segment's ranges up to them. The
// order matters, as UpdateCurrentKeys takes its values from KEY_RANGES_USED.
void KeyRangeProcessor::ScanUsedKeys(const SegmentPtrC& pSegment,
                                     const KelmarDoc::ScanProgressEvent& progress)
{
    KR_ASSERT_SET(pSegment, "!pSegment.IsEmpty()");
    // The cached answer goes before the scan starts. If the collector throws, the next question
    // reads the state from the database instead of finding an old true.
    m_ScannedCache.Remove(pSegment->GetID());
    UsedKeyRangeCollector collector(this);
    collector.CollectUsedKeyRanges(pSegment, progress);
    m_ScannedCache.Set(pSegment->GetID(), true);
    KeyRangeAllocator allocator(this);
    allocator.UpdateCurrentKeys(pSegment);
}

// Removes the reservation together with the returned ranges inside it; left behind, those keys
// could still be handed out. The reservation must match both ends, while returned ranges need only
// lie within: deleting 100 to 199 also removes a returned 120 to 125.
void KeyRangeProcessor::DeleteReservedKeyRange(const UserKeyRange& range)
{
    const auto connection = Connection(m_pEnvironment);
    Tablora::Transaction transaction(connection, true);
    for (const char16_t* text :
         {u"DELETE FROM {KEY_RANGES} WHERE USERID=? AND MINKEY=? AND MAXKEY=?",
          u"DELETE FROM {RETURNED_KEY_RANGES} WHERE USERID=? AND MINKEY>=? AND MAXKEY<=?"}) {
        // Both texts take the same three values in the same order, which is what allows one loop
        // to serve them.
        const CommandPtr command = Command(connection, text);
        Bind(command, u"USERID", StoredUser(range.GetUserID()));
        Bind(command, u"MINKEY", range.GetMinKey().GetText());
        Bind(command, u"MAXKEY", range.GetMaxKey().GetText());
        command->Execute();
    }
    transaction.Commit();
}

void KeyRangeProcessor::DeleteAllReservedKeyRanges(const KelmarUser::UserID& userID)
{
    // An empty ID stands for the common user elsewhere in this class; here it is refused, so a
    // missing ID cannot delete the common ranges. This is also why the ID is bound without
    // StoredUser.
    KR_ASSERT(!userID.Get().IsEmpty());
    const auto connection = Connection(m_pEnvironment);
    Tablora::Transaction transaction(connection, true);
    for (const char16_t* text :
         {u"DELETE FROM {KEY_RANGES} WHERE USERID=?", u"DELETE FROM {RETURNED_KEY_RANGES} WHERE USERID=?"}) {
        const CommandPtr command = Command(connection, text);
        Bind(command, u"USERID", userID.Get());
        command->Execute();
    }
    transaction.Commit();
}

// Makes one stored range the active one of its user and type. Both updates share a transaction, so
// other sessions do not see the moment between them in which no range is active.
void KeyRangeProcessor::MakeKeyRangeActive(const UserKeyRange& keyRange)
{
    KR_ASSERT_RANGE(keyRange);
    const auto connection = Connection(m_pEnvironment);
    Tablora::Transaction transaction(connection, true);
    KeyRangeAllocator::LockForAllocation(connection);
    // Checked before the deactivation: for a range that does not exist the second update would
    // change no row, and the user would be left without an active range.
    if (!AllocatedKeyRangeExists(keyRange))
        Faulter::ThrowException(u"Key range \"%s\" for user %s is not allocated.",
                                u"MinKey='" + keyRange.GetMinKey().GetText() + u"' MaxKey='" +
                                    keyRange.GetMaxKey().GetText() + u"'",
                                StoredUser(keyRange.GetUserID()));
    // Has to precede the update below, because it clears ACTIVE on every range of the user and
    // type, including the one being activated.
    DeactivateRanges(keyRange.GetUserID(), keyRange.GetMinKey().GetType());
    const CommandPtr command =
        Command(connection, u"UPDATE {KEY_RANGES} SET ACTIVE=? WHERE USERID=? AND MINKEY=? AND MAXKEY=?");
    command->GetParams_()->CreateParam_(u"ACTIVE", Value(1));
    Bind(command, u"USERID", StoredUser(keyRange.GetUserID()));
    Bind(command, u"MINKEY", keyRange.GetMinKey().GetText());
    Bind(command, u"MAXKEY", keyRange.GetMaxKey().GetText());
    command->Execute();
    transaction.Commit();
}

// Subject to the forward-only rule of WriteCurrentKey: a key at or below the stored one is ignored
// without an error.
void KeyRangeProcessor::SetCurrentKeyForKeyRange(const UserKeyRange& range, const KelmarDef::DocKey& key)
{
    KeyRangeAllocator allocator(this);
    allocator.SetCurrentKeyForKeyRange_(range, BlockKey(key.GetText()));
}

// Asks the database once per segment and then answers from the cache. False is cached too, until
// ScanUsedKeys replaces it.
bool KeyRangeProcessor::UsedKeysCollectedFromDatabase(const SegmentPtrC& segment)
{
    bool scanned = false;
    if (m_ScannedCache.Lookup(segment->GetID(), scanned))
        return scanned;
    scanned = ReadScannedState(segment);
    m_ScannedCache.Set(segment->GetID(), scanned);
    return scanned;
}

// Looks for exactly this range, active or not; one that merely overlaps does not count. An empty
// or invalid range gives false rather than an assertion.
bool KeyRangeProcessor::AllocatedKeyRangeExists(const UserKeyRange& range)
{
    if (range.IsEmpty() || !range.IsValidRange())
        return false;
    const CommandPtr command =
        Command(Connection(m_pEnvironment),
                u"SELECT COUNT(*) FROM {KEY_RANGES} WHERE USERID=? AND MINKEY=? AND MAXKEY=?");
    Bind(command, u"USERID", StoredUser(range.GetUserID()));
    Bind(command, u"MINKEY", range.GetMinKey().GetText());
    Bind(command, u"MAXKEY", range.GetMaxKey().GetText());
    const RowsPtr pRS = Open(command);
    KR_ASSERT_SET(pRS, "!pRS.IsEmpty() && !pRS->IsEmpty()");
    // COUNT(*) returns a row even when nothing matches, so a missing row is a failure and not the
    // answer "none".
    KR_ASSERT(!pRS->GetEOF());
    return Tablora::GetLongValue(Tablora::FieldsC(pRS->GetFields()), Tablora::FieldSpec(0)) != 0;
}

// Clears ACTIVE for all ranges of one user and type, so that a caller can then set a single one.
// Other users' ranges of the type are not touched.
void KeyRangeProcessor::DeactivateRanges(const KelmarUser::UserID& userID, const String& segmentID)
{
    KR_ASSERT(!segmentID.IsEmpty());
    const CommandPtr command = Command(Connection(m_pEnvironment),
                                       u"UPDATE {KEY_RANGES} SET ACTIVE=? WHERE USERID=? AND BLOCKTYPE=?");
    command->GetParams_()->CreateParam_(u"ACTIVE", Value(0));
    Bind(command, u"USERID", StoredUser(userID));
    Bind(command, u"BLOCKTYPE", segmentID);
    command->Execute();
}

// Tests against the ranges of all users, since a key may be reserved only once. `found` is the
// overlapping range with the lowest MINKEY: for 100 to 199 with 50 to 120 and 150 to 160 stored,
// it is 50 to 120 and the state is conflict.
KeyRangeProcessor::AllocatedState KeyRangeProcessor::GetKeysAllocatedState(const UserKeyRange& keyRange,
                                                                           UserKeyRange& found)
{
    KR_ASSERT_RANGE(keyRange);
    // Emptied first, so that `none` does not leave a range from an earlier call in the caller's
    // object.
    found.Empty();
    String text = u"SELECT MINKEY, MAXKEY, USERID FROM {KEY_RANGES} WHERE ";
    if (!m_bIgnoreKeySuffixes)
        text += u"SUFFIX=? AND ";
    text += kOverlap;
    text += u" ORDER BY MINKEY";
    const CommandPtr command = Command(Connection(m_pEnvironment), text);
    // SUFFIX stands before the overlap condition in the text, so its value is bound before those
    // of BindOverlap.
    if (!m_bIgnoreKeySuffixes)
        Bind(command, u"SUFFIX", StoredSuffix(keyRange.GetMinKey().GetSuffix()));
    BindOverlap(command, keyRange);
    const RowsPtr rows = Open(command);
    if (rows.IsNull() || rows->GetEOF())
        return AllocatedState::none;
    found = UserKeyRange(KelmarUser::UserID(Column(rows, u"USERID")), BlockKey(Column(rows, u"MINKEY")),
                         BlockKey(Column(rows, u"MAXKEY")));
    return found == keyRange ? AllocatedState::same : AllocatedState::conflict;
}

// A segment counts as scanned only when each of its tables is recorded. With tables A and B and
// only A recorded the answer is false, so a definition that brings in a new table makes another
// scan necessary.
bool KeyRangeProcessor::ReadScannedState(const SegmentPtrC& pSegment)
{
    KR_ASSERT_SET(pSegment, "!pSegment.IsEmpty()");
    const std::vector<String> tables = SegmentTables(pSegment);
    // Without tables there are no stored keys to look for, so the segment counts as scanned and
    // allocation is not held up.
    if (tables.empty())
        return true;
    const CommandPtr command = Command(
        Connection(m_pEnvironment), u"SELECT TABLENAME FROM {KEY_RANGES_SCANNED_TABLES} WHERE BLOCKTYPE=?");
    Bind(command, u"BLOCKTYPE", pSegment->GetID());
    const RowsPtr rows = Open(command);
    if (rows.IsNull() || rows->GetEOF())
        return false;
    std::set<std::u16string> scanned;
    for (; !rows->GetEOF(); rows->MoveNext()) {
        const String name = Column(rows, u"TABLENAME");
        scanned.insert(std::u16string(name.c_str(), name.Length()));
    }
    // The names are compared exactly, upper and lower case included, with what the scan recorded.
    for (const String& table : tables)
        if (!scanned.count(std::u16string(table.c_str(), table.Length())))
            return false;
    return true;
}

} // namespace KelmarDB
