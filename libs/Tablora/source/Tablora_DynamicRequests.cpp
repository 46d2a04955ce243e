/*
 * Answers dynamic requests, which carry a URI, a name, parameters and results, over a database
 * connection. Execute on a request goes back to the service that created it; the service has the
 * request obtain a connection, then runs the handler bound to the URI or, failing that, a built-in
 * answer. The built-in answers are SQL, which runs one checked SELECT, and SQLMetaData, which
 * tells whether a table or column exists. Answers are stored in the request, where the caller
 * reads them. The connection stays with the request across executions and goes back in its
 * destructor.
 */
#include "Tablora_DynamicRequests.h"

#include "Tablora_Command.h"
#include "Tablora_Errors.h"
#include "Tablora_FieldValues.h"
#include "Tablora_Keys.h"
#include "Tablora_ReadOnlyQuery.h"
#include "Tablora_Resources.h"
#include "Tablora_TableDefs.h"

#include <Faulter_Errors.h>
#include <Lexmoor_SqlScanner.h>
#include <Loomtrace_ThreadDebugger.h>
#include <ZEPT_Properties.h>
#include <vosk_HashMaps.h>

namespace Tablora {

namespace Tablora_DynamicRequests_Impl {

namespace {

constexpr const char kFile[] = "Tablora_DynamicRequests.cpp";

// The length test makes this a whole-string match. HasAtIgnoringCase looks only at position 0, so
// the URI "SQLMetaData" (11 characters) would otherwise pass for "SQL" (3).
bool SameIgnoringCase(const String& a, const char16_t* b)
{
    const LightString other(b);
    return a.Length() == other.Length() && Private::HasAtIgnoringCase(a, 0, other);
}

// A null value gives an empty string without reaching Convert, so the caller cannot tell null from
// empty text.
String StringParam(const Askwell::IDynamicRequest& request, const char16_t* name)
{
    const Askwell::QueryValue value = request.GetParam(LightString(name));
    String text;
    if (!value.IsNull())
        ZEPT::Convert(text, value);
    return text;
}

// Puts the value into a new property set under the key "Result", the name to pass to GetResult
// after either built-in answer.
Holdwell::CoPtr<ZEPT::IEditProperties> OneResult(const ZEPT::VariantValue& value)
{
    Holdwell::CoPtr<ZEPT::IEditProperties> results = ZEPT::CreateEditProperties();
    results->SetProperty(u"Result", value);
    return results;
}

// The escape \xFC ends at the h, which is no hex digit; a letter from a to f in that place would
// be drawn into it.
[[noreturn]] void RaiseNotExecutable(const Askwell::IDynamicRequest& request)
{
    // The message is narrow Windows-1252 text: the u-umlaut is the byte 0xFC.
    Faulter::ThrowException("Nicht ausf\xFChrbar: URI==%s, RequestName=%s",
                            StringA(request.GetURI()).SQuote(), StringA(request.GetName()).SQuote());
}

} // namespace

class DynamicRequest;

// Each request holds a CoPtr to its service, so the service outlives the requests it created; the
// service itself keeps no list of them.
class DynamicRequestService : public Holdwell::UnknownImplBase,
                              public Askwell::IDynamicRequestService,
                              public Askwell::IDynamicRequestHandlerBinder
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    DynamicRequestService(vosk::IServiceEnvironment* environment, bool sqlRequestEnabled)
        : m_environment(environment), m_sqlRequestEnabled(sqlRequestEnabled)
    {}

    Holdwell::CoPtr<Askwell::IDynamicRequest> CreateRequest() override;
    // Execute_ looks in this map first, so a handler bound to "SQL" is run instead of the built-in
    // answer.
    void BindHandler(const String& uri, Holdwell::CoPtr<Askwell::IDynamicRequestHandler> handler) override
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_lock, kFile, __LINE__);
        m_handlers.Set(uri, handler);
    }
    // An Execute_ that has already looked up the handler holds its own reference, so the handler
    // may still be running after this returns.
    void UnbindHandler(const String& uri) override
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_lock, kFile, __LINE__);
        m_handlers.Remove(uri);
    }

    vosk::IServiceEnvironment* Environment_() const { return m_environment; }
    void Execute_(DynamicRequest& request);

protected:
    // COM requires the out pointer to be null when an interface is refused.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestService>(iid, this, object) ||
            Holdwell::AnswerInterface<Askwell::IDynamicRequestHandlerBinder>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    void AnswerSQL_(DynamicRequest& request);
    void AnswerMetaData_(DynamicRequest& request);

    vosk::IServiceEnvironment* m_environment; // owns the service; not counted
    // Guarded by m_lock.
    vosk::HashMapT<String, Holdwell::CoPtr<Askwell::IDynamicRequestHandler>> m_handlers;
    Holdwell::ThreadMutex m_lock{true};
    // Read by AnswerSQL_ alone; bound handlers and SQLMetaData work whatever its value.
    const bool m_sqlRequestEnabled;
};

// Holds the inputs, connection and results of one request. The fields have no lock, so a request
// must not be changed or executed from two threads at once.
class DynamicRequest : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequest
{
public:
    // Overridden here, not only in the completing class, so that the destructor can
    // still hand out a reference to the request.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // How the connection was obtained, and so how it goes back.
    enum class Source
    {
        // Nothing to give back: Execute has not run, no provider was found, or the provider threw
        // before anything was recorded.
        None,
        // Goes back through ReleaseConnection, which is given the request.
        RequestProvider,
        // Goes back through ReleaseConnectionForThread, which takes no argument.
        ThreadProvider,
    };

    explicit DynamicRequest(const Holdwell::CoPtr<DynamicRequestService>& service) : m_service(service) {}
    ~DynamicRequest() override;

    bool ContainsParam(const LightString& name) const override
    {
        return m_params && ZEPT::ContainsProperty(ZEPT::IPropertiesPtrC(m_params), name);
    }
    void Execute() override { m_service->Execute_(*this); }
    String GetName() const override { return m_name; }
    String GetNamespace() const override { return m_namespace; }
    // Without a parameter set this yields a default QueryValue instead of failing.
    Askwell::QueryValue GetParam(const LightString& name) const override
    {
        return m_params ? ZEPT::GetProperty(ZEPT::IPropertiesPtrC(m_params), name) : Askwell::QueryValue();
    }
    Holdwell::CoPtrC<ZEPT::IProperties> GetParams() const override { return ZEPT::IPropertiesPtrC(m_params); }
    // A default QueryValue also comes back after an SQL request without a result, because
    // AnswerSQL_ then sets m_results to null.
    Askwell::QueryValue GetResult(const LightString& name) const override
    {
        return m_results ? ZEPT::GetProperty(ZEPT::IPropertiesPtrC(m_results), name) : Askwell::QueryValue();
    }
    Holdwell::CoPtrC<ZEPT::IProperties> GetResults() const override
    {
        return ZEPT::IPropertiesPtrC(m_results);
    }
    String GetURI() const override { return m_uri; }
    void SetName(const String& name) override { m_name = name; }
    void SetNamespace(const String& ns) override { m_namespace = ns; }
    // Creates the set on first use. After SetParams the value is written into the object the
    // caller passed, since only the pointer was taken over.
    void SetParam(const String& name, const Askwell::QueryValue& value) override
    {
        if (!m_params)
            m_params = ZEPT::CreateEditProperties();
        m_params->SetProperty(name, value);
    }
    // Replaces the whole set; passing null drops all parameters.
    void SetParams(Holdwell::CoPtr<ZEPT::IEditProperties> params) override { m_params = std::move(params); }
    void SetURI(const String& uri) override { m_uri = uri; }

    // Obtains the connection at the first call; later calls keep it.
    void ObtainConnection_();
    const Holdwell::CoPtr<IConnection>& Connection_() const { return m_connection; }
    // Gives access to the pointer itself, so that a handler or built-in answer can replace the set
    // or null it.
    Holdwell::CoPtr<ZEPT::IEditProperties>& Results_() { return m_results; }
    Holdwell::CoPtrC<Askwell::IDynamicRequest> SelfC_() const
    {
        return Holdwell::CoPtrC<Askwell::IDynamicRequest>(this, true);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequest>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Keeps the service alive for the destructor, which asks it for the environment.
    Holdwell::CoPtr<DynamicRequestService> m_service;
    String m_uri;
    String m_name;
    String m_namespace;
    Holdwell::CoPtr<ZEPT::IEditProperties> m_params;
    Holdwell::CoPtr<IConnection> m_connection;
    Holdwell::CoPtr<ZEPT::IEditProperties> m_results;
    Source m_source = Source::None;
};

// Defined below DynamicRequest because creating one needs the complete class.
Holdwell::CoPtr<Askwell::IDynamicRequest> DynamicRequestService::CreateRequest()
{
    return Holdwell::CoPtr<Askwell::IDynamicRequest>(
        new Holdwell::UnknownImplT<DynamicRequest>(Holdwell::CoPtr<DynamicRequestService>(this, true)));
}

void DynamicRequest::ObtainConnection_()
{
    // The test is on m_source, not on m_connection: a provider that returned null is not asked
    // again, while a request that found no environment or provider tries again at the next
    // Execute.
    if (m_source != Source::None)
        return;
    vosk::IServiceEnvironment* environment = m_service->Environment_();
    if (!environment)
        return;
    if (const auto provider = environment->FindService<IDynamicRequestConnectionProvider>()) {
        // A provider that refused the request holds nothing of it to release.
        m_connection = provider->GetConnection(SelfC_());
        m_source = Source::RequestProvider;
    } else if (const auto provider = environment->FindService<IConnectionProvider>()) {
        provider->ReserveConnectionForThread();
        // Recorded between the two calls, because a reservation must be given back even if
        // GetConnection throws. If the reservation itself throws, m_source stays None and the
        // destructor releases nothing.
        m_source = Source::ThreadProvider;
        m_connection = provider->GetConnection();
    }
}

DynamicRequest::~DynamicRequest()
{
    // During destruction the count is parked: the reference handed to the provider
    // cannot end the request a second time. The rest of the request is still whole.
    Faulter::ExceptionInfoPtr error;
    // An exception leaving a destructor would end the program, so one from a provider is caught
    // here and logged below. This runs on whichever thread drops the last reference, with
    // m_connection still held, as members are destroyed after the body.
    Faulter::SafeExecuteCall(
        [this] {
            // May be null, but m_source is then None and neither branch uses it.
            vosk::IServiceEnvironment* environment = m_service->Environment_();
            if (m_source == Source::RequestProvider) {
                if (const auto provider = environment->FindService<IDynamicRequestConnectionProvider>())
                    provider->ReleaseConnection(Holdwell::CoPtr<Askwell::IDynamicRequest>(this, true));
            } else if (m_source == Source::ThreadProvider) {
                if (const auto provider = environment->FindService<IConnectionProvider>())
                    provider->ReleaseConnectionForThread();
            }
        },
        error);
    if (!error.IsNull())
        Faulter::LogException(error);
}

void DynamicRequestService::Execute_(DynamicRequest& request)
{
    // Comes before the URI is examined, so handlers and built-in answers alike find the connection
    // already obtained.
    request.ObtainConnection_();
    Holdwell::CoPtr<Askwell::IDynamicRequestHandler> handler;
    {
        // The lock covers the lookup only. The handler runs outside it, so a long request does not
        // block binding or other requests, and the local CoPtr keeps the handler alive if it is
        // unbound meanwhile.
        const Loomtrace::DbgThreadMutexLock lock(&m_lock, kFile, __LINE__);
        m_handlers.Lookup(request.GetURI(), handler);
    }
    if (handler) {
        handler->HandleRequest(request.Results_(), request.SelfC_(),
                               Holdwell::CoPtr<IUnknown>(request.Connection_()));
        return;
    }
    const String uri = request.GetURI();
    // "sqlmetadata" fails the first test by its length and matches the second, as case is ignored.
    if (SameIgnoringCase(uri, u"SQL"))
        AnswerSQL_(request);
    else if (SameIgnoringCase(uri, u"SQLMetaData"))
        AnswerMetaData_(request);
    else
        RaiseNotExecutable(request);
}

void DynamicRequestService::AnswerSQL_(DynamicRequest& request)
{
    if (!m_sqlRequestEnabled)
        Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(
            Private::LoadStringA(Private::IDS_SQL_REQUEST_NOT_ENABLED, "IDS_SQL_REQUEST_NOT_ENABLED"))));
    const Holdwell::CoPtr<IConnection>& connection = request.Connection_();
    const Holdwell::CoPtr<ICommand> command = CreateCommand(Holdwell::CoPtrC<IConnection>(connection));
    // For this URI the request's name is the statement itself.
    command->SetTemplateCommandText(request.GetName());
    // The text checked is the one the database gets, after the rewriting.
    const String text = command->GetCommandText();
    // The check depends on the SQL dialect of the connection's driver. Any refusal throws before
    // parameters are created or the statement is opened.
    const Lexmoor::SelectRefusal refusal =
        Lexmoor::CheckSingleSelect(text, SqlDialectOf(connection->GetDriverType()));
    if (refusal != Lexmoor::SelectRefusal::None)
        Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(StringA::_Format(
            Private::LoadStringA(Private::IDS_SQL_REQUEST_REFUSED, "IDS_SQL_REQUEST_REFUSED").c_str(),
            StringA(request.GetURI()).SQuote(), SelectRefusalText(refusal)))));
    if (const ZEPT::IPropertiesPtrC params = request.GetParams())
        command->CreateParams(params);
    Holdwell::CoPtr<IRecordset> rows;
    {
        // The rows are read on the client before the scope ends.
        const ReadOnlyScope readOnly(connection);
        rows = command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    }
    // What counts is columns, not rows: a SELECT with two columns and no rows still yields its
    // recordset, while a recordset without fields leaves the results null.
    if (!rows || rows->GetFields()->GetCount() == 0) {
        request.Results_() = nullptr;
        return;
    }
    request.Results_() = OneResult(ZEPT::VariantValue(rows));
}

void DynamicRequestService::AnswerMetaData_(DynamicRequest& request)
{
    const String name = request.GetName();
    const Holdwell::CoPtr<IConnection>& connection = request.Connection_();
    if (SameIgnoringCase(name, u"TableExists")) {
        // A table that is not there is an answer, not an error: "Result" then holds false.
        const bool exists = connection->GetTableDefs()->TableExists(StringParam(request, u"TableName"));
        request.Results_() = OneResult(ZEPT::VariantValue(exists));
    } else if (SameIgnoringCase(name, u"ColumnExists")) {
        const bool exists = connection->GetTableDefs()->ColumnExists(StringParam(request, u"TableName"),
                                                                     StringParam(request, u"ColumnName"));
        request.Results_() = OneResult(ZEPT::VariantValue(exists));
    } else {
        RaiseNotExecutable(request);
    }
}

} // namespace Tablora_DynamicRequests_Impl

Holdwell::CoPtr<Askwell::IDynamicRequestService>
CreateDynamicRequestService(vosk::IServiceEnvironment* environment, bool sqlRequestEnabled)
{
    // The service keeps the environment as a plain pointer, so the environment must outlive the
    // service and the requests that hold it.
    return Holdwell::CoPtr<Askwell::IDynamicRequestService>(
        new Holdwell::UnknownImplT<Tablora_DynamicRequests_Impl::DynamicRequestService>(environment,
                                                                                        sqlRequestEnabled));
}

} // namespace Tablora
