// The interfaces of dynamic requests and of the forward-only sets their parameters
// and results carry, and of the request services. Declared here, beside the
// templates, because the database layer implements and consumes them without
// linking the query library; the types they take are declared ahead.
//
// A set has one read position, its cursor; nothing moves it back. The edit
// interfaces are other interfaces of the same objects, reached by QueryInterface.
#pragma once

#include "Askwell_QueryInterfaces.h"

#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace ZEPT {
struct IProperties;
struct IEditProperties;
} // namespace ZEPT

namespace Askwell {

// The scheme and host of the XML namespace of every request service of the system;
// a service's namespace is this followed by its path ("/Kelmar/<Service>/XMLSchema"),
// the same on every client and server.
inline constexpr char16_t g_ServiceNamespaceBase[] = u"http://www.kelmar.org";

struct IStringset : public IUnknown
{
    // True when the cursor is past the last string.
    virtual bool AtEnd() const = 0;
    virtual int GetCount() const = 0;
    // The string at the cursor.
    virtual Textura::StringT<char16_t> Peek() const = 0;
    virtual void Next() = 0;

protected:
    ~IStringset() = default;
};

struct IEditStringset : public IUnknown
{
    virtual void Add(const Textura::StringT<char16_t>& value) = 0;
    virtual void Clear() = 0;

protected:
    ~IEditStringset() = default;
};

// Rows are property sets, shared by every set that holds them.
struct IDataset : public IUnknown
{
    virtual bool AtEnd() const = 0;
    virtual int GetCount() const = 0;
    virtual Holdwell::CoPtrC<ZEPT::IProperties> Peek() const = 0;
    virtual void Next() = 0;

protected:
    ~IDataset() = default;
};

struct IEditDataset : public IUnknown
{
    virtual void Add(const Holdwell::CoPtrC<ZEPT::IProperties>& row) = 0;
    virtual void Clear() = 0;

protected:
    ~IEditDataset() = default;
};

// A named call to a service URI with parameters and, once executed, results.
struct IDynamicRequest : public IUnknown
{
    virtual bool ContainsParam(const Textura::LightStringT<char16_t>& name) const = 0;
    // Runs the request through the service that made it.
    virtual void Execute() = 0;
    virtual Textura::StringT<char16_t> GetName() const = 0;
    virtual Textura::StringT<char16_t> GetNamespace() const = 0;
    // The null value without a parameter set or such a parameter.
    virtual QueryValue GetParam(const Textura::LightStringT<char16_t>& name) const = 0;
    virtual Holdwell::CoPtrC<ZEPT::IProperties> GetParams() const = 0;
    // The null value without results or such a result.
    virtual QueryValue GetResult(const Textura::LightStringT<char16_t>& name) const = 0;
    virtual Holdwell::CoPtrC<ZEPT::IProperties> GetResults() const = 0;
    virtual Textura::StringT<char16_t> GetURI() const = 0;
    virtual void SetName(const Textura::StringT<char16_t>& name) = 0;
    virtual void SetNamespace(const Textura::StringT<char16_t>& ns) = 0;
    // Makes the parameter set on first use.
    virtual void SetParam(const Textura::StringT<char16_t>& name, const QueryValue& value) = 0;
    virtual void SetParams(Holdwell::CoPtr<ZEPT::IEditProperties> params) = 0;
    virtual void SetURI(const Textura::StringT<char16_t>& uri) = 0;

protected:
    ~IDynamicRequest() = default;
};

// The maker of a session's requests.
struct IDynamicRequestService : public IUnknown
{
    // A new, empty request bound to this service.
    virtual Holdwell::CoPtr<IDynamicRequest> CreateRequest() = 0;

protected:
    ~IDynamicRequestService() = default;
};

// Answers the requests of one URI with the connection the service obtained for them;
// it may replace the result set through `results`.
struct IDynamicRequestHandler : public IUnknown
{
    virtual void HandleRequest(Holdwell::CoPtr<ZEPT::IEditProperties>& results,
                               Holdwell::CoPtrC<IDynamicRequest> request,
                               Holdwell::CoPtr<IUnknown> connection) = 0;

protected:
    ~IDynamicRequestHandler() = default;
};

struct IDynamicRequestHandlerBinder : public IUnknown
{
    // Binds (or replaces) the handler of a URI and keeps a reference to it.
    virtual void BindHandler(const Textura::StringT<char16_t>& uri,
                             Holdwell::CoPtr<IDynamicRequestHandler> handler) = 0;
    // An unknown URI is ignored.
    virtual void UnbindHandler(const Textura::StringT<char16_t>& uri) = 0;

protected:
    ~IDynamicRequestHandlerBinder() = default;
};

} // namespace Askwell

PLATFORM_DEFINE_UUID(Askwell::IStringset, 0xBE101AE0, 0xA328, 0x4B94, 0x80, 0x1C, 0xBE, 0x85, 0x98, 0x92,
                     0x73, 0xAD);
PLATFORM_DEFINE_UUID(Askwell::IEditStringset, 0xFEA2231D, 0x4B09, 0x4942, 0xA0, 0x74, 0x1E, 0xA3, 0xD6, 0xD5,
                     0xA6, 0x7E);
PLATFORM_DEFINE_UUID(Askwell::IDataset, 0x6F007552, 0x6964, 0x418B, 0xA2, 0x00, 0x11, 0xAF, 0xE7, 0x01, 0x77,
                     0x37);
PLATFORM_DEFINE_UUID(Askwell::IEditDataset, 0x1B4558FB, 0x50C7, 0x4E7C, 0x9D, 0xEF, 0x3F, 0x6A, 0x89, 0xBA,
                     0x55, 0xBA);
PLATFORM_DEFINE_UUID(Askwell::IDynamicRequest, 0x2BA510FE, 0x0E50, 0x4109, 0xA1, 0xB2, 0x56, 0xB4, 0x77, 0xAF,
                     0x92, 0x2C);
PLATFORM_DEFINE_UUID(Askwell::IDynamicRequestService, 0xBFFFD2D5, 0x60B8, 0x45E7, 0x90, 0x6E, 0x08, 0x0D,
                     0xDA, 0x17, 0x69, 0x86);
PLATFORM_DEFINE_UUID(Askwell::IDynamicRequestHandlerBinder, 0x910C599E, 0x6FAE, 0x490F, 0xA9, 0x96, 0xF3,
                     0xC0, 0x74, 0xB2, 0xDF, 0x2F);
PLATFORM_DEFINE_UUID(Askwell::IDynamicRequestHandler, 0x73F64575, 0x98E6, 0x4236, 0x81, 0x88, 0x9F, 0xBC,
                     0xC7, 0x65, 0xCC, 0xFB);

// The names under which values hold the sets (conversion errors and stored type
// names), for every includer that makes such values.
#if __has_include(<ZEPT_TypeNames.h>)
#include <ZEPT_TypeNames.h>
ZEPT_DEFINE_TYPE_NAME(Askwell::IStringset, "Askwell::IStringset");
ZEPT_DEFINE_TYPE_NAME(Askwell::IDataset, "Askwell::IDataset");
#endif
