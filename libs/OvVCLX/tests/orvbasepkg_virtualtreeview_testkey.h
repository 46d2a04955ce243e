// The objects of the virtual tree's tests, scene and benchmark: a vosk::IHash over a
// string key, equal to another such object of the same key, hashed by std::hash.
#pragma once

#include <Holdwell_ComObj.h>
#include <vosk_Hash.h>

#include <functional>
#include <string>

namespace OvVclxTest {

class TestKey : public Holdwell::UnknownImplBase, public vosk::IHash
{
public:
    explicit TestKey(std::string key) : m_key(std::move(key)) {}
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    HRESULT QueryInterface_(REFIID iid, void** out) override
    {
        if (Holdwell::AnswerInterface<vosk::IHash>(iid, this, out))
            return S_OK;
        *out = nullptr;
        return E_NOINTERFACE;
    }
    bool IsEqual(const Holdwell::CoPtr<IUnknown>& other) const override
    {
        const TestKey* key = Of(other.Get());
        return key && key->m_key == m_key;
    }
    int GetHashValue() const override { return int(std::hash<std::string>{}(m_key)&0x7FFFFFFF); }
    const std::string& Key() const { return m_key; }

    // The key object behind any of its interfaces; null for another object or none.
    static const TestKey* Of(const IUnknown* object)
    {
        void* hash = nullptr;
        if (!object || const_cast<IUnknown*>(object)->QueryInterface(uuidT<vosk::IHash>::uuid(), &hash) < 0 ||
            !hash)
            return nullptr;
        const Holdwell::CoPtr<vosk::IHash> held(static_cast<vosk::IHash*>(hash), false);
        return dynamic_cast<const TestKey*>(held.Get());
    }

private:
    std::string m_key;
};

inline Holdwell::CoPtr<vosk::IHash> Obj(const std::string& key)
{
    return Holdwell::CoPtr<vosk::IHash>(new Holdwell::UnknownImplT<TestKey>(key));
}

} // namespace OvVclxTest
