// The request cycle of the services that reach their back end through named
// requests (keys, transactions, templates). Every call asks the session's environment
// afresh for its dynamic-request service, makes one request, addresses it, adds the
// parameters, executes it, reads the results and releases it; nothing is cached
// between calls. Where the request is answered is the back end's affair; an
// environment without a dynamic-request service (the file store's) raises the
// unsupported-service error before anything is sent.
//
// Every request names its service twice:
//
//   | service      | request URI                       | namespace (below the system's host)          |
//   |--------------|-----------------------------------|----------------------------------------------|
//   | keys         | "Kelmar/KeyService"               | "/Kelmar/KeyService/XMLSchema"               |
//   | transactions | "Kelmar/TransactionService"       | "/Kelmar/TransactionService/XMLSchema"       |
//   | templates    | "Kelmar/DocumentTemplateService"  | "/Kelmar/DocumentTemplateService/XMLSchema"  |
//
// The back end dispatches on the URI; the namespace only decorates the request's
// body element in its XML encodings. Names are case-sensitive and read exactly.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_Errors.h>
#include <Textura_String.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/typename.h>

namespace KelmarDoc::Private {

struct RequestServiceName
{
    const char16_t* uri;
    const char16_t* namespacePath;
};

inline constexpr RequestServiceName kKeyService{u"Kelmar/KeyService", u"/Kelmar/KeyService/XMLSchema"};
inline constexpr RequestServiceName kTransactionService{u"Kelmar/TransactionService",
                                                        u"/Kelmar/TransactionService/XMLSchema"};
inline constexpr RequestServiceName kTemplateService{u"Kelmar/DocumentTemplateService",
                                                     u"/Kelmar/DocumentTemplateService/XMLSchema"};

// The namespace URI of a service: the system's host followed by the service's path.
Textura::StringT<char16_t> ServiceNamespace(const RequestServiceName& service);

// The interface I of the object a value holds: null for the null value or a null
// object; a value that holds no object raises the conversion error, an object without
// I the failed-cast error.
template <class I>
Holdwell::CoPtr<I> ValueObject(const Askwell::QueryValue& value)
{
    Holdwell::CoPtr<IUnknown> object;
    if (!value.IsNull())
        ZEPT::Convert(object, value);
    if (object.IsNull())
        return Holdwell::CoPtr<I>();
    void* answer = nullptr;
    if (FAILED(object->QueryInterface(uuidT<I>::uuid(), &answer)) || !answer)
        Holdwell::ThrowError_InvalidCast_(platform::TypeName<Holdwell::CoPtr<IUnknown>>().c_str(),
                                          platform::TypeName<Holdwell::CoPtr<I>>().c_str());
    return Holdwell::CoPtr<I>(static_cast<I*>(answer));
}

// One request, addressed to its service and named; released with the object.
class ServiceRequest
{
public:
    using String = Textura::StringT<char16_t>;

    // Raises the unsupported-service error naming Askwell::IDynamicRequestService
    // when the environment has none.
    ServiceRequest(vosk::IServiceEnvironment* environment, const RequestServiceName& service,
                   const char16_t* name);
    ServiceRequest(const ServiceRequest&) = delete;
    ServiceRequest& operator=(const ServiceRequest&) = delete;

    void Param(const char16_t* name, const String& value);
    void Param(const char16_t* name, bool value);
    // Any other value, such as a set.
    void Param(const char16_t* name, const Askwell::QueryValue& value);
    // One parameter per pair, in the set's order; an empty pointer adds nothing.
    void AppendParams(const Holdwell::CoPtrC<ZEPT::IProperties>& params);
    // Synchronous: when it returns, the handler has run. Its errors pass unchanged.
    void Execute();
    // The null value when the handler set no such result.
    Askwell::QueryValue Result(const char16_t* name) const;
    // An unset result reads as the empty text, respectively as false (the negative
    // answer); a set one is converted, with the conversion's errors.
    String StringResult(const char16_t* name) const;
    bool BoolResult(const char16_t* name) const;
    // An unset result reads as 0.
    int IntResult(const char16_t* name) const;
    // The set or other object a result holds, as ValueObject reads it.
    template <class I>
    Holdwell::CoPtr<I> ObjectResult(const char16_t* name) const
    {
        return ValueObject<I>(Result(name));
    }

private:
    Holdwell::CoPtr<Askwell::IDynamicRequest> m_pRequest;
};

} // namespace KelmarDoc::Private
