// The thesaurus service of a session.
#pragma once

#include <Askwell_Object.h>
#include <Askwell_RequestInterfaces.h>
#include <Holdwell_ComObj.h>
#include <KelmarThes_Interfaces.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarThes {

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
    void GetThesauriNames(const vosk::InserterT<Textura::StringT<char16_t>>& names) override;
    IThesaurusPtr GetThesaurus(const Textura::StringT<char16_t>& name) override;
    void RemoveThesaurusByName(const Textura::StringT<char16_t>& name) override;
    bool ThesaurusWithNameExists(const Textura::StringT<char16_t>& name) override;

protected:
    ~ThesService() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    vosk::IServiceEnvironment* m_pEnvironment; // not counted: the environment holds us
};

} // namespace KelmarThes
