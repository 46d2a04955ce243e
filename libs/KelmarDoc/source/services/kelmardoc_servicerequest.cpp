#include "kelmardoc_servicerequest.h"

#include <ZEPT_Value.h>

namespace KelmarDoc::Private {

Textura::StringT<char16_t> ServiceNamespace(const RequestServiceName& service)
{
    return Textura::StringT<char16_t>(Askwell::g_ServiceNamespaceBase) + service.namespacePath;
}

ServiceRequest::ServiceRequest(vosk::IServiceEnvironment* environment, const RequestServiceName& service,
                               const char16_t* name)
{
    // The request service is released as soon as it has made the request.
    m_pRequest = environment->GetService<Askwell::IDynamicRequestService>()->CreateRequest();
    m_pRequest->SetURI(String(service.uri));
    m_pRequest->SetNamespace(ServiceNamespace(service));
    m_pRequest->SetName(String(name));
}

void ServiceRequest::Param(const char16_t* name, const String& value)
{
    m_pRequest->SetParam(String(name), Askwell::QueryValue(value));
}

void ServiceRequest::Param(const char16_t* name, bool value)
{
    m_pRequest->SetParam(String(name), Askwell::QueryValue(value));
}

void ServiceRequest::Param(const char16_t* name, const Askwell::QueryValue& value)
{
    m_pRequest->SetParam(String(name), value);
}

void ServiceRequest::Execute()
{
    m_pRequest->Execute();
}

Askwell::QueryValue ServiceRequest::Result(const char16_t* name) const
{
    return m_pRequest->GetResult(name);
}

ServiceRequest::String ServiceRequest::StringResult(const char16_t* name) const
{
    const Askwell::QueryValue value = Result(name);
    String text;
    if (!value.IsNull())
        ZEPT::Convert(text, value);
    return text;
}

bool ServiceRequest::BoolResult(const char16_t* name) const
{
    const Askwell::QueryValue value = Result(name);
    bool flag = false;
    if (!value.IsNull())
        ZEPT::Convert(flag, value);
    return flag;
}

} // namespace KelmarDoc::Private
