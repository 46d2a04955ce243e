// The transaction service: opens, commits and rolls back a transaction in the store
// behind the session and asks whether one is open, without knowing where the store
// is. Each operation is one request to "Kelmar/TransactionService" ("BeginTransaction",
// "CommitTransaction", "InTransaction" answering "Result", "RollbackTransaction", none
// with parameters). Nothing about the transaction is remembered here: the back end's
// answer to InTransaction is the only source of truth.
//
// Unlike the other request services it serialises its calls: each holds the service's
// lock from building its request until the result is read, so two threads never have
// transaction requests of one session in flight at once.
#pragma once

#include <Holdwell_CoPtr.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarDoc {

struct ITransactionService : public IUnknown
{
    virtual void BeginTransaction() = 0;
    virtual void CommitTransaction() = 0;
    // The reply's "Result"; a reply without one answers false.
    virtual bool InTransaction() = 0;
    virtual void RollbackTransaction() = 0;

protected:
    ~ITransactionService() = default;
};

// One per session, made by the back end's environment, which owns it: the service
// keeps the environment without a reference.
Holdwell::CoPtr<ITransactionService> CreateTransactionService(vosk::IServiceEnvironment* environment);

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::ITransactionService, 0x0B1BF518, 0xA53A, 0x418E, 0xBE, 0x85, 0x57, 0x53, 0x64,
                     0xBE, 0x85, 0x21);
