#include <kelmarfile_transactionhandler.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>
#include <vosk_HashMaps.h>
#include <vosk_Strings.h>

namespace KelmarFile {

namespace {

using String = Textura::StringT<char16_t>;
using Results = Holdwell::CoPtr<ZEPT::IEditProperties>;
using RequestPtrC = Holdwell::CoPtrC<Askwell::IDynamicRequest>;
using Context = Holdwell::CoPtr<IUnknown>;

class DynamicRequestHandler : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    DynamicRequestHandler()
    {
        m_Requests.Set(String(u"BeginTransaction"), &DynamicRequestHandler::ExecuteRequest_BeginTransaction);
        m_Requests.Set(String(u"CommitTransaction"),
                       &DynamicRequestHandler::ExecuteRequest_CommitTransaction);
        m_Requests.Set(String(u"InTransaction"), &DynamicRequestHandler::ExecuteRequest_InTransaction);
        m_Requests.Set(String(u"RollbackTransaction"),
                       &DynamicRequestHandler::ExecuteRequest_RollbackTransaction);
    }

    void HandleRequest(Results& results, RequestPtrC request, Context context) override
    {
        const String name = request->GetName();
        Operation operation = nullptr;
        if (!m_Requests.Lookup(name, operation))
            Faulter::ThrowException("Could not handle request %s in the context of URI=%s",
                                    Textura::StringT<char>(name).SQuote(),
                                    Textura::StringT<char>(request->GetURI()).SQuote());
        (this->*operation)(results, request, context);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestHandler>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    using Operation = void (DynamicRequestHandler::*)(Results&, const RequestPtrC&, const Context&);

    void ExecuteRequest_BeginTransaction(Results&, const RequestPtrC&, const Context&)
    {
        Faulter::ThrowException("DynamicRequestHandler::ExecuteRequest_BeginTransaction is not implemented");
    }
    void ExecuteRequest_CommitTransaction(Results&, const RequestPtrC&, const Context&)
    {
        Faulter::ThrowException("DynamicRequestHandler::ExecuteRequest_CommitTransaction is not implemented");
    }
    // A file store is never in a transaction.
    void ExecuteRequest_InTransaction(Results& results, const RequestPtrC&, const Context&)
    {
        if (results.IsNull())
            results = ZEPT::CreateEditProperties();
        results->SetProperty(String(u"Result"), ZEPT::VariantValue(false));
    }
    void ExecuteRequest_RollbackTransaction(Results&, const RequestPtrC&, const Context&)
    {
        Faulter::ThrowException(
            "DynamicRequestHandler::ExecuteRequest_RollbackTransaction is not implemented");
    }

    vosk::HashMapT<String, Operation, vosk::HashTableTraits_String<String, false>> m_Requests;
};

} // namespace

Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_TransactionService(vosk::IServiceEnvironment*)
{
    return Holdwell::CoPtr<Askwell::IDynamicRequestHandler>(
        static_cast<Askwell::IDynamicRequestHandler*>(new Holdwell::UnknownImplT<DynamicRequestHandler>()));
}

} // namespace KelmarFile
