// Events of the data-log reader that count what they receive and hand out the
// session they are given: for the reader's fuzz target and benchmark.
#pragma once

#include <kelmardoc_datalogs.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>

#include <Holdwell_ComObj.h>

#include <cstdint>

namespace KelmarDocTest {

class CountingDataLogEvents : public Holdwell::UnknownImplBase, public KelmarDoc::IDataLogReaderEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void ChangeDocumentStatus(const KelmarDoc::KeyRange&, KelmarDoc::DocumentStatusEnum, bool,
                              const Holdwell::CoPtrC<Askwell::IFilter>&) override
    {
        ++entries;
    }
    void DeleteDocument(const KelmarDef::DocKey&) override { ++entries; }
    void Error(int, int, const Textura::StringT<char16_t>&) override { ++errors; }
    KelmarDoc::SessionPtr GetSession() override { return session; }
    void Progress(std::uint64_t, std::uint64_t, std::uint64_t) override {}
    // A document that is not there counts as an error of the reader.
    void SaveDocument(KelmarDoc::PersistentDocumentPtr document, KelmarDoc::EnumLockState,
                      const Textura::StringT<char16_t>&) override
    {
        ++(document.IsNull() ? missingDocuments : entries);
    }
    void SetDocumentLock(const KelmarDef::DocKey&, KelmarDoc::EnumLockState,
                         const Textura::StringT<char16_t>&) override
    {
        ++entries;
    }
    void SetTimestamp(const Chronel::DateTime&) override {}
    void VerifyConnectionDef(const Textura::StringT<char16_t>&) override {}
    void Warning(int, int, const Textura::StringT<char16_t>&) override {}

    KelmarDoc::SessionPtr session;
    long entries = 0;
    long errors = 0;
    long missingDocuments = 0;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IDataLogReaderEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

} // namespace KelmarDocTest
