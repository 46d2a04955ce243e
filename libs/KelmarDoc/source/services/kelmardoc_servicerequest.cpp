/*
 * Wraps one dynamic request from its creation to the reading of its results. The constructor
 * addresses and names it, the parameter methods fill it, Execute runs it, and the result methods
 * read the answer. All of them work on the same held request, so parameters have to be added
 * before Execute and results read after it. The typed readers go through Result and one shared
 * conversion, which supplies the default for an unset value.
 */
#include "kelmardoc_servicerequest.h"

#include <Askwell_Sets.h>
#include <ZEPT_Value.h>

namespace KelmarDoc::Private {

namespace {

// An unset result is the negative answer; a set one converts, with the conversion's
// errors.
template <class T>
T ConvertedResult(const Askwell::QueryValue& value, T answer)
{
    // A null value skips the conversion, so the default passed in as answer comes back unchanged.
    if (!value.IsNull())
        ZEPT::Convert(answer, value);
    return answer;
}

} // namespace

Textura::StringT<char16_t> ServiceNamespace(const RequestServiceName& service)
{
    // No separator is put between the parts; the service's path brings its own leading slash.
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

// A bare string literal as the value would pick this overload, since pointer to bool ranks before
// a conversion to String; text has to be passed as a String.
void ServiceRequest::Param(const char16_t* name, bool value)
{
    m_pRequest->SetParam(String(name), Askwell::QueryValue(value));
}

void ServiceRequest::Param(const char16_t* name, const Askwell::QueryValue& value)
{
    m_pRequest->SetParam(String(name), value);
}

void ServiceRequest::AppendParams(const Holdwell::CoPtrC<ZEPT::IProperties>& params)
{
    if (!params.IsNull())
        Askwell::AppendParams(m_pRequest, params->PropertiesBegin());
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
    return ConvertedResult(Result(name), String());
}

bool ServiceRequest::BoolResult(const char16_t* name) const
{
    return ConvertedResult(Result(name), false);
}

// A result set to 0 and an unset one look alike here; Result tells them apart.
int ServiceRequest::IntResult(const char16_t* name) const
{
    return ConvertedResult(Result(name), 0);
}

} // namespace KelmarDoc::Private
