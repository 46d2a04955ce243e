// The services of a session's environment that the document layer calls.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace KelmarDoc {

class Block;

// Hands out new block keys from the key ranges of the current user and takes unused
// ones back. Found with Session::GetService<IKeyGenerator>().
struct IKeyGenerator : public IUnknown
{
    // The next unused key of the current user's range for the segment `text` names
    // (the text comes from the block definition).
    virtual KelmarDef::BlockKey GenerateKey(const Textura::StringT<char16_t>& text) = 0;
    // While a key is locked, ReturnKey ignores it.
    virtual void LockReturnKey(const KelmarDef::BlockKey& key) = 0;
    // Takes the key out of what the current user's ranges may still hand out.
    virtual void MarkKeyUsed(const KelmarDef::BlockKey& key) = 0;
    // Gives an unused key back; nothing for an empty or a locked key.
    virtual void ReturnKey(const KelmarDef::BlockKey& key) = 0;
    // ReturnKey for the block's key and, with `includeDescendants`, for the key of
    // every block below it.
    virtual void ReturnBlockKeys(const Holdwell::AutoPtrC<Block>& block, bool includeDescendants) = 0;
    virtual void UnlockReturnKey(const KelmarDef::BlockKey& key) = 0;

protected:
    ~IKeyGenerator() = default;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IKeyGenerator, 0x1F4AE43E, 0xEFC9, 0x4778, 0x84, 0x76, 0x57, 0x11, 0x7F, 0x92,
                     0xD3, 0xF3);
