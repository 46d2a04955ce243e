/*
 * Finds the callback registered under a request's name and runs it, or raises when there is none.
 * The helpers beside it give callbacks their result set and database connection. The shared table
 * m_requests is filled through RegisterRequest during construction, and HandleRequest only reads
 * it.
 */
#include "kelmardb_requesthandler.h"

#include <Faulter_Errors.h>

namespace KelmarDB {

void DynamicRequestHandlerBase::HandleRequest(Results& results, Request request, Context context)
{
    const Textura::StringT<char16_t> name = request->GetName();
    // Read without a lock: the table does not change after construction.
    RequestCallback callback;
    // The message is built from narrow strings, hence the conversion of name and URI before they
    // are quoted.
    if (!m_requests.Lookup(name, callback))
        Faulter::ThrowException("Could not handle request %s in the context of URI=%s",
                                Textura::StringT<char>(name).SQuote(),
                                Textura::StringT<char>(request->GetURI()).SQuote());
    callback(results, request, context);
}

ZEPT::IEditProperties& DynamicRequestHandlerBase::GetFillingResults(Results& results)
{
    if (!results)
        results = ZEPT::CreateEditProperties();
    return *results;
}

ZEPT::IEditProperties& DynamicRequestHandlerBase::GetReplacingResults(Results& results)
{
    results = ZEPT::CreateEditProperties();
    return *results;
}

Holdwell::CoPtr<Tablora::IConnection> DynamicRequestHandlerBase::GetRequestConnection(const Context& context)
{
    return Holdwell::CoPtr<Tablora::IConnection>(context);
}

void DynamicRequestHandlerBase::RegisterRequest(const Textura::StringT<char16_t>& name,
                                                const RequestCallback& callback)
{
    m_requests.Set(name, callback);
}

HRESULT DynamicRequestHandlerBase::QueryInterface_(REFIID iid, void** object)
{
    // COM requires a refused query to leave a null pointer behind, so the caller's pointer is
    // reset before E_NOINTERFACE is returned.
    if (Holdwell::AnswerInterface<Askwell::IDynamicRequestHandler>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace KelmarDB
