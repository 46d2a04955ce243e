// Key-range interfaces of the document layer that only the network client
// implements: the per-key-type generator that holds one reserved range of the
// server, and the session's remote key service for key-range maintenance. Both list
// their operations in slot order after the IUnknown operations; QueryInterface_
// belongs to the implementing class, as for IKeyGenerator.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>
#include <kelmardoc_keyservice.h>
#include <platform/com.h>
#include <vosk_Arrays.h>

namespace KelmarDoc {

// Hands out the keys of one range reserved on the server for one key type and asks
// for the next range when it is used up.
struct IClientKeyGenerator : public IUnknown
{
    // Forgets the held range; nothing is sent to the server.
    virtual void Clear() = 0;
    // The next key of the held range; reserves a new range when none is left.
    virtual KelmarDef::KeyT<KelmarDef::BlockKeyTraits> GenerateKey() = 0;
    // From the current to the last key, or an empty pointer when nothing is left; the
    // generator keeps its keys.
    virtual Holdwell::RefPtr<KeyRange> GetRemainingKeyRange() = 0;
    // Gives the rest back to the server and reserves a new range.
    virtual void RenewKeyRange() = 0;
    // Takes keys back: into the held range when it can absorb them, else to the server.
    virtual void ReturnKeyRange(const KeyRange& range) = 0;

protected:
    ~IClientKeyGenerator() = default;
};

// Key-range maintenance of a session that works through the document server.
struct IRemoteKeyService : public IUnknown
{
    // When logged on, gives all remaining ranges back; then drops every generator.
    virtual void ResetKeyGenerators() = 0;
    // Empties `merged`, sends the ranges with `text`; true with the server's ranges in
    // `merged` when it merged them.
    virtual bool MergeUserKeyRanges(const Textura::StringT<char16_t>& text,
                                    const UserKeyRangePtrArray& ranges, UserKeyRangePtrArray& merged) = 0;
    // Every generator gives its rest back and reserves a new range.
    virtual void RenewKeyRanges() = 0;

protected:
    ~IRemoteKeyService() = default;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IClientKeyGenerator, 0x72BCFA2E, 0xA532, 0x4B96, 0xBC, 0xDB, 0x2A, 0x09, 0xA0,
                     0x72, 0xD6, 0xD7);
PLATFORM_DEFINE_UUID(KelmarDoc::IRemoteKeyService, 0x6D2B9F40, 0x1E83, 0x4C57, 0xA6, 0x0D, 0x92, 0x3F, 0x71,
                     0xC8, 0x25, 0xEB);
