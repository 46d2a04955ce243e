// The registry of dynamic services behind CreateDynamicServices.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <vosk_DynamicServices.h>
#include <vosk_HashMaps.h>

#include <platform/com.h>

#include <bit>
#include <cstdint>

namespace KelmarDoc_Impl {

// Interface ids as hash keys. The hash folds Data1, Data2, Data3 and Data4[0..3],
// each zero-extended to 32 bits, as h = rotl(h ^ part, 5) from h = 0, and keeps 31
// bits; Data4[4..7] do not enter it, so ids that differ only there share a bucket
// and are told apart by Equal, which compares every field.
struct HashTraits_GUID
{
    static int HashValue(const GUID& id)
    {
        const std::uint32_t parts[] = {id.Data1,    id.Data2,    id.Data3,   id.Data4[0],
                                       id.Data4[1], id.Data4[2], id.Data4[3]};
        std::uint32_t h = 0;
        for (const std::uint32_t part : parts)
            h = std::rotl(h ^ part, 5);
        return static_cast<int>(h & 0x7FFFFFFFu);
    }
    static bool Equal(const GUID& a, const GUID& b) { return IsEqualGUID(a, b); }
};

// Takes no lock of its own: code that registers a service while other threads look
// services up serialises itself.
class DynamicServices : public Holdwell::UnknownImplBase, public vosk::IDynamicServices
{
public:
    void RegisterService(const GUID& iid, Holdwell::CoPtr<IUnknown> service) override;
    bool FindService(const GUID& iid, Holdwell::CoPtr<IUnknown>& service) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    vosk::HashMapT<GUID, Holdwell::CoPtr<IUnknown>, HashTraits_GUID> m_Services;
};

} // namespace KelmarDoc_Impl
