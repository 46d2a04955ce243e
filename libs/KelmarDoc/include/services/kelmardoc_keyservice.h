// The key service: the session's window onto the back end's key ranges. It finds the
// user key range that holds a document key, moves a range's current key forward and
// gives the documents of a user's ranges to that user. Every operation but
// GetIgnoreKeySuffixes and UpdateCurrentKeysFromDocument is one request to
// "Kelmar/KeyService"; keys travel as their texts:
//
//   | request                                | parameters                         | results |
//   |----------------------------------------|------------------------------------|----------------------------|
//   | "FindKeyRangeByDocKey"                 | "Key", "IgnoreSuffix" (bool)       | found: "Result" (true), |
//   |                                        |                                    | "UserID", "MinKey", | |
//   |                                    | "MaxKey", "CurrentKey",    | | | | "IsActive"; else none      | |
//   "SetCurrentKeyForKeyRange"             | "UserID", "MinKey", "MaxKey", "Key"| none | |
//   "SetIgnoreKeySuffixes"                 | "Value" (bool)                     | none | |
//   "UpdateAllDocumentsOwnerFromKeyRange"  | "UserId"                           | none | |
//   "UpdateDocumentsOwnerFromKeyRange"     | "UserId", "DocumentDefID"          | none |
//
// The user parameter is "UserID" in the first two and "UserId" in the owner updates:
// the handlers read exactly these names. Errors of the request machinery or of the
// handler reach the caller unchanged. The service takes no lock: each call works on
// a request of its own.
#pragma once

#include <kelmardoc_keyrange.h>

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarDef {
struct ISegment;
}

namespace KelmarDoc {

class Document;

using UserKeyRangePtr = Holdwell::RefPtr<UserKeyRange>;
using UserKeyRangePtrArray = vosk::ArrayT<UserKeyRangePtr>;

// The progress of a used-key scan: (always 0, rows of the table, rows done, text).
using ScanProgressEvent = vosk::ClosureT<void(int, int, int, const Textura::StringT<char16_t>&)>;

// The back end's own key service, which holds the key generators and the bookkeeping
// of KEY_RANGES: allocation, activation, deletion and proposals of ranges, and the
// scan of the keys the stored documents use. Operations in slot order.
struct ILocalKeyService : public IUnknown
{
    using String = Textura::StringT<char16_t>;
    using SegmentPtrC = Holdwell::CoPtrC<KelmarDef::ISegment>;

    // The allocated range; empty, with the error in `error`, when it failed.
    virtual KeyRangePtr AllocateKeyRange(const UserKeyRange& range, bool activate,
                                         Faulter::ExceptionInfoPtr& error) = 0;
    virtual bool CanAllocateKeyRange(const SegmentPtrC& segment, const String& suffix) = 0;
    virtual void ScanUsedKeys(const SegmentPtrC& segment, const ScanProgressEvent& progress) = 0;
    virtual void DeleteKeyRange(const UserKeyRange& range) = 0;
    virtual void DeleteUserKeyRanges(const KelmarUser::UserID& userID) = 0;
    virtual void ReleaseKeyGenerators() = 0;
    virtual bool FindKeyRangeByDocKey(const KelmarDef::DocKey& key, UserKeyRange& range,
                                      bool ignoreSuffix) = 0;
    // All block types.
    virtual bool FindUserKeyRanges(const KelmarUser::UserID& userID, UserKeyRangePtrArray& ranges,
                                   bool onlyNotUsedUp) = 0;
    virtual bool FindUserKeyRanges(const KelmarUser::UserID& userID, const String& blockType,
                                   UserKeyRangePtrArray& ranges, bool onlyNotUsedUp) = 0;
    virtual bool GetIgnoreKeySuffixes() const = 0;
    virtual KeyRangePtr GetKeyRange(const String& blockType, const KelmarUser::UserID& userID,
                                    const String& sessionID, int count) = 0;
    virtual bool IsKeyRangeUsed(const KeyRange& range) = 0;
    virtual bool FindUsedKeyRange(const KeyRange& range, KeyRange& used) = 0;
    virtual bool ProposeNewKeyRange(const KelmarUser::UserID& userID, const SegmentPtrC& segment, int count,
                                    const String& suffix, UserKeyRangePtr& range) = 0;
    virtual void ActivateKeyRange(const UserKeyRange& range) = 0;
    virtual void ReturnKeyRange(const String& blockType, const String& sessionID,
                                const KelmarUser::UserID& userID, const KeyRange& range) = 0;
    virtual void SetCurrentKeyForKeyRange(const UserKeyRange& range, const KelmarDef::DocKey& key) = 0;
    virtual void SetUserKeyRanges(const KelmarUser::UserID& userID, const UserKeyRangePtrArray& ranges) = 0;
    virtual bool IsScannedForUsedKeys(const SegmentPtrC& segment) = 0;

protected:
    ~ILocalKeyService() = default;
};

struct IKeyService : public IUnknown
{
    // True and the range assigned to `range` when the key lies in a user key range;
    // false leaves `range` as it was.
    virtual bool FindKeyRangeByDocKey(const KelmarDef::DocKey& key, UserKeyRange& range,
                                      bool ignoreSuffix) = 0;
    // The flag last set here; sends nothing.
    virtual bool GetIgnoreKeySuffixes() const = 0;
    virtual void SetCurrentKeyForKeyRange(const UserKeyRange& range, const KelmarDef::DocKey& key) = 0;
    // Keeps the flag, then sends it (the back end may ignore it).
    virtual void SetIgnoreKeySuffixes(bool ignore) = 0;
    virtual void UpdateAllDocumentsOwnerFromKeyRange(KelmarUser::UserID userID) = 0;
    // Moves the current key of every range that holds a key of the document up to
    // the highest of its keys there, so that keys a document brought with it (by
    // import, say) are never handed out again. An error ends the walk; ranges moved
    // before it stay moved.
    virtual void UpdateCurrentKeysFromDocument(Holdwell::AutoPtrC<Document> document) = 0;
    virtual void UpdateDocumentsOwnerFromKeyRange(KelmarUser::UserID userID,
                                                  Textura::StringT<char16_t> documentDefID) = 0;

protected:
    ~IKeyService() = default;
};

// One per session, made by the back end's environment, which owns it: the service
// keeps the environment without a reference.
Holdwell::CoPtr<IKeyService> CreateKeyService(vosk::IServiceEnvironment* environment);

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IKeyService, 0x145D037C, 0x0861, 0x4362, 0x86, 0xFB, 0xFD, 0x67, 0xAB, 0x13,
                     0xE2, 0xDA);
PLATFORM_DEFINE_UUID(KelmarDoc::ILocalKeyService, 0x5C2E81A7, 0x4B3D, 0x4E6F, 0x9D, 0x17, 0x62, 0xA4, 0x0B,
                     0xC3, 0x58, 0xF1);
