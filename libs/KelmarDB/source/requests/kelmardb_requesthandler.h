// The frame of every request handler of the SQL store: a COM-style
// Askwell::IDynamicRequestHandler that answers one service URI with a table from the
// exact request name to a callback bound to the handler.
//
// A handler derives from DynamicRequestHandlerBase, registers each of its requests in
// its constructor with RegisterRequest, and is made by its factory through
// CreateRequestHandlerT:
//
//     class DynamicRequestHandler : public DynamicRequestHandlerBase
//     {
//     public:
//         explicit DynamicRequestHandler(vosk::IServiceEnvironment* environment)
//             : DynamicRequestHandlerBase(environment)
//         {
//             RegisterRequest(u"GetThing", Callback<&DynamicRequestHandler::GetThing_>(this));
//         }
//     private:
//         void GetThing_(Results& results, Request request, Context context)
//         {
//             GetFillingResults(results).SetProperty(u"Result", ...);
//         }
//     };
//
// Invariants the handlers rely on:
// - The request table is complete when the constructor returns and is only read
//   afterwards, so the dispatch takes no lock and callbacks of one handler run at
//   the same time on different threads. State a handler keeps across requests needs
//   a lock of its own.
// - Names are compared exactly: same length, same code units, case-sensitive.
// - A callback reports failure by raising; HandleRequest passes every exception out
//   unchanged and keeps no trace of the failed request.
// - A callback that touches the database runs every statement on the connection of
//   its context (GetRequestConnection), inside whatever transaction the caller holds
//   there.
// - A callback that needs another service of the session asks the environment for it
//   at each use (GetEnvironment()->GetService<T>(), which raises the
//   unsupported-service error when the environment lacks it) and keeps nothing.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_ComObj.h>
#include <Tablora_Interfaces.h>
#include <Textura_String.h>
#include <ZEPT_Properties.h>
#include <vosk_Closures.h>
#include <vosk_HashMaps.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDB {

// The arguments every request callback takes: the request's result set, which may be
// empty on entry and which the callback may replace; the request (one reference for
// the call); the request's database connection as an IUnknown (one reference for the
// call; empty when the request service had none).
using RequestResults = Holdwell::CoPtr<ZEPT::IEditProperties>;
using RequestPtrC = Holdwell::CoPtrC<Askwell::IDynamicRequest>;
using RequestContext = Holdwell::CoPtr<IUnknown>;

// A member function of a handler bound to the handler.
using RequestCallback = vosk::ClosureT<void(RequestResults&, RequestPtrC, RequestContext)>;

class DynamicRequestHandlerBase : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    using Results = RequestResults;
    using Request = RequestPtrC;
    using Context = RequestContext;

    // Calls the callback registered under the request's name. An unknown name raises
    // "Could not handle request '<name>' in the context of URI='<uri>'" (inner quotes
    // doubled).
    void HandleRequest(Results& results, Request request, Context context) final;

    vosk::IServiceEnvironment* GetEnvironment() const { return m_environment; }

    // Filling results: the set the slot holds, made first when the slot is empty; the
    // values already in it stay.
    static ZEPT::IEditProperties& GetFillingResults(Results& results);
    // Replacing results: always a new set, stored into the slot in place of what the
    // caller passed.
    static ZEPT::IEditProperties& GetReplacingResults(Results& results);
    // The context as the database connection. An empty context gives an empty
    // pointer, whose first use raises the null-pointer error; a context without a
    // connection raises the invalid-cast error naming both pointer types.
    static Holdwell::CoPtr<Tablora::IConnection> GetRequestConnection(const Context& context);

protected:
    // `environment` made the handler and outlives it; it is not counted.
    explicit DynamicRequestHandlerBase(vosk::IServiceEnvironment* environment) : m_environment(environment) {}
    ~DynamicRequestHandlerBase() override = default;

    // Only in a constructor. A name registered before takes the new callback.
    void RegisterRequest(const Textura::StringT<char16_t>& name, const RequestCallback& callback);

    // `Method` of `handler` as a callback.
    template <auto Method, class C>
    static RequestCallback Callback(C* handler)
    {
        RequestCallback callback;
        callback.template Bind<C, Method>(handler);
        return callback;
    }

    // Answers Askwell::IDynamicRequestHandler. A handler with a further interface
    // answers it in its own override and hands every other id to this one.
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    vosk::IServiceEnvironment* m_environment;
    vosk::HashMapT<Textura::StringT<char16_t>, RequestCallback, vosk::HashTableTraits_Default<char16_t>>
        m_requests;
};

// The steps of every factory: the handler is made with the environment (its
// constructor registers the requests), held by an owning pointer that adopts the
// first reference, and asked for Askwell::IDynamicRequestHandler; a refusal raises
// the invalid-cast error and no handler is returned. The caller holds the only
// reference.
template <class Handler>
Holdwell::CoPtr<Askwell::IDynamicRequestHandler> CreateRequestHandlerT(vosk::IServiceEnvironment* environment)
{
    const Holdwell::CoPtr<IUnknown> owner(
        static_cast<Holdwell::UnknownImplBase*>(new Holdwell::UnknownImplT<Handler>(environment)));
    return Holdwell::CoPtr<Askwell::IDynamicRequestHandler>(owner);
}

} // namespace KelmarDB
