// A session for the tests of persistent documents: the memory store's session whose
// services answer, in place of the store's key generator, one that records the keys
// handed back (or refuses them).
#pragma once

#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_TestSupport.h"

#include <kelmardoc_interfaces.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>

#include <functional>
#include <string>
#include <vector>

namespace KelmarDocTest {

// Records the blocks whose keys are handed back, as "key[ and below]", and whether
// each block was still in a document then; raises "keys refused" when told to.
class RecordingKeyGenerator : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyGenerator
{
public:
    KelmarDef::BlockKey GenerateKey(const String&) override { return {}; }
    void LockReturnKey(const KelmarDef::BlockKey&) override {}
    void MarkKeyUsed(const KelmarDef::BlockKey&) override {}
    void ReturnKey(const KelmarDef::BlockKey&) override {}
    void ReturnBlockKeys(const Holdwell::AutoPtrC<KelmarDoc::Block>& block, bool includeDescendants) override
    {
        if (refuse)
            Faulter::ThrowException(u"keys refused");
        returned.push_back(Text(block->GetKey().GetText()) + (includeDescendants ? " and below" : ""));
        inDocument.push_back(!block->GetDocument().IsNull());
    }
    void UnlockReturnKey(const KelmarDef::BlockKey&) override {}

    bool refuse = false;
    std::vector<std::string> returned;
    std::vector<bool> inDocument;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IKeyGenerator>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// The service T answered as I, then whatever else the memory store's environment
// offers.
template <class I, class T>
class ServiceOverlay : public Holdwell::UnknownImplBase, public vosk::IServiceEnvironment
{
public:
    explicit ServiceOverlay(const Holdwell::CoPtr<vosk::IServiceEnvironment>& others)
        : service(new Holdwell::UnknownImplT<T>), m_pOthers(others)
    {}

    using vosk::IServiceEnvironment::GetService;
    HRESULT GetService(REFIID iid, void** answer) override
    {
        if (Holdwell::AnswerInterface<I>(iid, service.Get(), answer))
            return S_OK;
        return m_pOthers->GetService(iid, answer);
    }

    Holdwell::CoPtr<Holdwell::UnknownImplT<T>> service;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pOthers;
};

using KeyGeneratorServices = ServiceOverlay<KelmarDoc::IKeyGenerator, RecordingKeyGenerator>;

// Without definition set: the documents of a test bring their own definitions.
class TestSession : public MemorySession
{
public:
    TestSession()
        : MemorySession({}),
          services(new Holdwell::UnknownImplT<KeyGeneratorServices>(MemorySession::GetServices()))
    {}

    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override
    {
        return Holdwell::CoPtr<vosk::IServiceEnvironment>(services.Get(), true);
    }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override
    {
        if (onDocumentService)
            onDocumentService();
        return MemorySession::GetDocumentService();
    }

    RecordingKeyGenerator& Generator() const { return *services->service; }
    // The client user, whose groups editing rules ask about.
    void SetClientUser(const char16_t* id) const { environment->agent->userID = id; }

    Holdwell::CoPtr<Holdwell::UnknownImplT<KeyGeneratorServices>> services;
    // Called each time the document service is asked for (time-range checks ask it).
    std::function<void()> onDocumentService;
};

} // namespace KelmarDocTest
