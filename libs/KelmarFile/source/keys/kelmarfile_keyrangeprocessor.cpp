#include <kelmarfile_keyrangeprocessor.h>

#include <Faulter_Errors.h>
#include <KelmarDef_Segment.h>

namespace KelmarFile {

namespace {

constexpr const char* kFile = "source\\kelmarfile_keyrangeprocessor";

[[noreturn]] void NotImplemented(const char* what)
{
    Faulter::ThrowException("%s is not implemented", what);
}

void CheckSegment(const KeyRangeProcessor::SegmentPtrC& segment, int line)
{
    if (segment.IsNull())
        Faulter::ThrowAssertException("!pSegment.IsEmpty()", kFile, line);
}

} // namespace

KelmarDoc::KeyRangePtr KeyRangeProcessor::AllocateUserKeyRange(const KelmarDoc::UserKeyRange& range, bool,
                                                               Faulter::ExceptionInfoPtr& error)
{
    Faulter::SafeExecuteCall(
        [&] {
            if (range.IsEmpty())
                Faulter::ThrowAssertException("!range.IsEmpty()", kFile, __LINE__);
            if (!range.IsValidRange())
                Faulter::ThrowAssertException("range.IsValidRange()", kFile, __LINE__);
            KelmarDoc::UserKeyRange found;
            GetKeysAllocatedState(range, found);
        },
        error);
    return KelmarDoc::KeyRangePtr();
}

void KeyRangeProcessor::GetKeysAllocatedState(const KelmarDoc::UserKeyRange&, KelmarDoc::UserKeyRange&)
{
    NotImplemented("KeyRangeProcessor::GetKeysAllocatedState");
}

bool KeyRangeProcessor::AllocateKeyRange(const KelmarUser::UserID& userID, const SegmentPtrC& segment,
                                         int count, const String&, KelmarDoc::UserKeyRangePtr&)
{
    CheckSegment(segment, __LINE__);
    if (count <= 0)
        Faulter::ThrowAssertException("nCount > 0", kFile, __LINE__);
    KeyRangeAllocator(this).GetMaxReservedKey(userID, segment->GetID());
}

bool KeyRangeProcessor::CanAllocateKeyRange(const SegmentPtrC& segment, const String&)
{
    CheckSegment(segment, __LINE__);
    return UsedKeysCollectedFromDatabase(segment);
}

void KeyRangeProcessor::CollectUsedKeys(const SegmentPtrC& segment,
                                        const KelmarDoc::ScanProgressEvent& progress)
{
    CheckSegment(segment, __LINE__);
    m_Collected.erase(std::u16string(segment->GetID().c_str(), segment->GetID().Length()));
    UsedKeyRangeCollector collector(this);
    collector.CollectUsedKeyRanges(segment, progress);
}

void KeyRangeProcessor::DeleteReservedKeyRange(const KelmarDoc::UserKeyRange&)
{
    NotImplemented("KeyRangeProcessor::DeleteReservedKeyRange");
}

void KeyRangeProcessor::DeleteAllReservedKeyRanges(const KelmarUser::UserID&)
{
    NotImplemented("KeyRangeProcessor::DeleteAllReservedKeyRanges");
}

void KeyRangeProcessor::MakeKeyRangeActive(const KelmarDoc::UserKeyRange&)
{
    NotImplemented("KeyRangeProcessor::MakeKeyRangeActive");
}

void KeyRangeProcessor::SetCurrentKeyForKeyRange(const KelmarDoc::UserKeyRange& range,
                                                 const KelmarDef::DocKey& key)
{
    KeyRangeAllocator(this).SetCurrentKeyForKeyRange_(range, KelmarDef::BlockKey(key.GetText()));
}

bool KeyRangeProcessor::UsedKeysCollectedFromDatabase(const SegmentPtrC&)
{
    NotImplemented("KeyRangeProcessor::UsedKeysCollectedFromDatabase");
}

bool KeyRangeProcessor::HasCollectedFlag(const String& segmentID) const
{
    return m_Collected.count(std::u16string(segmentID.c_str(), segmentID.Length())) != 0;
}

// ---- the allocator --------------------------------------------------------------------

KeyRangeAllocator::KeyRangeAllocator(KeyRangeProcessor* pRangeProcessor) : m_pRangeProcessor(pRangeProcessor)
{
    if (m_pRangeProcessor == nullptr)
        Faulter::ThrowAssertException("pRangeProcessor != NULL", kFile, __LINE__);
    m_bIgnoreKeySuffixes = m_pRangeProcessor->GetIgnoreKeySuffixes();
}

void KeyRangeAllocator::GetMaxReservedKey(const KelmarUser::UserID&, const Textura::StringT<char16_t>&)
{
    NotImplemented("KeyRangeAllocator::GetMaxReservedKey");
}

void KeyRangeAllocator::GetMaxUsedKey(const Textura::StringT<char16_t>&)
{
    NotImplemented("KeyRangeAllocator::GetMaxUsedKey");
}

void KeyRangeAllocator::GetMaxBlockKey(const KelmarDoc::UserKeyRange&, bool)
{
    NotImplemented("KeyRangeAllocator::GetMaxBlockKey");
}

void KeyRangeAllocator::SaveNewKeyRange(const KelmarDoc::UserKeyRange&, bool)
{
    NotImplemented("KeyRangeAllocator::SaveNewKeyRange");
}

void KeyRangeAllocator::UpdateCurrentKeys(const Textura::StringT<char16_t>&)
{
    NotImplemented("KeyRangeAllocator::UpdateCurrentKeys");
}

void KeyRangeAllocator::SetCurrentKeyForKeyRange_(const KelmarDoc::UserKeyRange&, const KelmarDef::BlockKey&)
{
    NotImplemented("KeyRangeAllocator::SetCurrentKeyForKeyRange_");
}

// ---- the collector --------------------------------------------------------------------

void UsedKeyRangeCollector::CollectUsedKeyRanges(const Holdwell::CoPtrC<KelmarDef::ISegment>&,
                                                 const KelmarDoc::ScanProgressEvent&)
{
    NotImplemented("UsedKeyRangeCollector::CollectUsedKeyRanges");
}

} // namespace KelmarFile
