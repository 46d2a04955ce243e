// The bookkeeping of KEY_RANGES behind the local key service: allocation after an
// overlap check, activation, deletion, proposals of the next free range, the current
// key of a range and the scanned state of each segment's document tables.
//
// Rows as this processor writes them:
//
//   | column     | value                                                           |
//   |------------|-----------------------------------------------------------------|
//   | USERID     | the range's user ID; the empty user ID as "Common"               |
//   | BLOCKTYPE  | the type part of MinKey (the segment ID)                         |
//   | CURRENTKEY | the last key in use in the range; " " for none                   |
//   | ACTIVE     | 1 for the one active range of a user and block type, else 0      |
//   | SUFFIX     | the suffix of MaxKey; " " for none                               |
//
// Invariants: CURRENTKEY never moves backwards (a write lands only where the row holds
// NULL, a blank or a lower key), so keys that a generator holds are never handed out
// again; allocation and activation each run in one transaction that excludes a
// concurrent allocation. The processor has no lock: the local key service serialises
// the calls.
#pragma once

#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyservice.h>

#include <Faulter_ExceptionInfo.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>
#include <vosk_HashMaps.h>
#include <vosk_ServiceEnvironment.h>

#include <vector>

namespace KelmarDef {
struct ISegment;
}

namespace KelmarDB {

class KeyRangeProcessor
{
public:
    using String = Textura::StringT<char16_t>;
    using SegmentPtrC = Holdwell::CoPtrC<KelmarDef::ISegment>;
    using UserKeyRange = KelmarDoc::UserKeyRange;

    enum class AllocatedState
    {
        none = 0,
        same = 1,
        conflict = 2
    };

    // `environment` outlives the processor; it is not counted.
    explicit KeyRangeProcessor(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}
    ~KeyRangeProcessor() { m_ScannedCache.RemoveAll(); }
    KeyRangeProcessor(const KeyRangeProcessor&) = delete;
    KeyRangeProcessor& operator=(const KeyRangeProcessor&) = delete;

    vosk::IServiceEnvironment* GetEnvironment() const { return m_pEnvironment; }
    bool GetIgnoreKeySuffixes() const { return m_bIgnoreKeySuffixes; }
    void SetIgnoreKeySuffixes(bool ignore) { m_bIgnoreKeySuffixes = ignore; }

    // Never raises: a failure is stored into `error` and the result is empty.
    KelmarDoc::KeyRangePtr AllocateKeyRange(const UserKeyRange& range, bool activate,
                                            Faulter::ExceptionInfoPtr& error);
    bool CanAllocateKeyRange(const SegmentPtrC& segment, const String& suffix);
    // Rewrites the segment's used ranges and scanned tables, then moves CURRENTKEY of
    // every range the used ranges meet up to the highest used key inside it.
    void ScanUsedKeys(const SegmentPtrC& segment, const KelmarDoc::ScanProgressEvent& progress);
    // The row and the returned ranges inside it, in one transaction.
    void DeleteReservedKeyRange(const UserKeyRange& range);
    void DeleteAllReservedKeyRanges(const KelmarUser::UserID& userID);
    // A proposal; nothing is stored and no overlap is checked.
    bool GetNextKeyRange(const KelmarUser::UserID& userID, const SegmentPtrC& segment, int count,
                         const String& suffix, KelmarDoc::UserKeyRangePtr& range);
    void MakeKeyRangeActive(const UserKeyRange& range);
    void SetCurrentKeyForKeyRange(const UserKeyRange& range, const KelmarDef::DocKey& key);
    bool UsedKeysCollectedFromDatabase(const SegmentPtrC& segment);

    bool AllocatedKeyRangeExists(const UserKeyRange& range);
    void DeactivateRanges(const KelmarUser::UserID& userID, const String& blockType);
    AllocatedState GetKeysAllocatedState(const UserKeyRange& range, UserKeyRange& found);
    bool ReadScannedState(const SegmentPtrC& segment);

    // The non-empty table names of the document definitions of the segment's set that
    // hold the segment, each passed through the SQL-name check.
    static std::vector<String> SegmentTables(const SegmentPtrC& segment);

private:
    vosk::HashMapT<String, bool, vosk::HashTableTraits_Default<char16_t>> m_ScannedCache;
    vosk::IServiceEnvironment* m_pEnvironment;
    bool m_bIgnoreKeySuffixes = false;
};

} // namespace KelmarDB
