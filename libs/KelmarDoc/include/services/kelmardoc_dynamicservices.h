// What the request services of a session share: the registry of dynamic services
// that a back end's environment creates, and the guard that keeps block keys from
// going back to the key generator while their blocks move.
#pragma once

#include <kelmardoc_interfaces.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <vosk_Arrays.h>
#include <vosk_DynamicServices.h>

namespace KelmarDoc {

class Block;

// A new, empty registry with one reference. The environments pass their session's
// IsThreadSafe; the registry takes no lock of its own whatever the flag says.
Holdwell::CoPtr<vosk::IDynamicServices> CreateDynamicServices(bool threadSafe);

// Keeps the keys of a block (and of the blocks below it) locked in the session's key
// generator for the guard's scope, so that removing the block on the way to its new
// place does not give the keys away while it still uses them. The block's own key
// is locked first and unlocked first, its descendants' keys follow in tree order.
// Used on one thread.
//
// A constructor that fails while locking unlocks what it had locked before the error
// passes; the destructor tries every key even when one unlock fails, so no key stays
// locked for good.
class KeyGenerator_LockReturnKey
{
public:
    KeyGenerator_LockReturnKey(Holdwell::CoPtr<IKeyGenerator> generator, const KelmarDef::BlockKey& key,
                               bool lock);
    KeyGenerator_LockReturnKey(Holdwell::CoPtr<IKeyGenerator> generator, Holdwell::AutoPtrC<Block> block,
                               bool includeDescendants, bool lock);
    ~KeyGenerator_LockReturnKey();
    KeyGenerator_LockReturnKey(const KeyGenerator_LockReturnKey&) = delete;
    KeyGenerator_LockReturnKey& operator=(const KeyGenerator_LockReturnKey&) = delete;

private:
    // Locks the keys from the front; on failure unlocks those locked and raises again.
    void Lock_(const vosk::ArrayT<KelmarDef::BlockKey>& keys);
    void UnlockAll_() noexcept;

    Holdwell::CoPtr<IKeyGenerator> m_pGenerator;
    // The keys locked so far, in locking order.
    vosk::ArrayT<KelmarDef::BlockKey> m_Keys;
};

} // namespace KelmarDoc
