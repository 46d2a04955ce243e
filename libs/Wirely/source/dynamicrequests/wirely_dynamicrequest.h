// The request of the client service: an Askwell::IDynamicRequest that also answers its
// own class id, so that code holding the interface can reach ContainsResult.
#pragma once

#include "wirely_dynamicrequests.h"
#include "wirely_httpclient.h"

#include <Holdwell_ComObj.h>
#include <Textura_String.h>
#include <ZEPT_Properties.h>

namespace Wirely_DynamicRequests_Impl {

// The forward declaration is enough, because the class appears here only behind counted pointers.
class DynamicRequestService;

// Carries a request from its parameters to its results: the caller sets URI, name and parameters,
// calls Execute and reads the results. The accessors take no lock, so a request belongs to one
// thread at a time.
class DynamicRequest : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequest
{
public:
    using WStr = Textura::StringT<char16_t>;
    using WLight = Textura::LightStringT<char16_t>;

    // Both bases declare the IUnknown methods. These three overrides send calls through either
    // base to the one count in UnknownImplBase.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    DynamicRequest(Holdwell::CoPtr<DynamicRequestService> service,
                   Holdwell::CoPtr<Wirely::IHttpClient> client);

    // Raises the null-pointer error without a parameter set.
    bool ContainsParam(const WLight& name) const override;
    void Execute() override;
    WStr GetName() const override { return m_sName; }
    WStr GetNamespace() const override { return m_sNamespace; }
    Askwell::QueryValue GetParam(const WLight& name) const override;
    Holdwell::CoPtrC<ZEPT::IProperties> GetParams() const override
    {
        return ZEPT::IPropertiesPtrC(m_pParams);
    }
    Askwell::QueryValue GetResult(const WLight& name) const override;
    Holdwell::CoPtrC<ZEPT::IProperties> GetResults() const override
    {
        return ZEPT::IPropertiesPtrC(m_pResults);
    }
    WStr GetURI() const override { return m_sURI; }
    void SetName(const WStr& name) override { m_sName = name; }
    void SetNamespace(const WStr& ns) override { m_sNamespace = ns; }
    void SetParam(const WStr& name, const Askwell::QueryValue& value) override;
    // Keeps the caller's own object and no copy, so later changes to it show up in this request.
    // An empty pointer leaves the request without parameters.
    void SetParams(Holdwell::CoPtr<ZEPT::IEditProperties> params) override { m_pParams = std::move(params); }
    void SetURI(const WStr& uri) override { m_sURI = uri; }

    // The twin of ContainsParam on the results.
    bool ContainsResult(const WLight& name) const;
    // Execute with `reader` offered the final MoskXML body first; whether it took it.
    bool ExecuteWithResultsReader(Wirely::IResultsBodyReader& reader);

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void Exchange_(Holdwell::CoPtr<Askwell::IDynamicRequest> self);
    void ReadFinalAnswer_(const Wirely::HttpResponse& response);

    // Counted, so the service lives at least as long as its requests.
    Holdwell::CoPtr<DynamicRequestService> m_pService;
    WStr m_sURI;
    WStr m_sName;
    WStr m_sNamespace;
    Holdwell::CoPtr<ZEPT::IEditProperties> m_pParams;
    Holdwell::CoPtr<ZEPT::IEditProperties> m_pResults;
    Holdwell::CoPtr<Wirely::IHttpClient> m_pClient;
    // Not counted: the reader belongs to the caller, and the pointer must not outlive that call.
    Wirely::IResultsBodyReader* m_pResultsReader = nullptr; // during ExecuteWithResultsReader only
    bool m_bResultsTaken = false;
};

} // namespace Wirely_DynamicRequests_Impl

// A query for this id yields the class itself and not an interface, so both sides must be built
// from the same class definition.
PLATFORM_DEFINE_UUID(Wirely_DynamicRequests_Impl::DynamicRequest, 0x92208762, 0x02E9, 0x4163, 0x8F, 0xB8,
                     0x17, 0xB4, 0x5C, 0x03, 0x36, 0x9E);
