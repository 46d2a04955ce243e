#include "kelmardoc_dynamicservices.h"
#include "kelmardoc_dynamicservicesimpl.h"
#include "sessions/kelmardoc_keyrangehelpers.h"

#include <kelmardoc_block.h>

#include <Faulter_Errors.h>

namespace KelmarDoc_Impl {

namespace {

constexpr char kFile[] = "kelmardoc_dynamicservices";

} // namespace

void DynamicServices::RegisterService(const GUID& iid, Holdwell::CoPtr<IUnknown> p)
{
    KELMARDOC_ASSERT(!p.IsNull(), "!p.IsEmpty()", kFile);
    m_Services.Set(iid, p);
}

bool DynamicServices::FindService(const GUID& iid, Holdwell::CoPtr<IUnknown>& service)
{
    return m_Services.Lookup(iid, service);
}

HRESULT DynamicServices::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<vosk::IDynamicServices>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace KelmarDoc_Impl

namespace KelmarDoc {

namespace {

constexpr char kFile[] = "kelmardoc_dynamicservices";

} // namespace

Holdwell::CoPtr<vosk::IDynamicServices> CreateDynamicServices(bool)
{
    return Holdwell::CoPtr<vosk::IDynamicServices>(
        new Holdwell::UnknownImplT<KelmarDoc_Impl::DynamicServices>);
}

KeyGenerator_LockReturnKey::KeyGenerator_LockReturnKey(Holdwell::CoPtr<IKeyGenerator> generator,
                                                       const KelmarDef::BlockKey& key, bool lock)
    : m_pGenerator(std::move(generator))
{
    KELMARDOC_ASSERT(!m_pGenerator.IsNull(), "!m_pGenerator.IsEmpty()", kFile);
    if (!lock)
        return;
    vosk::ArrayT<KelmarDef::BlockKey> keys;
    keys.Add(key);
    Lock_(keys);
}

KeyGenerator_LockReturnKey::KeyGenerator_LockReturnKey(Holdwell::CoPtr<IKeyGenerator> generator,
                                                       Holdwell::AutoPtrC<Block> block,
                                                       bool includeDescendants, bool lock)
    : m_pGenerator(std::move(generator))
{
    KELMARDOC_ASSERT(!m_pGenerator.IsNull(), "!m_pGenerator.IsEmpty()", kFile);
    KELMARDOC_ASSERT(!block.IsNull(), "!block.IsEmpty()", kFile);
    if (!lock)
        return;
    vosk::ArrayT<KelmarDef::BlockKey> keys;
    if (includeDescendants)
        block->CollectDescendantBlockKeys(keys);
    keys.InsertAt(0, block->GetKey());
    Lock_(keys);
}

KeyGenerator_LockReturnKey::~KeyGenerator_LockReturnKey()
{
    UnlockAll_();
}

// A key joins the list only once the generator has locked it, so that the list is
// exactly what must be unlocked. The destructor does not run for a constructor that
// raises: the keys locked before the failure are unlocked here.
void KeyGenerator_LockReturnKey::Lock_(const vosk::ArrayT<KelmarDef::BlockKey>& keys)
{
    try {
        for (int i = 0; i < keys.Count(); ++i) {
            m_pGenerator->LockReturnKey(keys[i]);
            m_Keys.Add(keys[i]);
        }
    } catch (...) {
        UnlockAll_();
        throw;
    }
}

// Every key is tried: one that cannot be unlocked must not keep the others locked,
// or the generator would never take them back.
void KeyGenerator_LockReturnKey::UnlockAll_() noexcept
{
    for (int i = 0; i < m_Keys.Count(); ++i) {
        try {
            m_pGenerator->UnlockReturnKey(m_Keys[i]);
        } catch (...) {
        }
    }
    m_Keys.RemoveAll();
}

} // namespace KelmarDoc
