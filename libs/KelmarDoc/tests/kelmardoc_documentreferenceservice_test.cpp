// The reference service against the recording request service: what each operation
// sends and how it reads the answers, the cache of reference data while the store
// caches, the realisation of references in documents, and use from several threads.
// The definitions are tests/data/references.xml.
#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_TestSupport.h"

#include <kelmardoc_documentreferenceservice.h>

#include <Askwell_Sets.h>
#include <KelmarDef_Segment.h>
#include <kelmar/testing/FakeRequestService.h>
#include <vosk_Arrays.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace KelmarDocTest {
namespace {

using KelmarDef::BlockKey;
using KelmarDef::DocKey;
using KelmarDoc::IDocumentReferenceCache;
using KelmarDoc::IDocumentReferenceService;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using Props = Holdwell::CoPtr<ZEPT::IEditProperties>;
using PropsC = Holdwell::CoPtrC<ZEPT::IProperties>;
using Log = std::vector<std::string>;

// The address under which the answers are registered with the fake. It has to equal the one the
// service sends to, or the canned answers are never used.
const std::u16string kURI = u"Kelmar/DocumentReferenceService";

// Builds a property set whose values are all strings. An empty list gives an empty set, not a null
// pointer, and tests use that difference to see whether an output was reset.
Props MakeProps(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    Props props = ZEPT::CreateEditProperties();
    for (const auto& [name, value] : pairs)
        props->SetProperty(String(name), ZEPT::VariantValue(String(value)));
    return props;
}

// Wraps a property set as a single value, so that it can be nested as an entry inside another set,
// as "Result" is. The set is passed by pointer, not copied.
Askwell::QueryValue SetValue(const Props& props)
{
    return Askwell::QueryValue(Holdwell::CoPtr<ZEPT::IProperties>(props));
}

// Fixture with a service that talks to a recording fake instead of a store. Tests set the answers
// on the fake, call the service and then compare the recorded requests or the changed document.
// The definitions are loaded anew for each test, so a test may alter them.
class ReferenceService : public ::testing::Test
{
protected:
    ReferenceService()
        : definitions(LoadDefinitions("references.xml")),
          session(new MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions))),
          requests(KelmarTest::FakeRequestService::Create())
    {
        // The fake has to be in the environment before the service is created from it.
        session->environment->requests = requests;
        service = KelmarDoc::Create_DocumentReferenceService(session->environment.Get());
        // Off by default, so that a lookup goes to the store and a changed answer takes effect at
        // once.
        SetCaching(false);
    }

    // Sets what the store answers when the service asks whether it caches. It does not call the
    // service, so no request is recorded.
    void SetCaching(bool on) { requests->SetResult(kURI, u"GetCachingEnabled", Askwell::QueryValue(on)); }
    // The referring document VERWEIS n with the given fields of its root block.
    PersistentDocumentPtr
    Referring(int n, std::initializer_list<std::pair<const char16_t*, const char16_t*>> fields = {})
    {
        const PersistentDocumentPtr document = session->CreateDocument(Def(u"VERWEIS"), Key(u"VERWEIS", n));
        for (const auto& [path, value] : fields) {
            FieldPtr field;
            // The last argument creates the field where it is missing, which a new document needs.
            // FieldAt() passes false instead, so that looking at a document does not change it.
            EXPECT_TRUE(document->GetRootBlock()->FindDescendantField(String(path), field, true))
                << Text(path);
            field->SetValue(String(value));
        }
        return document;
    }
    // Gives a null pointer when the block has no such field. The field is looked up without being
    // created, which the checks for missing fields rely on.
    static FieldPtr FieldAt(const BlockPtr& block, const char16_t* path)
    {
        FieldPtr field;
        return block->FindDescendantField(String(path), field, false) ? field : FieldPtr();
    }
    static std::string ValueAt(const BlockPtr& block, const char16_t* path)
    {
        const FieldPtr field = FieldAt(block, path);
        return field.IsNull() ? "<none>" : Text(field->GetValue());
    }
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Def(const char16_t* id) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(definitions->FindDocumentDef(String(id), def));
        return def;
    }
    // Builds a key in the stored layout: the type filled with blanks to eight characters, then the
    // number with eight digits. Key(u"VERWEIS", 1) is "VERWEIS 00000001", and the type OLD gets
    // five blanks. A longer type is not cut.
    static DocKey Key(const char16_t* type, int n)
    {
        String text(type);
        while (text.Length() < 8)
            text += u" ";
        return DocKey(text + String::_Format(u"%08d", n));
    }
    // Finds a reference by its ID in the segment LINK, for calls that take the reference itself
    // instead of a field.
    Holdwell::AutoPtrC<KelmarDef::Reference> Reference(const char16_t* id) const
    {
        Holdwell::CoPtrC<KelmarDef::ISegment> segment;
        EXPECT_TRUE(definitions->FindSegment(String(u"LINK"), segment));
        Holdwell::AutoPtrC<KelmarDef::Reference> reference;
        EXPECT_TRUE(segment->FindReference(String(id), reference));
        return reference;
    }
    // The requests recorded since the last ClearExecuted, in order and as text, for example
    // "GetReferenceDataSet(DocKey=VERWEIS 00000001)". The questions about caching are among them.
    Log Sent() const
    {
        Log sent;
        for (const KelmarTest::FakeRequestService::Executed& executed : requests->GetExecuted())
            sent.push_back(KelmarTest::FakeRequestService::Describe(executed));
        return sent;
    }
    // Answers "GetReferenceData" from a table by the key value; a value not in it gets
    // no results.
    void AnswerData(std::map<std::u16string, Props> byKey)
    {
        // The table is captured by value, because the answer runs long after this function has
        // returned. Calling AnswerData again puts a new table in place of the old one. The key
        // text must match exactly, including blanks and letter case.
        requests->SetAnswer(kURI, u"GetReferenceData",
                            [byKey](const Askwell::IDynamicRequest& request, Props& results) {
                                String key;
                                ZEPT::Convert(key, request.GetParam(u"ReferenceKey"));
                                const auto found = byKey.find(Textura::ToStdString(key));
                                // Without a match results stays as it came in, which the service
                                // takes as nothing found.
                                if (found != byKey.end())
                                    results = found->second;
                            });
    }
    // An answer with data, the source's key and no block key.
    static Props Found(const Props& data, const char16_t* docKey)
    {
        Props results = ZEPT::CreateEditProperties();
        results->SetProperty(u"Result", SetValue(data));
        results->SetProperty(u"DocKey", ZEPT::VariantValue(String(docKey)));
        return results;
    }
    // Receives the broken references and notes them as "QUELLE of VERWEIS 00000001", so a test can
    // check both which field was reported and how often.
    void OnBroken(Holdwell::AutoPtrC<KelmarDoc::Field> field,
                  Holdwell::AutoPtrC<KelmarDoc::Document> document)
    {
        broken.push_back(Text(field->GetPathInBlock()) + " of " + Text(document->GetKey().GetText()));
    }
    // The callback points to this fixture and may not be used after the test. A default
    // OnBrokenReference, by contrast, means that the caller does not want to be told.
    KelmarDoc::OnBrokenReference Callback()
    {
        KelmarDoc::OnBrokenReference callback;
        callback.Bind<ReferenceService, &ReferenceService::OnBroken>(this);
        return callback;
    }

    // Declared first, so it is set up before the definitions, the session and the service, and is
    // destroyed after them. The members below also depend on their order: the session is built
    // from the definitions.
    platform::TemporaryRegistry registry_;
    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::AutoPtr<MemorySession> session;
    Holdwell::CoPtr<KelmarTest::FakeRequestService> requests;
    Holdwell::CoPtr<IDocumentReferenceService> service;
    Log broken;
};

// ---- requests ----------------------------------------------------------------------------------

TEST_F(ReferenceService, EachOperationSendsItsRequestsWithTheirParametersInOrder)
{
    const PersistentDocumentPtr document = Referring(1, {{u"QUELLE", u"BESTAND 00000007"}});
    const FieldPtr quelle = FieldAt(document->GetRootBlock(), u"QUELLE");
    const DocKey source = Key(u"BESTAND", 7);
    DocKey docKey;
    BlockKey blockKey;
    PropsC data;
    vosk::ArrayT<DocKey> keys;
    vosk::ArrayInserterT<DocKey> keysOut(&keys);
    // The lambdas capture by reference and run only in the loop below, so they share the output
    // variables, which are not checked here. With caching off, GetReferenceData asks about caching
    // first and then goes to the store. The key " x y" has to arrive with its leading blank, and
    // an empty source key is allowed when discarding.
    const struct
    {
        std::function<void()> call;
        Log sent;
    } cases[] = {
        {[&] { service->GetReferenceData(quelle, docKey, blockKey, data); },
         {"GetCachingEnabled()",
          "GetReferenceData(SegmentID=LINK, ReferenceID=QUELLE, ReferenceKey=BESTAND 00000007)"}},
        {[&] { service->GetReferenceDataSet(document->GetKey(), data); },
         {"GetReferenceDataSet(DocKey=VERWEIS 00000001)"}},
        {[&] { service->FindReferenceSource(Reference(u"NUR"), String(u" x y"), docKey, blockKey); },
         {"FindReferenceSource(SegmentID=LINK, ReferenceID=NUR, ReferenceKey= x y)"}},
        {[&] { service->FindReferenceSourceDocuments(document->GetKey(), keysOut); },
         {"FindReferenceSourceDocuments(DocKey=VERWEIS 00000001)"}},
        {[&] { service->StoreReferenceLinks(document->GetKey()); },
         {"StoreReferenceLinks(DocKey=VERWEIS 00000001)"}},
        {[&] { service->GetCachingEnabled(); }, {"GetCachingEnabled()"}},
        {[&] { service->SetCachingEnabled(true); }, {"SetCachingEnabled(Value=true)"}},
        {[&] { Holdwell::CoPtr<IDocumentReferenceCache>(service)->DiscardCache(); }, {"DiscardCache()"}},
        {[&] { Holdwell::CoPtr<IDocumentReferenceCache>(service)->DiscardCacheForSource(source); },
         {"DiscardCacheForSource(Key=BESTAND 00000007)"}},
        {[&] { Holdwell::CoPtr<IDocumentReferenceCache>(service)->DiscardCacheForSource(DocKey()); },
         {"DiscardCacheForSource(Key=)"}},
    };
    for (const auto& c : cases) {
        // Names the case by its last request. No list of expected requests may be empty, because
        // back() needs an element.
        SCOPED_TRACE(c.sent.back());
        // Drops what creating the document or the previous case recorded, so that only the
        // requests of this call are compared.
        requests->ClearExecuted();
        c.call();
        EXPECT_EQ(Sent(), c.sent);
        // The texts compared above leave out the address and the namespace, so they are checked
        // separately for each request.
        for (const auto& executed : requests->GetExecuted()) {
            EXPECT_EQ(Text(String(executed.uri.c_str())), "Kelmar/DocumentReferenceService");
            EXPECT_EQ(Text(String(executed.ns.c_str())),
                      "http://www.kelmar.org/Kelmar/DocumentReferenceService/XMLSchema");
        }
    }
}

TEST_F(ReferenceService, TheAnswersAreReadByNameAndEmptyAnswersClearTheOutputs)
{
    const PersistentDocumentPtr document = Referring(1, {{u"QUELLE", u"BESTAND 00000007"}});
    const FieldPtr quelle = FieldAt(document->GetRootBlock(), u"QUELLE");
    const Props data = MakeProps({{u"QTITEL", u"T"}});
    DocKey docKey;
    BlockKey blockKey;
    PropsC out;
    // Fills the outputs with old values before a call. Otherwise outputs that were already empty
    // could not show that the service clears them. The property set is empty but not null for the
    // same reason.
    auto preset = [&] {
        docKey = Key(u"OLD", 1);
        blockKey = BlockKey(String(u"OLD     00000001"));
        out = MakeProps({});
    };

    // Data with an empty "DocKey": nothing found.
    requests->SetResults(kURI, u"GetReferenceData", Found(data, u""));
    preset();
    // Data is present in this answer, yet the empty "DocKey" decides: the call returns false and
    // hands out neither the keys nor the data.
    EXPECT_FALSE(service->GetReferenceData(quelle, docKey, blockKey, out));
    EXPECT_TRUE(docKey.IsEmpty() && blockKey.IsEmpty() && out.IsNull());
    // No "BlockKey": found, with an empty block key; the key text is read into the layout.
    requests->SetResults(kURI, u"GetReferenceData", Found(data, u"BESTAND 7"));
    preset();
    EXPECT_TRUE(service->GetReferenceData(quelle, docKey, blockKey, out));
    EXPECT_EQ(Text(docKey.GetText()), "BESTAND 00000007");
    EXPECT_TRUE(blockKey.IsEmpty());
    // Compares addresses: the service passes on the very set from the answer and makes no copy.
    EXPECT_EQ(out.Get(), static_cast<const ZEPT::IProperties*>(data.Get()));
    // A "Result" that is no property set.
    requests->SetResults(kURI, u"GetReferenceData",
                         MakeProps({{u"Result", u"text"}, {u"DocKey", u"BESTAND 7"}}));
    // The search at position 0 compared with 0 tests how the message begins. The remainder is left
    // open, and on failure the call is repeated to print the whole text.
    EXPECT_EQ(RaisedText([&] {
                  service->GetReferenceData(quelle, docKey, blockKey, out);
              }).rfind("Could not convert value of type ", 0),
              0u)
        << RaisedText([&] { service->GetReferenceData(quelle, docKey, blockKey, out); });

    // "FindReferenceSource" answered false clears both outputs; true reads both keys.
    Props answer = MakeProps({{u"DocKey", u"BESTAND 00000007"}, {u"BlockKey", u"UNIT 3"}});
    answer->SetProperty(u"Result", Askwell::QueryValue(false));
    requests->SetResults(kURI, u"FindReferenceSource", answer);
    preset();
    EXPECT_FALSE(service->FindReferenceSource(Reference(u"NUR"), String(u"7"), docKey, blockKey));
    EXPECT_TRUE(docKey.IsEmpty() && blockKey.IsEmpty());
    answer->SetProperty(u"Result", Askwell::QueryValue(true));
    EXPECT_TRUE(service->FindReferenceSource(Reference(u"NUR"), String(u"7"), docKey, blockKey));
    EXPECT_EQ(Text(docKey.GetText()), "BESTAND 00000007");
    // The short form "UNIT 3" is filled up to the stored layout, with four blanks after the type
    // and eight digits.
    EXPECT_EQ(Text(blockKey.GetText()), "UNIT    00000003");

    // String sets: an empty one hands over nothing.
    vosk::ArrayT<DocKey> keys;
    vosk::ArrayInserterT<DocKey> keysOut(&keys);
    // An empty set counts as nothing found: the call returns false and the inserter receives no
    // key.
    const Holdwell::CoPtr<Askwell::IStringset> none = Askwell::CreateMemoryStringset();
    requests->SetResult(kURI, u"FindReferenceSourceDocuments", Askwell::QueryValue(none));
    EXPECT_FALSE(service->FindReferenceSourceDocuments(document->GetKey(), keysOut));
    EXPECT_EQ(keys.Count(), 0);
    const Holdwell::CoPtr<Askwell::IStringset> two = Askwell::CreateMemoryStringset();
    Holdwell::CoPtr<Askwell::IEditStringset>(two)->Add(String(u"BESTAND 00000007"));
    // One character longer than the plain layout. The suffix belongs to the key and must not be
    // cut off.
    Holdwell::CoPtr<Askwell::IEditStringset>(two)->Add(String(u"BESTAND 00000008x"));
    requests->SetResult(kURI, u"FindReferenceSourceDocuments", Askwell::QueryValue(two));
    EXPECT_TRUE(service->FindReferenceSourceDocuments(document->GetKey(), keysOut));
    // Fatal on failure, because the next line reads the second element.
    ASSERT_EQ(keys.Count(), 2);
    EXPECT_EQ(Text(keys[1].GetText()), "BESTAND 00000008x");

    // No "Result" at all.
    requests->SetResults(kURI, u"GetReferenceDataSet", ZEPT::CreateEditProperties());
    // Missing results mean "no data" for this operation, while the caching question below raises
    // an error for the same kind of answer, since it has to convert the value to a bool.
    EXPECT_FALSE(service->GetReferenceDataSet(document->GetKey(), out));
    // An empty document key breaks a precondition. The call is stopped by an assertion, and the
    // condition is compared as it stands in the service's source.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { service->GetReferenceDataSet(DocKey(), out); })),
              "!strRefKey.IsEmpty()");
    requests->SetResults(kURI, u"GetCachingEnabled", ZEPT::CreateEditProperties());
    EXPECT_EQ(
        RaisedText([&] { service->GetCachingEnabled(); }).rfind("Could not convert null variant to type ", 0),
        0u);
}

// A text that is not yet in the layout is split into type, number and suffix. "ABC 12x" becomes
// ABC filled to eight characters, 12 filled to eight digits, and x. Without a blank or a leading
// digit there is no number: "ABC12" is all type and gets eight zeros. In "ABCDEFGHI 5" the type
// ends after eight characters and the rest, "I 5", does not begin with a digit, so the number is
// zero and the rest becomes the suffix.
TEST(ReferenceKeyText, IsReadIntoTheStoredKeyLayout)
{
    const struct
    {
        const char16_t* text;
        const char* key;
    } cases[] = {
        {u"ABC 12x", "ABC     00000012x"},
        {u"12", "        00000012"},
        {u"ABC12", "ABC12   00000000"},
        {u"ABC   12 x", "ABC     00000012x"},
        {u"ABCDEFGHI 5", "ABCDEFGH00000000I 5"},
        // Already in the stored layout, even with letters in the number field.
        {u"ABC     00000012x", "ABC     00000012x"},
        {u"ABC     X0000001", "ABC     X0000001"},
        {u"        00000012", "        00000012"},
        {u"ABCDEFGH1234567Az", "ABCDEFGH1234567Az"},
        {u"", "        00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(String(c.text)));
        // The three functions must agree on every text, since document keys and block keys share
        // one layout.
        EXPECT_EQ(Text(KelmarDoc::ParseKeyText(String(c.text))), c.key);
        EXPECT_EQ(Text(KelmarDoc::ParseDocKeyText(String(c.text)).GetText()), c.key);
        EXPECT_EQ(Text(KelmarDoc::ParseBlockKeyText(String(c.text)).GetText()), c.key);
    }
}

TEST_F(ReferenceService, QueryInterfaceAnswersTheServiceItsClassAndItsOwnCache)
{
    // A plain address without a reference, so that it does not disturb the counts checked below.
    const IUnknown* self = nullptr;
    {
        void* object = nullptr;
        ASSERT_EQ(service->QueryInterface(uuidT<IDocumentReferenceService>::uuid(), &object), S_OK);
        EXPECT_EQ(object, service.Get());
        // QueryInterface has added a reference for the caller. Without this release the counts
        // below would be one too high and the service would leak.
        static_cast<IUnknown*>(object)->Release();
        ASSERT_EQ(service->QueryInterface(KelmarDoc::CLSID_DocumentReferenceService, &object), S_OK);
        EXPECT_EQ(object, service.Get());
        static_cast<IUnknown*>(object)->Release();
        self = service.Get();
    }
    // The cache interface is the service's own: it holds the service.
    Holdwell::CoPtr<IDocumentReferenceCache> cache(service);
    ASSERT_FALSE(cache.IsNull());
    // AddRef returns the new count: one for service, one for cache and one for this call make 3.
    // The release that follows takes it back to 2.
    EXPECT_EQ(service->AddRef(), 3u);
    EXPECT_EQ(service->Release(), 2u);
    // Starts as a non-null value to prove that a refused request sets the output to null and does
    // not just leave it alone.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(service->QueryInterface(uuidT<Askwell::IDynamicRequest>::uuid(), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    cache = nullptr;
    // Only its creator holds the service: the cache inside holds no reference to it,
    // so dropping the service frees both (the leak check watches).
    EXPECT_EQ(service->AddRef(), 2u);
    EXPECT_EQ(service->Release(), 1u);
    EXPECT_EQ(self, service.Get());
}

// ---- the cache -----------------------------------------------------------------------------------

class ReferenceCache : public ReferenceService
{
protected:
    // Runs after the base constructor, which has switched caching off, so this answer is the one
    // that counts.
    ReferenceCache() { SetCaching(true); }

    // Answers "GetReferenceDataSet" with the entries given.
    void AnswerSet(const Props& set) { requests->SetResult(kURI, u"GetReferenceDataSet", SetValue(set)); }
    // An entry is named by segment, reference and key value with slashes between them, for example
    // LINK/QUELLE/BESTAND 00000007. Its value is a property set of its own.
    static void Put(const Props& set, const char16_t* name, const Props& data)
    {
        set->SetProperty(String(name), SetValue(data));
    }
    // Looks the field's data up: "<doc key>|<block key>|<QTITEL or GTITEL>" or "false".
    std::string Lookup(const FieldPtr& field)
    {
        DocKey docKey;
        BlockKey blockKey;
        PropsC data;
        // The outputs are read only after a success. Using fresh local variables also lets several
        // threads call this at the same time.
        if (!service->GetReferenceData(field, docKey, blockKey, data))
            return "false";
        return Text(docKey.GetText()) + "|" + Text(blockKey.GetText()) + "|" +
               Text(ZEPT::GetStringProperty(data, u"TITEL", String()));
    }
    // The requests sent since the last call, the caching questions counted only.
    Log Since()
    {
        Log sent;
        int asks = 0;
        for (const std::string& request : Sent()) {
            if (request == "GetCachingEnabled()")
                ++asks;
            else
                sent.push_back(request);
        }
        sent.insert(sent.begin(), std::to_string(asks) + " asks");
        // Clears the record, so a second call reports only what has happened in between.
        requests->ClearExecuted();
        return sent;
    }
};

TEST_F(ReferenceCache, AReferringDocumentsSetIsLoadedOnceAndCachedKeysIgnoreCase)
{
    // PLAIN exists but is empty, which is a different case from a missing field and leads to no
    // request for data.
    const PersistentDocumentPtr document =
        Referring(1, {{u"QUELLE", u"BESTAND 00000007"}, {u"G.GREF", u"BESTAND 00000008"}, {u"PLAIN", u""}});
    const BlockPtr root = document->GetRootBlock();
    const Props set = ZEPT::CreateEditProperties();
    Put(set, u"LINK/QUELLE/BESTAND 00000007",
        MakeProps({{u"SOURCE_DOCKEY", u"BESTAND 00000007"},
                   {u"SOURCE_BLOCKKEY", u"UNIT    00000070"},
                   {u"TITEL", u"seven"}}));
    Put(set, u"link/g.gref/bestand 00000008",
        MakeProps({{u"SOURCE_DOCKEY", u"BESTAND 00000008"}, {u"TITEL", u"eight"}}));
    AnswerSet(set);

    // The first lookup for the document loads the data of all its references in a single request,
    // not just that of this field.
    EXPECT_EQ(Lookup(FieldAt(root, u"QUELLE")), "BESTAND 00000007|UNIT    00000070|seven");
    EXPECT_EQ(Since(), (Log{"2 asks", "GetReferenceDataSet(DocKey=VERWEIS 00000001)"}));
    // Another field of the document, its entry named in other letter case; no
    // "SOURCE_BLOCKKEY" gives the source's root block key.
    EXPECT_EQ(Lookup(FieldAt(root, u"G.GREF")), "BESTAND 00000008|UNIT    00000008|eight");
    EXPECT_EQ(Since(), (Log{"2 asks"}));
    // An empty key value is never looked up.
    EXPECT_EQ(Lookup(FieldAt(root, u"PLAIN")), "false");
    EXPECT_EQ(Since(), (Log{"2 asks"}));
}

TEST_F(ReferenceCache, AReferenceTheSetLacksIsFetchedOnceAndAnEmptyAnswerIsRemembered)
{
    const PersistentDocumentPtr document =
        Referring(1, {{u"QUELLE", u"BESTAND 00000007"}, {u"PLAIN", u"BESTAND 00000009"}});
    const Props set = ZEPT::CreateEditProperties();
    // Data without "SOURCE_DOCKEY" finds nothing.
    Put(set, u"LINK/QUELLE/BESTAND 00000007", MakeProps({{u"TITEL", u"seven"}}));
    AnswerSet(set);
    // The store has nothing for any key, so a lookup that goes past the set comes back empty.
    AnswerData({});
    const FieldPtr plain = FieldAt(document->GetRootBlock(), u"PLAIN");
    EXPECT_EQ(Lookup(plain), "false");
    // The set is loaded first. Only because it has no entry for PLAIN does the single request
    // follow.
    EXPECT_EQ(Since(),
              (Log{"2 asks", "GetReferenceDataSet(DocKey=VERWEIS 00000001)",
                   "GetReferenceData(SegmentID=LINK, ReferenceID=PLAIN, ReferenceKey=BESTAND 00000009)"}));
    // The empty answer of the first lookup is cached too. Without that, a broken reference would
    // cost a request each time it is looked at.
    EXPECT_EQ(Lookup(plain), "false");
    EXPECT_EQ(Since(), (Log{"2 asks"}));
    // The set does have an entry for QUELLE, although one without a source. That counts as an
    // answer, so no single request is sent.
    EXPECT_EQ(Lookup(FieldAt(document->GetRootBlock(), u"QUELLE")), "false");
    EXPECT_EQ(Since(), (Log{"2 asks"}));

    // A fetched reference with data is served from then on.
    const PersistentDocumentPtr other = Referring(2, {{u"PLAIN", u"BESTAND 00000005"}});
    AnswerData(
        {{u"BESTAND 00000005",
          Found(MakeProps({{u"SOURCE_DOCKEY", u"BESTAND 5"}, {u"TITEL", u"five"}}), u"BESTAND 00000005")}});
    EXPECT_EQ(Lookup(FieldAt(other->GetRootBlock(), u"PLAIN")), "BESTAND 00000005|UNIT    00000005|five");
    EXPECT_EQ(Lookup(FieldAt(other->GetRootBlock(), u"PLAIN")), "BESTAND 00000005|UNIT    00000005|five");
    // Two lookups with two questions each make the 4 asks, but the set and the single reference
    // are requested once.
    EXPECT_EQ(Since(),
              (Log{"4 asks", "GetReferenceDataSet(DocKey=VERWEIS 00000002)",
                   "GetReferenceData(SegmentID=LINK, ReferenceID=PLAIN, ReferenceKey=BESTAND 00000005)"}));
}

TEST_F(ReferenceCache, DiscardingASourceDropsItsEntriesAndThoseWithoutDataAndReloadsTheirDocuments)
{
    const PersistentDocumentPtr document = Referring(1, {{u"QUELLE", u"BESTAND 00000007"},
                                                         {u"G.GREF", u"BESTAND 00000008"},
                                                         {u"PLAIN", u"BESTAND 00000009"}});
    const BlockPtr root = document->GetRootBlock();
    const Props set = ZEPT::CreateEditProperties();
    Put(set, u"LINK/QUELLE/BESTAND 00000007",
        MakeProps({{u"SOURCE_DOCKEY", u"BESTAND 7"}, {u"TITEL", u"seven"}}));
    Put(set, u"LINK/G.GREF/BESTAND 00000008",
        MakeProps({{u"SOURCE_DOCKEY", u"BESTAND 8"}, {u"TITEL", u"eight"}}));
    AnswerSet(set);
    AnswerData({});
    EXPECT_EQ(Lookup(FieldAt(root, u"PLAIN")), "false"); // loads the set, remembers no data
    requests->ClearExecuted();

    // Removes the entries that came from source 7 and also the remembered empty answer for PLAIN,
    // which names no source to compare with. The documents of removed entries lose their mark and
    // may load their set again.
    Holdwell::CoPtr<IDocumentReferenceCache>(service)->DiscardCacheForSource(Key(u"BESTAND", 7));
    // Discarding does not depend on the caching question, hence 0 asks, and the request goes to
    // the store as well.
    EXPECT_EQ(Since(), (Log{"0 asks", "DiscardCacheForSource(Key=BESTAND 00000007)"}));
    EXPECT_EQ(Lookup(FieldAt(root, u"G.GREF")), "BESTAND 00000008|UNIT    00000008|eight");
    EXPECT_EQ(Since(), (Log{"2 asks"})) << "another source's entry stays";
    // The entry is gone and the document is no longer marked, so the whole set is fetched again
    // and not just the one reference.
    EXPECT_EQ(Lookup(FieldAt(root, u"QUELLE")), "BESTAND 00000007|UNIT    00000007|seven");
    EXPECT_EQ(Since(), (Log{"2 asks", "GetReferenceDataSet(DocKey=VERWEIS 00000001)"}));
    // The set that was just reloaded still has no entry for PLAIN, and its empty answer was
    // discarded, so the single request is sent again.
    EXPECT_EQ(Lookup(FieldAt(root, u"PLAIN")), "false");
    EXPECT_EQ(Since(),
              (Log{"2 asks",
                   "GetReferenceData(SegmentID=LINK, ReferenceID=PLAIN, ReferenceKey=BESTAND 00000009)"}));

    // The local entries go before the request is sent, also when it fails.
    requests->SetError(kURI, u"DiscardCache", "store gone");
    EXPECT_EQ(RaisedText([&] { Holdwell::CoPtr<IDocumentReferenceCache>(service)->DiscardCache(); }),
              "store gone");
    requests->ClearExecuted();
    EXPECT_EQ(Lookup(FieldAt(root, u"G.GREF")), "BESTAND 00000008|UNIT    00000008|eight");
    EXPECT_EQ(Since(), (Log{"2 asks", "GetReferenceDataSet(DocKey=VERWEIS 00000001)"}));
}

TEST_F(ReferenceCache, TheEntryBeyondTheBoundEvictsTheLeastRecentlyUsedAndUnmarksItsDocument)
{
    // Document 1's set fills the cache exactly; document 2's one entry is the 5,001st.
    const PersistentDocumentPtr first = Referring(1, {{u"QUELLE", u"BESTAND 00000000"}});
    const PersistentDocumentPtr second = Referring(2, {{u"QUELLE", u"BESTAND 00009999"}});
    // Builds the entries for the range from inclusive to exclusive, so entries(0, 5000) has the
    // 5,000 keys 0 to 4999 and entries(9999, 10000) has one.
    auto entries = [](int from, int to) {
        const Props set = ZEPT::CreateEditProperties();
        for (int i = from; i < to; ++i) {
            const String key = String::_Format(u"BESTAND %08d", i);
            set->SetProperty(String(u"LINK/QUELLE/") + key,
                             SetValue(MakeProps({{u"SOURCE_DOCKEY", key.c_str()}, {u"TITEL", u"t"}})));
        }
        return set;
    };
    // Built once in advance, because the answer below may be asked for the first set twice. It
    // captures both sets by reference, and they outlive it in this test.
    const Props firstSet = entries(0, 5000);
    const Props secondSet = entries(9999, 10000);
    requests->SetAnswer(kURI, u"GetReferenceDataSet",
                        [&](const Askwell::IDynamicRequest& request, Props& results) {
                            String key;
                            ZEPT::Convert(key, request.GetParam(u"DocKey"));
                            results = ZEPT::CreateEditProperties();
                            // Gives the big set to the first document and the single entry to the
                            // other one.
                            results->SetProperty(
                                u"Result", SetValue(key == first->GetKey().GetText() ? firstSet : secondSet));
                        });
    // A fallback to the single request would find nothing and make a lookup return "false", so the
    // expected texts below can only come from a loaded set.
    AnswerData({});
    const FieldPtr quelle = FieldAt(first->GetRootBlock(), u"QUELLE");
    // Loads the 5,000 entries and, by using entry 0, makes it the most recent one. Entry 1 is then
    // the oldest.
    EXPECT_EQ(Lookup(quelle), "BESTAND 00000000|UNIT    00000000|t");
    EXPECT_EQ(Lookup(FieldAt(second->GetRootBlock(), u"QUELLE")), "BESTAND 00009999|UNIT    00009999|t");
    requests->ClearExecuted();
    // Entry 1, the least recently used (entry 0 was used by the lookup), went for the
    // 5,001st: its document loads again.
    quelle->SetValue(u"BESTAND 00000001");
    EXPECT_EQ(Lookup(quelle), "BESTAND 00000001|UNIT    00000001|t");
    // The set request proves two things: entry 1 had been evicted, and the eviction took the mark
    // from document 1. With the mark still in place only a single request would have been sent.
    EXPECT_EQ(Since(), (Log{"2 asks", "GetReferenceDataSet(DocKey=VERWEIS 00000001)"}));
    EXPECT_EQ(Lookup(quelle), "BESTAND 00000001|UNIT    00000001|t");
    EXPECT_EQ(Since(), (Log{"2 asks"}));
}

TEST_F(ReferenceCache, ADocumentWhoseSetFetchFailedStaysMarked)
{
    const PersistentDocumentPtr document =
        Referring(1, {{u"QUELLE", u"BESTAND 00000007"}, {u"PLAIN", u"BESTAND 00000009"}});
    requests->SetError(kURI, u"GetReferenceDataSet", "no set");
    AnswerData({});
    // The error of the set request reaches the caller and is not hidden as "nothing found".
    EXPECT_EQ(RaisedText([&] { Lookup(FieldAt(document->GetRootBlock(), u"QUELLE")); }), "no set");
    requests->ClearExecuted();
    // The document counts as loaded in spite of the error, so the failing request is not repeated.
    // The lookup goes straight to the single request and finds nothing.
    EXPECT_EQ(Lookup(FieldAt(document->GetRootBlock(), u"PLAIN")), "false");
    EXPECT_EQ(Since(),
              (Log{"2 asks",
                   "GetReferenceData(SegmentID=LINK, ReferenceID=PLAIN, ReferenceKey=BESTAND 00000009)"}));
    // Caching switched off: the cache is not asked, the store is.
    SetCaching(false);
    // The empty answer for PLAIN is still cached from the lookup before, yet the request is sent.
    // With caching off there is one question in place of two.
    EXPECT_EQ(Lookup(FieldAt(document->GetRootBlock(), u"PLAIN")), "false");
    EXPECT_EQ(Since(),
              (Log{"1 asks",
                   "GetReferenceData(SegmentID=LINK, ReferenceID=PLAIN, ReferenceKey=BESTAND 00000009)"}));
}

// ---- realisation -----------------------------------------------------------------------------------

TEST_F(ReferenceService, AReferenceWhoseSourceIsMissingEmptiesItsDataFieldsAndIsReported)
{
    const PersistentDocumentPtr document =
        Referring(1, {{u"QUELLE", u"BESTAND 00000007"}, {u"QTITEL", u"old"}, {u"QNOTE", u"old"}});
    const BlockPtr root = document->GetRootBlock();
    // The key BESTAND 00000007 is in no table, so the reference is broken.
    AnswerData({});
    // Old values, to show that a failed call clears both keys.
    DocKey docKey = Key(u"OLD", 1);
    BlockKey blockKey(String(u"OLD     00000001"));
    EXPECT_FALSE(service->RealizeReference(FieldAt(root, u"QUELLE"), docKey, blockKey, Callback()));
    EXPECT_TRUE(docKey.IsEmpty() && blockKey.IsEmpty());
    // Only the data fields are emptied. The key value stays, so the reference can be realised
    // later, as happens below.
    EXPECT_EQ(ValueAt(root, u"QUELLE"), "BESTAND 00000007");
    EXPECT_EQ(ValueAt(root, u"QTITEL"), "");
    EXPECT_EQ(ValueAt(root, u"QNOTE"), "");
    EXPECT_EQ(broken, (Log{"QUELLE of VERWEIS 00000001"}));

    // Found: the data is applied and the keys handed out.
    AnswerData(
        {{u"BESTAND 00000007", Found(MakeProps({{u"QTITEL", u"seven"}, {u"QNOTE", u"n"}}), u"BESTAND 7")}});
    EXPECT_TRUE(service->RealizeReference(FieldAt(root, u"QUELLE"), docKey, blockKey, Callback()));
    EXPECT_EQ(Text(docKey.GetText()), "BESTAND 00000007");
    EXPECT_EQ(ValueAt(root, u"QTITEL"), "seven");
    EXPECT_EQ(ValueAt(root, u"QNOTE"), "n");
    // Still the one report from before: a reference that is found does not trigger the callback.
    EXPECT_EQ(broken.size(), 1u);
}

// NUR has no data fields to fill, so the only reason to ask the store is to report a broken
// reference. Without a callback no request is sent and the call returns false, although the source
// exists. A value of eight digits is completed with the source's type, so 00000012 is looked up as
// BESTAND 00000012. The nine digits of 000000012 are passed on unchanged.
TEST_F(ReferenceService, AReferenceOfTheKeyFieldAloneIsCheckedOnlyForACallback)
{
    const struct
    {
        const char16_t* value;
        bool callback;
        Log sent;
    } cases[] = {
        {u"00000012",
         true,
         {"GetCachingEnabled()",
          "FindReferenceSource(SegmentID=LINK, ReferenceID=NUR, ReferenceKey=BESTAND 00000012)"}},
        {u"000000012",
         true,
         {"GetCachingEnabled()",
          "FindReferenceSource(SegmentID=LINK, ReferenceID=NUR, ReferenceKey=000000012)"}},
        {u"00000012", false, {}},
    };
    Props answer = MakeProps({{u"DocKey", u"BESTAND 00000012"}});
    answer->SetProperty(u"Result", Askwell::QueryValue(true));
    requests->SetResults(kURI, u"FindReferenceSource", answer);
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(String(c.value)));
        const PersistentDocumentPtr document = Referring(1, {{u"NUR", c.value}});
        // Has to come after the document is created and before the calls whose requests are
        // compared.
        requests->ClearExecuted();
        // The caching question is the test's own, to show that nothing else is sent.
        service->GetCachingEnabled();
        DocKey docKey;
        BlockKey blockKey;
        const bool found =
            service->RealizeReference(FieldAt(document->GetRootBlock(), u"NUR"), docKey, blockKey,
                                      c.callback ? Callback() : KelmarDoc::OnBrokenReference());
        // The answer is always positive, so the result depends only on whether the source was
        // asked for.
        EXPECT_EQ(found, c.callback);
        // A case with an empty list expects nothing but the question the test itself has sent.
        EXPECT_EQ(Sent(), (Log{c.sent.empty() ? Log{"GetCachingEnabled()"} : c.sent}));
    }
    EXPECT_TRUE(broken.empty());
}

TEST_F(ReferenceService, AFieldBeingRealisedIsNotRealisedAgain)
{
    const PersistentDocumentPtr document = Referring(1, {{u"QUELLE", u"BESTAND 00000007"}});
    const FieldPtr quelle = FieldAt(document->GetRootBlock(), u"QUELLE");
    // Neither 0 nor 1, so the check below also fails if the answer function never ran.
    int inner = -1;
    std::size_t sentBefore = 0, sentAfter = 0;
    // Realises the same field from inside the answer to its own request. Without a guard this
    // would send the request again and recurse without end. The inner call must return false and
    // send nothing, which the two counts show.
    requests->SetAnswer(kURI, u"GetReferenceData", [&](const Askwell::IDynamicRequest&, Props&) {
        DocKey docKey;
        BlockKey blockKey;
        sentBefore = requests->GetExecuted().size();
        inner = service->RealizeReference(quelle, docKey, blockKey, Callback()) ? 1 : 0;
        sentAfter = requests->GetExecuted().size();
    });
    DocKey docKey;
    BlockKey blockKey;
    // The answer function leaves its results unset, so the outer call finds nothing and returns
    // false too.
    EXPECT_FALSE(service->RealizeReference(quelle, docKey, blockKey, Callback()));
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(sentAfter, sentBefore);
    // The mark on the field is removed when the outer call ends, even though that call failed. If
    // it stayed, the field could never be realised again.
    EXPECT_FALSE(quelle->IsRealizingReference());
}

// Data fields are only a copy of the source, so filling them does not make the document dirty.
// Writing the key field does, and that happens only if it was empty: in the first case QUELLE
// keeps "BESTAND 7" although the data offers "other".
TEST_F(ReferenceService, AppliedDataLeavesTheDocumentCleanUnlessItFillsTheKeyField)
{
    const struct
    {
        std::initializer_list<std::pair<const char16_t*, const char16_t*>> fields;
        std::initializer_list<std::pair<const char16_t*, const char16_t*>> data;
        bool dirty;
        const char* qtitel;
        const char* qnote;
        const char* quelle;
    } cases[] = {
        // A missing field is made for a value, not for an empty one.
        {{{u"QUELLE", u"BESTAND 7"}},
         {{u"QTITEL", u"T"}, {u"QNOTE", u""}, {u"QUELLE", u"other"}},
         false,
         "T",
         "<none>",
         "BESTAND 7"},
        // An empty or absent value empties an existing field.
        {{{u"QUELLE", u"BESTAND 7"}, {u"QTITEL", u"old"}, {u"QNOTE", u"old"}},
         {{u"QTITEL", u""}},
         false,
         "",
         "",
         "BESTAND 7"},
        // An empty key field takes the key value, and that is a change.
        {{{u"QUELLE", u""}},
         {{u"QUELLE", u"BESTAND 00000007"}},
         true,
         "<none>",
         "<none>",
         "BESTAND 00000007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quelle);
        const PersistentDocumentPtr document = Referring(1, c.fields);
        // Setting the fields has made the document dirty. Saving resets that, so that the check
        // below sees only what applying the data does.
        document->Save(Markwell::XMLUTF8);
        ASSERT_FALSE(document->IsDirty());
        const BlockPtr root = document->GetRootBlock();
        EXPECT_TRUE(service->ApplyReferenceData(FieldAt(root, u"QUELLE"), MakeProps(c.data)));
        EXPECT_EQ(document->IsDirty(), c.dirty);
        EXPECT_EQ(ValueAt(root, u"QTITEL"), c.qtitel);
        EXPECT_EQ(ValueAt(root, u"QNOTE"), c.qnote);
        EXPECT_EQ(ValueAt(root, u"QUELLE"), c.quelle);
    }
    // The data is passed in by the caller, so applying it needs no request, not even the caching
    // question.
    EXPECT_TRUE(requests->GetExecuted().empty());
}

// The definitions are extended first by a reference two groups deep. The root block then has a
// broken reference, one in a group and the deep one, and its child block has a reference of its
// own.
TEST_F(ReferenceService, ABlocksReferencesAreAllRealisedOneGroupDeepAndInChildBlocks)
{
    // Group H of HREF and HTITEL inside group G, and the reference G.H.HREF.
    Holdwell::CoPtr<KelmarDef::ISegment> segment;
    ASSERT_TRUE(definitions->FindSegment(String(u"LINK"), segment));
    auto fieldDef = [&](const char16_t* tagID) {
        Holdwell::CoPtr<KelmarDef::ITag> tag;
        EXPECT_TRUE(definitions->FindTag(String(tagID), tag));
        // Each call makes a new field definition from a tag that the loaded definitions already
        // have.
        const Holdwell::AutoPtr<KelmarDef::FieldDef> def = KelmarDef::FieldDef::Create(false);
        def->SetTag(tag);
        return def;
    };
    const Holdwell::AutoPtr<KelmarDef::FieldDef> h = fieldDef(u"H");
    h->AddChild(fieldDef(u"HREF"));
    h->AddChild(fieldDef(u"HTITEL"));
    Holdwell::AutoPtr<KelmarDef::FieldDef> g;
    ASSERT_TRUE(segment->FindFieldDefByPath(String(u"G"), g, true));
    g->AddChild(h);
    const KelmarDef::ReferencePtr deep = KelmarDef::Reference::Create(false);
    deep->SetSourceDocumentDefID(String(u"BESTAND"));
    deep->SetFieldSource(String(u"G.H.HREF"), String(u"KEY"));
    deep->SetFieldSource(String(u"G.H.HTITEL"), String(u"TITEL"));
    deep->SetForeignKey(String(u"G.H.HREF"));
    // The reference and its fields are added before the document is created, so that the document
    // works with the extended segment.
    segment->AddReference(deep);

    const PersistentDocumentPtr document = Referring(1, {{u"QUELLE", u"BESTAND 00000001"},
                                                         {u"G.GREF", u"BESTAND 00000002"},
                                                         {u"G.H.HREF", u"BESTAND 00000003"}});
    const BlockPtr root = document->GetRootBlock();
    // Makes sure the deep field is recognised as a reference key. Otherwise its data could be
    // missing below simply because the definitions were set up wrongly.
    ASSERT_TRUE(FieldAt(root, u"G.H.HREF")->IsReferenceKey());
    const BlockPtr part =
        root->CreateChildBlock(document->GetDocumentDef()->GetRootBlockDef()->GetChildBlockDefs().c_At());
    FieldPtr field;
    ASSERT_TRUE(part->FindDescendantField(String(u"QUELLE"), field, true));
    field->SetValue(u"BESTAND 00000004");
    // Key 3 has an answer too, so a missing HTITEL shows that the reference was never asked for.
    // Key 1 is left out and makes QUELLE in the root block a broken reference.
    AnswerData({{u"BESTAND 00000002", Found(MakeProps({{u"G.GTITEL", u"two"}}), u"BESTAND 2")},
                {u"BESTAND 00000003", Found(MakeProps({{u"G.H.HTITEL", u"three"}}), u"BESTAND 3")},
                {u"BESTAND 00000004", Found(MakeProps({{u"QTITEL", u"four"}}), u"BESTAND 4")}});

    // One broken reference makes the result false, but the others are still realised: GTITEL is
    // filled. The second argument keeps the call out of child blocks.
    EXPECT_FALSE(service->RealizeBlockReferences(root, false, Callback()));
    EXPECT_EQ(ValueAt(root, u"G.GTITEL"), "two");
    EXPECT_EQ(ValueAt(root, u"G.H.HTITEL"), "<none>");
    EXPECT_EQ(ValueAt(part, u"QTITEL"), "<none>");
    EXPECT_EQ(broken, (Log{"QUELLE of VERWEIS 00000001"}));

    // Now the child block is included. The result is still false, because QUELLE in the root block
    // is as broken as before.
    EXPECT_FALSE(service->RealizeBlockReferences(root, true, Callback()));
    EXPECT_EQ(ValueAt(part, u"QTITEL"), "four");
    for (const std::string& sent : Sent())
        EXPECT_EQ(sent.find("G.H.HREF"), std::string::npos) << sent;
    requests->ClearExecuted();
    // The child block alone has one reference and its source is found, so the result is true.
    EXPECT_TRUE(service->RealizeBlockReferences(part, true, Callback()));
    // The caching question and one data request.
    EXPECT_EQ(Sent().size(), 2u);
}

// ---- threads -------------------------------------------------------------------------------------

TEST_F(ReferenceCache, ConcurrencyLookupsAndDiscardsOnOneServiceFromSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 60;
    // The documents are created before any thread starts, and each thread uses only its own one.
    // Shared between them are the service, its cache and the fake.
    std::vector<PersistentDocumentPtr> documents;
    for (int t = 0; t < kThreads; ++t)
        documents.push_back(Referring(t + 1, {{u"QUELLE", String::_Format(u"BESTAND %08d", t).c_str()},
                                              {u"PLAIN", u"BESTAND 00000099"}}));
    requests->SetAnswer(
        kURI, u"GetReferenceDataSet", [](const Askwell::IDynamicRequest& request, Props& results) {
            String key;
            ZEPT::Convert(key, request.GetParam(u"DocKey"));
            // Takes the last digit of the document key and subtracts one, which undoes the t + 1
            // above: VERWEIS 00000003 gives n = 2 and so the entry for BESTAND 00000002. This
            // holds for one-digit document numbers only, which limits kThreads to nine.
            const int n = key.Right(8).c_str()[7] - u'1';
            const Props set = ZEPT::CreateEditProperties();
            set->SetProperty(
                String::_Format(u"LINK/QUELLE/BESTAND %08d", n),
                SetValue(MakeProps(
                    {{u"SOURCE_DOCKEY", String::_Format(u"BESTAND %08d", n).c_str()}, {u"TITEL", u"t"}})));
            results = ZEPT::CreateEditProperties();
            results->SetProperty(u"Result", SetValue(set));
        });
    // A discard between a thread's data-set fetch and its look-up sends that thread to
    // the single request, which answers as the set does.
    std::map<std::u16string, Props> single;
    // PLAIN's key 99 is left out on purpose, so that lookup has to come back as "false" whatever
    // the other threads do.
    for (int t = 0; t < kThreads; ++t) {
        const String key = String::_Format(u"BESTAND %08d", t);
        single[Textura::ToStdString(key)] =
            Found(MakeProps({{u"SOURCE_DOCKEY", key.c_str()}, {u"TITEL", u"t"}}), key.c_str());
    }
    AnswerData(single);
    const Holdwell::CoPtr<IDocumentReferenceCache> cache(service);
    // Counted atomically by the threads and checked once at the end.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run. The rest is captured by reference and outlives the threads, as they are
        // joined below.
        threads.emplace_back([&, t] {
            const BlockPtr root = documents[t]->GetRootBlock();
            const FieldPtr quelle = FieldAt(root, u"QUELLE");
            const FieldPtr plain = FieldAt(root, u"PLAIN");
            const std::string expected = Text(String::_Format(u"BESTAND %08d|UNIT    %08d|t", t, t));
            for (int i = 0; i < kRounds; ++i) {
                if (Lookup(quelle) != expected || Lookup(plain) != "false")
                    ++wrong;
                // The discards are spread over the rounds and differ per thread. In 60 rounds each
                // thread discards its own source nine times, for t = 1 in rounds 1, 8 and so on up
                // to 57, and the whole cache three times, in rounds 1, 24 and 47. Lookups in other
                // threads therefore meet a cache that is being emptied.
                if (i % 7 == t)
                    cache->DiscardCacheForSource(Key(u"BESTAND", t));
                if (i % 23 == t)
                    cache->DiscardCache();
            }
        });
    }
    // The threads must be joined before the counter is read and before the vector is destroyed,
    // since destroying a running std::thread ends the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace KelmarDocTest
