#include "kelmardoc_transactionservice.h"
#include "kelmardoc_servicerequest.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <Loomtrace_ThreadDebugger.h>

namespace KelmarDoc {

namespace {

constexpr char kFile[] = "kelmardoc_transactionservice";

using Private::kTransactionService;
using Private::ServiceRequest;

class TransactionService : public Holdwell::UnknownImplBase, public ITransactionService
{
public:
    explicit TransactionService(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

    void BeginTransaction() override { Send_(u"BeginTransaction", __LINE__); }
    void CommitTransaction() override { Send_(u"CommitTransaction", __LINE__); }
    bool InTransaction() override;
    void RollbackTransaction() override { Send_(u"RollbackTransaction", __LINE__); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ITransactionService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    void Send_(const char16_t* name, int line);

    // Not owned: the environment owns the service.
    vosk::IServiceEnvironment* m_pEnvironment;
    Holdwell::ThreadMutex m_Lock;
};

// The lock is declared before the request, so the request is released first and
// the lock after it, on every way out.
void TransactionService::Send_(const char16_t* name, int line)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Lock, kFile, line);
    ServiceRequest request(m_pEnvironment, kTransactionService, name);
    request.Execute();
}

bool TransactionService::InTransaction()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Lock, kFile, __LINE__);
    ServiceRequest request(m_pEnvironment, kTransactionService, u"InTransaction");
    request.Execute();
    return request.BoolResult(u"Result");
}

} // namespace

Holdwell::CoPtr<ITransactionService> CreateTransactionService(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<ITransactionService>(new Holdwell::UnknownImplT<TransactionService>(environment));
}

} // namespace KelmarDoc
