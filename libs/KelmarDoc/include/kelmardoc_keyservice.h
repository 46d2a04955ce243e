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

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarDoc {

class Document;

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
