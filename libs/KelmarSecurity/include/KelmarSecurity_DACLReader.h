// Reads the XML form of an access-control list into a list. Besides the form the
// writers produce it accepts two older ones, never written: the permissions
// "tNone" to "tFull", and trustees named by "UID" or "GID" attributes (a list
// switches to that form at the first entry carrying one of them, or at its first
// entry when that has a "Permission" but no trustee attribute at all).
//
// Every read empties the target list first; a failed read leaves the entries read
// before the failure (IDACL::CopyFrom reads into a list of its own for that reason).
#pragma once

#include "KelmarSecurity_ACL.h"

#include <markwell_xmlreaderwrapper.h>

#include <platform/bstr.h>

namespace KelmarSecurity {

class DACLReader : public Markwell::XMLReaderWrapper
{
public:
    explicit DACLReader(bool threadSafe);

    bool ReadFromString(const Textura::StringT<char16_t>& text, const Holdwell::CoPtr<IDACL>& dacl);
    bool ReadFromBSTR(BSTR text, const Holdwell::CoPtr<IDACL>& dacl);
    bool ReadFromURL(const Textura::StringT<char16_t>& url, const Holdwell::CoPtr<IDACL>& dacl);
    // UTF-16 when the bytes start with FF FE or with "<?xml" in UTF-16LE, else UTF-8.
    bool ReadFromByteArray(const vosk::ArrayT<unsigned char>& bytes, const Holdwell::CoPtr<IDACL>& dacl);
    bool ReadFromByteArray_(const vosk::ArrayT<unsigned char>& bytes, Markwell::XMLEncoding encoding,
                            const Holdwell::CoPtr<IDACL>& dacl);

private:
    void Prepare(const Holdwell::CoPtr<IDACL>& dacl);
};

} // namespace KelmarSecurity
