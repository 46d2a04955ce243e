// The thesaurus service of a session.
#include "KelmarThes_ThesService.h"

#include "KelmarThes_Requests.h"

#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <KelmarThes_Records.h>

namespace KelmarThes {

namespace {
constexpr const char* kSource = "source\\kelmarthes_thesservice";
}

ThesService::ThesService(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

ThesService::~ThesService() = default;

HRESULT ThesService::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IThesService>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<Askwell::IDynamicRequest> ThesService::CreateRequest()
{
    FAULTER_ASSERT(m_pEnvironment != nullptr, kSource, __LINE__);
    const Holdwell::CoPtr<Askwell::IDynamicRequestService> requests =
        m_pEnvironment->GetService<Askwell::IDynamicRequestService>();
    Holdwell::CoPtr<Askwell::IDynamicRequest> request = requests->CreateRequest();
    request->SetURI(Textura::StringT<char16_t>(g_ThesServiceURI));
    request->SetNamespace(GetThesServiceNamespace());
    return request;
}

void ThesService::DiscardCache() {}

bool ThesService::DiscardThesaurus(const Textura::StringT<char16_t>&)
{
    return false;
}

vosk::IteratorT_<Textura::StringT<char16_t>> ThesService::ExpandDescriptor(const Textura::StringT<char16_t>&,
                                                                           const Textura::StringT<char16_t>&)
{
    Faulter::ThrowException("ThesService::ExpandDescriptor is not implemented.");
}

void ThesService::GetThesauriNames(const vosk::InserterT<Textura::StringT<char16_t>>& names)
{
    vosk::InserterT_<Textura::StringT<char16_t>> receiver(names);
    receiver.Empty();
    Askwell::AppendFromStringset(receiver, Requests::GetThesauriNames(*this));
}

IThesaurusPtr ThesService::GetThesaurus(const Textura::StringT<char16_t>&)
{
    Faulter::ThrowException("ThesService::GetThesaurus is not implemented.");
}

void ThesService::RemoveThesaurusByName(const Textura::StringT<char16_t>& name)
{
    Requests::RemoveThesaurusByName(*this, name);
}

bool ThesService::ThesaurusWithNameExists(const Textura::StringT<char16_t>& name)
{
    return Requests::ThesaurusWithNameExists(*this, name);
}

Holdwell::CoPtr<IThesService> CreateThesService(vosk::IServiceEnvironment* environment)
{
    const Holdwell::CoPtr<ThesService> service(new ThesService(environment));
    return Holdwell::CoPtr<IThesService>(service.Get(), true);
}

} // namespace KelmarThes
