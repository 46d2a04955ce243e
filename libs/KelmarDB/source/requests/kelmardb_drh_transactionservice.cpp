// The handler of "Kelmar/TransactionService": each request is one transaction step
// of the request's connection. The handler keeps no state: a transaction belongs to
// the connection that carries it, so the requests of one caller meet in one
// transaction only when the request service gives them the same connection.
//
// The connection's steps raise when they fail, and nothing here catches: a commit
// that did not happen must not come back to the client as success.
#include <kelmardb_requesthandlers.h>

#include "kelmardb_requesthandler.h"

namespace KelmarDB {

namespace {

class DynamicRequestHandler : public DynamicRequestHandlerBase
{
public:
    explicit DynamicRequestHandler(vosk::IServiceEnvironment* environment)
        : DynamicRequestHandlerBase(environment)
    {
        RegisterRequest(u"BeginTransaction", Callback<&DynamicRequestHandler::BeginTransaction_>(this));
        RegisterRequest(u"CommitTransaction", Callback<&DynamicRequestHandler::CommitTransaction_>(this));
        RegisterRequest(u"InTransaction", Callback<&DynamicRequestHandler::InTransaction_>(this));
        RegisterRequest(u"RollbackTransaction", Callback<&DynamicRequestHandler::RollbackTransaction_>(this));
    }

private:
    void BeginTransaction_(Results&, Request, Context context)
    {
        GetRequestConnection(context)->BeginTransaction();
    }
    void CommitTransaction_(Results&, Request, Context context)
    {
        GetRequestConnection(context)->CommitTransaction();
    }
    void InTransaction_(Results& results, Request, Context context)
    {
        const bool inTransaction = GetRequestConnection(context)->InTransaction();
        GetFillingResults(results).SetProperty(u"Result", ZEPT::VariantValue(inTransaction));
    }
    void RollbackTransaction_(Results&, Request, Context context)
    {
        GetRequestConnection(context)->RollbackTransaction();
    }
};

} // namespace

Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_TransactionService(vosk::IServiceEnvironment* environment)
{
    return CreateRequestHandlerT<DynamicRequestHandler>(environment);
}

} // namespace KelmarDB
