// The key-range maintenance of a client session: the document library's interface that
// only the network client implements and uses. The session's environment answers it
// with its network key service.
#pragma once

#include <kelmardoc_keyservice.h>

#include <Textura_String.h>

#include <platform/com.h>

namespace KelmarDoc {

struct IRemoteKeyService : public IUnknown
{
    // When logged on, gives all remaining ranges back; then drops every generator.
    virtual void ResetKeyGenerators() = 0;
    // Empties `merged`, sends the ranges with `text`; true with the server's ranges in
    // `merged` when it merged them.
    virtual bool MergeUserKeyRanges(const Textura::StringT<char16_t>& text,
                                    const UserKeyRangePtrArray& ranges, UserKeyRangePtrArray& merged) = 0;
    // Every generator gives its remaining range back and takes a new one.
    virtual void RenewKeyRanges() = 0;

protected:
    ~IRemoteKeyService() = default;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IRemoteKeyService, 0x6D2B9F40, 0x1E83, 0x4C57, 0xA6, 0x0D, 0x92, 0x3F, 0x71,
                     0xC8, 0x25, 0xEB);
