// The thesaurus service of a session: one thesaurus object per name, cached; the
// questions about whole thesauri; descriptor expansion; and the making of every
// request of the library.
//
// One recursive lock serialises the service's operations: the document server hands
// one session's service to every index-query task, so expansion, look-up and cache
// discarding arrive on several threads at once. The thesauri handed out stay objects
// of one thread at a time.
#pragma once

#include <Askwell_Object.h>
#include <Askwell_RequestInterfaces.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarThes_Interfaces.h>
#include <vosk_HashTables.h>
#include <vosk_NameAttribute.h>
#include <vosk_ServiceEnvironment.h>

#include <unordered_set>

namespace KelmarThes {

class Thesaurus;

// Cached thesauri keyed by their current name, letter case ignored (ordinal, after
// simple case folding).
using HashTableTraits_Thesaurus_ByName =
    vosk::HashTableTraits_ByAttr<Holdwell::CoPtr<Thesaurus>, vosk::Attribute_Name<1>>;

class ThesService : public Holdwell::UnknownImplBase, public IThesService
{
public:
    ASKWELL_UNKNOWN_IMPL

    explicit ThesService(vosk::IServiceEnvironment* environment);

    // A new request of the environment's request service with the thesaurus URI and
    // namespace set; the environment is asked anew each time.
    Holdwell::CoPtr<Askwell::IDynamicRequest> CreateRequest();

    // IThesService
    void DiscardCache() override;
    bool DiscardThesaurus(const Textura::StringT<char16_t>& name) override;
    vosk::IteratorT_<Textura::StringT<char16_t>>
    ExpandDescriptor(const Textura::StringT<char16_t>& thesName,
                     const Textura::StringT<char16_t>& descriptor) override;
    void GetThesauriNames(const vosk::InserterT<const Textura::StringT<char16_t>&>& names) override;
    IThesaurusPtr GetThesaurus(const Textura::StringT<char16_t>& name) override;
    void RemoveThesaurusByName(const Textura::StringT<char16_t>& name) override;
    bool ThesaurusWithNameExists(const Textura::StringT<char16_t>& name) override;

    // The thesauri made here report their life, so that those outliving the service
    // are detached from it, and their renaming, so that the cache files them anew.
    void Register(Thesaurus* thesaurus);
    void Forget(Thesaurus* thesaurus);
    void Renamed(Thesaurus* thesaurus, const Textura::StringT<char16_t>& oldName);

protected:
    ~ThesService() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Holdwell::CoPtr<Thesaurus> Thesaurus_(const Textura::StringT<char16_t>& name);

    vosk::IServiceEnvironment* m_pEnvironment; // not counted: the environment holds us
    Holdwell::ThreadMutex m_Mutex;
    std::unordered_set<Thesaurus*> m_Made;
    vosk::HashTableT<Holdwell::CoPtr<Thesaurus>, HashTableTraits_Thesaurus_ByName> m_Cache;
};

} // namespace KelmarThes
