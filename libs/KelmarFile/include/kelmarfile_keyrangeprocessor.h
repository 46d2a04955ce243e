// The key-range processor of a file store: the steps of the SQL store's processor,
// stopped at the first that needs stored key ranges, which a file store does not
// have. Every storage step raises "<class>::<step> is not implemented"; user key
// range allocation reports its failure in the caller's error slot instead.
//
//   | operation                     | stops at                                        |
//   |-------------------------------|-------------------------------------------------|
//   | AllocateUserKeyRange          | KeyRangeProcessor::GetKeysAllocatedState (slot) |
//   | AllocateKeyRange (a count)    | KeyRangeAllocator::GetMaxReservedKey            |
//   | CanAllocateKeyRange           | KeyRangeProcessor::UsedKeysCollectedFromDatabase|
//   | CollectUsedKeys               | UsedKeyRangeCollector::CollectUsedKeyRanges     |
//   | SetCurrentKeyForKeyRange      | KeyRangeAllocator::SetCurrentKeyForKeyRange_    |
//   | UsedKeysCollectedFromDatabase, MakeKeyRangeActive, DeleteReservedKeyRange,      |
//   | DeleteAllReservedKeyRanges    | their own texts, at once                        |
#pragma once

#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyrangecollector.h>
#include <kelmardoc_keyservice.h>

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

#include <map>
#include <string>

namespace KelmarDef {
struct ISegment;
}

namespace KelmarFile {

class KeyRangeProcessor
{
public:
    using String = Textura::StringT<char16_t>;
    using SegmentPtrC = Holdwell::CoPtrC<KelmarDef::ISegment>;

    explicit KeyRangeProcessor(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}
    KeyRangeProcessor(const KeyRangeProcessor&) = delete;
    KeyRangeProcessor& operator=(const KeyRangeProcessor&) = delete;

    vosk::IServiceEnvironment* GetEnvironment() const { return m_pEnvironment; }
    bool GetIgnoreKeySuffixes() const { return m_bIgnoreKeySuffixes; }

    // Never raises: "!range.IsEmpty()", "range.IsValidRange()" or the storage step's
    // text lands in `error`, and the result is empty.
    KelmarDoc::KeyRangePtr AllocateUserKeyRange(const KelmarDoc::UserKeyRange& range, bool activate,
                                                Faulter::ExceptionInfoPtr& error);
    // "!pSegment.IsEmpty()" and "nCount > 0" first; `range` is left as it was.
    bool AllocateKeyRange(const KelmarUser::UserID& userID, const SegmentPtrC& segment, int count,
                          const String& suffix, KelmarDoc::UserKeyRangePtr& range);
    bool CanAllocateKeyRange(const SegmentPtrC& segment, const String& suffix);
    // Drops the segment's collected flag before the collection fails.
    void CollectUsedKeys(const SegmentPtrC& segment, const KelmarDoc::ScanProgressEvent& progress);
    void DeleteReservedKeyRange(const KelmarDoc::UserKeyRange& range);
    void DeleteAllReservedKeyRanges(const KelmarUser::UserID& userID);
    void MakeKeyRangeActive(const KelmarDoc::UserKeyRange& range);
    void SetCurrentKeyForKeyRange(const KelmarDoc::UserKeyRange& range, const KelmarDef::DocKey& key);
    bool UsedKeysCollectedFromDatabase(const SegmentPtrC& segment);
    [[noreturn]] void GetKeysAllocatedState(const KelmarDoc::UserKeyRange& range,
                                            KelmarDoc::UserKeyRange& found);

    // Whether the segment has its collected flag (nothing sets one in a file store).
    bool HasCollectedFlag(const String& segmentID) const;

private:
    std::map<std::u16string, bool> m_Collected;
    vosk::IServiceEnvironment* m_pEnvironment;
    bool m_bIgnoreKeySuffixes = false;
};

// The table work of one call, bound to its processor; each step raises its text.
class KeyRangeAllocator
{
public:
    // "pRangeProcessor != NULL".
    explicit KeyRangeAllocator(KeyRangeProcessor* pRangeProcessor);

    [[noreturn]] void GetMaxReservedKey(const KelmarUser::UserID& userID,
                                        const Textura::StringT<char16_t>& segment);
    [[noreturn]] void GetMaxUsedKey(const Textura::StringT<char16_t>& segment);
    [[noreturn]] void GetMaxBlockKey(const KelmarDoc::UserKeyRange& range, bool activate);
    [[noreturn]] void SaveNewKeyRange(const KelmarDoc::UserKeyRange& range, bool activate);
    [[noreturn]] void UpdateCurrentKeys(const Textura::StringT<char16_t>& segment);
    [[noreturn]] void SetCurrentKeyForKeyRange_(const KelmarDoc::UserKeyRange& range,
                                                const KelmarDef::BlockKey& key);

    KeyRangeProcessor* GetProcessor() const { return m_pRangeProcessor; }
    bool GetIgnoreKeySuffixes() const { return m_bIgnoreKeySuffixes; }

private:
    KeyRangeProcessor* m_pRangeProcessor;
    bool m_bIgnoreKeySuffixes;
};

// The collection of the keys a segment's stored documents use, made for one
// collection.
class UsedKeyRangeCollector : public KelmarDoc::KeyRangeCollector
{
public:
    explicit UsedKeyRangeCollector(KeyRangeProcessor* processor) : m_pProcessor(processor) {}
    [[noreturn]] void CollectUsedKeyRanges(const Holdwell::CoPtrC<KelmarDef::ISegment>& segment,
                                           const KelmarDoc::ScanProgressEvent& progress);
    KeyRangeProcessor* GetProcessor() const { return m_pProcessor; }

private:
    KeyRangeProcessor* m_pProcessor;
};

} // namespace KelmarFile
