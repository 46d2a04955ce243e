// The lookup service over the memory store and the recording request service: which
// documents it asks the document service for, what its one request sends, how the
// rows of the answer reach the caller, and how it fails.
#include "kelmardoc_RequestServiceSupport.h"
#include "services/kelmardoc_servicerequest.h"

#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_documentreferenceservice.h>

#include <Askwell_Sets.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelmarDocTest {
namespace {

using KelmarDef::DocKey;
using KelmarDoc::IDocumentLookupService;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;

// The fake request service files its prepared answers under this pair of strings, so they have to
// match what the service sends, character for character.
const std::u16string kURI = u"Kelmar/DocumentLookupService";
const std::u16string kRequest = u"GetDocumentsDetailedFields";

// Records what every find by key receives before the memory store answers it.
class RecordingDocumentService : public MemoryDocumentService
{
public:
    using MemoryDocumentService::FindDocumentByKey;
    using MemoryDocumentService::MemoryDocumentService;

    // The call is logged before it is passed on, so a find that raises or comes back empty still
    // leaves its entry. An entry reads definition, key, list and flag: "BESTAND BESTAND 00000001
    // no list open" is key 1 of BESTAND, asked without a message list and with the flag set.
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtr& out,
                           StringArrayPtr messages, bool flag) override
    {
        calls.push_back(Text(documentDef->GetID()) + " " + Text(key.GetText()) +
                        (messages.IsNull() ? " no list" : " list") + (flag ? " open" : " find"));
        return MemoryDocumentService::FindDocumentByKey(documentDef, key, out, messages, flag);
    }

    // Grows with each find and is not cleared here; a test that compares it per case has to clear
    // it first.
    std::vector<std::string> calls;
};

// Puts the recording document service in the session's place for one and drives the lookup service
// through an inserter, as a caller would.
class LookupService : public RequestServiceFixture
{
protected:
    // The session takes ownership of the recording service, so the raw pointer may be used as long
    // as the session keeps it and must not be deleted here.
    LookupService()
    {
        recording = new RecordingDocumentService(session.Get());
        session->documents = Holdwell::AutoPtr<MemoryDocumentService>(recording);
        service = KelmarDoc::Create_DocumentLookupService(session->environment.Get());
    }

    // A row that carries nothing but its key, which is enough to tell rows apart.
    static Row MakeRow(const char16_t* key)
    {
        const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
        row->SetProperty(u"DOCKEY", ZEPT::VariantValue(String(key)));
        return Row(row);
    }
    static std::string KeyOf(const Row& row)
    {
        String text;
        ZEPT::Convert(text, ZEPT::GetProperty(row, u"DOCKEY"));
        return Text(text);
    }
    // Asks for the keys and returns the rows' keys; the target starts with a stale row.
    std::vector<std::string> Fetch(const std::vector<const char16_t*>& keyTexts, const char16_t* columns)
    {
        // Both arrays are members and outlive the call: the iterator reads from keys, and a test
        // can look at target after a fetch that raised. They are emptied first because one test
        // may fetch several times.
        keys.Empty();
        for (const char16_t* text : keyTexts)
            keys.Add(DocKey(String(text)));
        target.Empty();
        // If the service merely appended its rows, "stale" would turn up at the front of the
        // result.
        target.Add(MakeRow(u"stale"));
        vosk::ArrayInserterT<Row> into(&target);
        service->GetDocumentsDetailedFields(vosk::IteratorT_<DocKey>(vosk::ArrayIteratorT<DocKey>(&keys, 0)),
                                            String(columns), into);
        return Rows();
    }
    // Separate from Fetch because a Fetch that raises returns nothing, while the target still has
    // to be checked.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < target.Count(); ++i)
            out.push_back(KeyOf(target[i]));
        return out;
    }

    RecordingDocumentService* recording = nullptr; // held by the session
    Holdwell::CoPtr<IDocumentLookupService> service;
    vosk::ArrayT<DocKey> keys;
    vosk::ArrayT<Row> target;
};

// ---- finding one document -------------------------------------------------------------------

TEST_F(LookupService, FindDocumentAsksTheDocumentServiceWithTheKeysDefinitionAndTheCallersFlag)
{
    const PersistentDocumentPtr stored = StoredFonds(1);
    // The key text is the definition's name padded to eight characters and then eight digits,
    // hence the three blanks after PRUEF. PRUEF 9 is asked for under its own definition although
    // nothing is stored; OTHER and the empty key end before the document service is reached.
    const struct
    {
        DocKey key;
        bool open;
        bool found;
        const char* asked; // empty: the document service is not asked
    } cases[] = {
        {Key(u"BESTAND", 1), true, true, "BESTAND BESTAND 00000001 no list open"},
        {Key(u"BESTAND", 1), false, true, "BESTAND BESTAND 00000001 no list find"},
        {Key(u"BESTAND", 9), false, false, "BESTAND BESTAND 00000009 no list find"},
        {Key(u"PRUEF", 9), true, false, "PRUEF PRUEF   00000009 no list open"},
        {Key(u"OTHER", 1), true, false, ""},
        {DocKey(), true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.key.GetText()));
        recording->calls.clear();
        // The pointer starts on an unrelated document, so a find that fails must reset it to null
        // and not just leave it alone.
        Holdwell::AutoPtr<KelmarDoc::Document> document(NewFonds(7));
        EXPECT_EQ(service->FindDocument(c.key, document, c.open), c.found);
        // Compares addresses: the caller gets the stored object itself, not an equal copy.
        EXPECT_EQ(document.Get(), c.found ? static_cast<KelmarDoc::Document*>(stored.Get()) : nullptr);
        EXPECT_EQ(recording->calls,
                  *c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{});
    }
    // Finding a document goes through the document service alone; no dynamic request is sent.
    EXPECT_TRUE(requests->GetExecuted().empty());
}

TEST_F(LookupService, FindDocumentPassesTheDocumentServicesErrorsOn)
{
    StoredFonds(1);
    Store().Close(); // out of the pool: the next find loads
    Store().failLoad = true;
    Holdwell::AutoPtr<KelmarDoc::Document> document;
    // The load error has to come out of FindDocument as an error; turned into a plain false it
    // would look like a missing document.
    EXPECT_FALSE(RaisedText([&] { service->FindDocument(Key(u"BESTAND", 1), document, true); }).empty());
    EXPECT_TRUE(document.IsNull());
}

// ---- columns of many documents -----------------------------------------------------------------

TEST_F(LookupService, OneRequestCarriesTheKeysInTheirOrderAndTheColumnsUnchanged)
{
    std::vector<std::string> sentKeys;
    // Starts at -1 so that an answer function that never ran differs from one that received an
    // empty set.
    int counted = -1;
    requests->SetAnswer(
        kURI, kRequest,
        [&](const Askwell::IDynamicRequest& request, Holdwell::CoPtr<ZEPT::IEditProperties>&) {
            const Holdwell::CoPtr<Askwell::IStringset> set =
                KelmarDoc::Private::ValueObject<Askwell::IStringset>(request.GetParam(u"DocKeys"));
            // Inside the lambda a failed assertion leaves only the lambda; the test goes on and
            // then fails on the count as well.
            ASSERT_FALSE(set.IsNull());
            counted = set->GetCount();
            for (; !set->AtEnd(); set->Next())
                sentKeys.push_back(Text(set->Peek()));
        });
    // Blanks, mixed case, a quote and a stray comma show that the column text is neither trimmed,
    // split nor escaped on its way.
    const char16_t* columns = u" titel, CHDATE ,x'; --";
    // The keys are unsorted and one has a trailing x, so sorting or tidying them would show.
    Fetch({u"BESTAND 00000002", u"AKTE    00000007x", u"BESTAND 00000001"}, columns);
    ASSERT_EQ(requests->GetExecuted().size(), 1u);
    const KelmarTest::FakeRequestService::Executed& sent = requests->GetExecuted()[0];
    EXPECT_EQ(sent.uri, kURI);
    EXPECT_EQ(sent.ns, u"http://www.kelmar.org/Kelmar/DocumentLookupService/XMLSchema");
    EXPECT_EQ(sent.name, kRequest);
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(sentKeys,
              (std::vector<std::string>{"BESTAND 00000002", "AKTE    00000007x", "BESTAND 00000001"}));
    String sentColumns;
    ZEPT::Convert(sentColumns, ZEPT::GetProperty(Row(sent.params), u"Columns"));
    EXPECT_EQ(sentColumns, String(columns));

    // No keys: the request still goes out, with an empty set.
    sentKeys.clear();
    // The count must fall from 3 to 0, which proves that the answer function ran again. The key
    // list was cleared beforehand because the function only appends.
    Fetch({}, u"TITEL");
    EXPECT_EQ(requests->GetExecuted().size(), 2u);
    EXPECT_EQ(counted, 0);
    EXPECT_TRUE(sentKeys.empty());
}

TEST_F(LookupService, TheRowsReplaceTheTargetsContentInTheAnswersOrder)
{
    const Holdwell::CoPtr<Askwell::IDataset> dataset = Askwell::CreateMemoryDataset();
    const Holdwell::CoPtr<Askwell::IEditDataset> edit(dataset);
    // Kept in a variable so that the row received can be compared with it by address below.
    const Row second = MakeRow(u"BESTAND 00000002");
    edit->Add(second);
    edit->Add(MakeRow(u"BESTAND 00000001"));
    // The answer holds 2 before 1 while the keys are asked as 1, 2; the rows must follow the
    // answer.
    requests->SetResult(kURI, kRequest, Askwell::QueryValue(dataset));
    EXPECT_EQ(Fetch({u"BESTAND 00000001", u"BESTAND 00000002"}, u"TITEL"),
              (std::vector<std::string>{"BESTAND 00000002", "BESTAND 00000001"}));
    EXPECT_EQ(target[0].Get(), second.Get());

    // An answer without a data set gives no rows and no error.
    requests->SetResults(kURI, kRequest, ZEPT::CreateEditProperties());
    // First a result set without any entry, then no result set at all; both count as zero rows,
    // and the stale row still goes.
    EXPECT_EQ(Fetch({u"BESTAND 00000001"}, u"TITEL"), std::vector<std::string>{});
    requests->SetResults(kURI, kRequest, Holdwell::CoPtr<ZEPT::IEditProperties>());
    EXPECT_EQ(Fetch({u"BESTAND 00000001"}, u"TITEL"), std::vector<std::string>{});
}

TEST_F(LookupService, AFailedRequestLeavesTheTargetEmptyAndPassesItsErrorOn)
{
    requests->SetError(kURI, kRequest, "no handler for the request");
    EXPECT_EQ(RaisedText([&] { Fetch({u"BESTAND 00000001"}, u"TITEL"); }), "no handler for the request");
    // Fetch had put the stale row in, so an empty target means it was cleared although the request
    // failed.
    EXPECT_EQ(Rows(), std::vector<std::string>{});

    // A result that holds no data set is the failed cast.
    requests->SetResult(kURI, kRequest, Askwell::QueryValue(Askwell::CreateMemoryStringset()));
    // The result is a string set where a data set is expected. Only the fact of an error is
    // checked, not its wording.
    EXPECT_FALSE(RaisedText([&] { Fetch({u"BESTAND 00000001"}, u"TITEL"); }).empty());
    EXPECT_EQ(Rows(), std::vector<std::string>{});
}

// ---- the service itself ------------------------------------------------------------------------

TEST_F(LookupService, AnEnvironmentWithoutSessionOrRequestServiceRaisesTheUnsupportedServiceError)
{
    // The lookup service was created with the request service in place, so the error shows that it
    // is looked up at the call and not kept from creation.
    TakeRequestServiceAway();
    EXPECT_EQ(RaisedText([&] { Fetch({u"BESTAND 00000001"}, u"TITEL"); }),
              "Service 'Holdwell::CoPtr<Askwell::IDynamicRequestService>' is not supported.");
    EXPECT_EQ(Rows(), std::vector<std::string>{});

    // Only the environment stops offering the session; the fixture still holds it, so the recorder
    // stays readable.
    session->environment->offerSession = false;
    Holdwell::AutoPtr<KelmarDoc::Document> document;
    EXPECT_EQ(RaisedText([&] { service->FindDocument(Key(u"BESTAND", 1), document, false); }),
              "Service 'Holdwell::CoPtr<KelmarDoc::ISession>' is not supported.");
    EXPECT_TRUE(recording->calls.empty());
}

TEST_F(LookupService, QueryInterfaceAnswersOnlyTheLookupService)
{
    // The interface's id is written out instead of taken from uuidT, so a change to the declared
    // id fails here.
    const GUID id = {0x83E056B5, 0xFAC4, 0x4A8A, {0xB4, 0xC4, 0x24, 0x11, 0xAC, 0x5E, 0x32, 0x1E}};
    void* object = nullptr;
    ASSERT_EQ(service->QueryInterface(id, &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(service.Get()));
    // A successful QueryInterface hands out a reference of its own, which has to be given back.
    static_cast<IUnknown*>(object)->Release();

    for (const GUID& other :
         {uuidT<KelmarDoc::IDocumentReferenceService>::uuid(), uuidT<Askwell::IDynamicRequestService>::uuid(),
          uuidT<KelmarDoc::ISession>::uuid()}) {
        object = service.Get(); // must be cleared
        // This is E_NOINTERFACE; COM also requires the out pointer to be null then, which is why
        // it starts non-null.
        EXPECT_EQ(service->QueryInterface(other, &object), static_cast<HRESULT>(0x80004002));
        EXPECT_EQ(object, nullptr);
    }
}

} // namespace
} // namespace KelmarDocTest
