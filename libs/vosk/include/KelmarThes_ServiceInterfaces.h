// The thesaurus service of a session, declared here, beside the templates, so that
// libraries that only ask a session's service (the index query language) reach it
// without linking the thesaurus library; the thesaurus it hands out is declared
// ahead. The slot order is fixed: other modules and the script bridge call it by
// position.
#pragma once

#include "vosk_Inserters.h"
#include "vosk_Iterators.h"

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace KelmarThes {

struct IThesaurus;

// The thesaurus service of a session: one thesaurus object per name, the questions
// about whole thesauri, and descriptor expansion.
struct IThesService : public IUnknown
{
    virtual void DiscardCache() = 0;
    virtual bool DiscardThesaurus(const Textura::StringT<char16_t>& name) = 0;
    // The descriptors the named thesaurus relates to the descriptor, each text once,
    // in no defined order; a descriptor the thesaurus does not hold gives none.
    virtual vosk::IteratorT_<Textura::StringT<char16_t>>
    ExpandDescriptor(const Textura::StringT<char16_t>& thesName,
                     const Textura::StringT<char16_t>& descriptor) = 0;
    // Empties the receiver, then adds the stored names in the store's order.
    virtual void GetThesauriNames(const vosk::InserterT<const Textura::StringT<char16_t>&>& names) = 0;
    // Never empty: a name the store does not know gives a new thesaurus.
    virtual Holdwell::CoPtr<IThesaurus> GetThesaurus(const Textura::StringT<char16_t>& name) = 0;
    virtual void RemoveThesaurusByName(const Textura::StringT<char16_t>& name) = 0;
    virtual bool ThesaurusWithNameExists(const Textura::StringT<char16_t>& name) = 0;

protected:
    ~IThesService() = default;
};

} // namespace KelmarThes

PLATFORM_DEFINE_UUID(KelmarThes::IThesService, 0xC317D364, 0x4482, 0x48E0, 0x94, 0x78, 0x86, 0x7A, 0x7D, 0x06,
                     0x00, 0x34);
