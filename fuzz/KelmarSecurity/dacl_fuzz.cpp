// Access-control lists read from any bytes, as UTF-8 and as UTF-16: a read ends
// normally or with the reader's error, and a list read without error holds only
// entries the writers can write (a kind 0–2, an access type 0–3, a trustee id for
// every kind but everyone).
#include <Faulter_Errors.h>
#include <Holdwell_AutoPtr.h>
#include <KelmarSecurity_DACLReader.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(const Holdwell::CoPtr<KelmarSecurity::IDACL>& dacl)
{
    for (auto it = dacl->GetACEs(); !it.AtEnd(); it.Next()) {
        const auto ace = it.c_At();
        const int kind = ace->GetSIDType();
        const int access = ace->GetAccessType();
        if (kind < 0 || kind > 2 || access < 0 || access > 3)
            std::abort();
        if (kind != KelmarUser::tEveryone && ace->GetTrusteeID().Get().IsEmpty())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vosk::ArrayT<unsigned char> bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes.Add(data[i]);
    Holdwell::AutoPtr<KelmarSecurity::DACLReader> reader(
        new Holdwell::AutoObjectBase<KelmarSecurity::DACLReader>(false));
    for (Markwell::XMLEncoding encoding : {Markwell::XMLUTF8, Markwell::XMLUTF16}) {
        const auto dacl = KelmarSecurity::CreateDACL();
        try {
            reader->ReadFromByteArray_(bytes, encoding, dacl);
            Check(dacl);
        } catch (const Faulter::InformativeException&) {
        }
    }
    return 0;
}
