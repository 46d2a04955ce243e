// The template service over a scripted back end: the requests each method sends, how
// documents are saved as templates, how template rows are read back (and which rows
// fail, naming their template), and the service in an environment without a
// dynamic-request service.
#include "kelmardoc_RequestServiceSupport.h"

#include <kelmardoc_clock.h>
#include <kelmardoc_templateservice.h>

#include <Askwell_Filter.h>
#include <Askwell_Sets.h>
#include <KelmarDef_LogonEvents.h>
#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace KelmarDocTest {
namespace {

using KelmarDoc::ITemplateProxy;
using KelmarDoc::ITemplateService;
using KelmarDoc::TemplateDocument;
using KelmarDoc::TemplateQuery;
using Bytes = vosk::ArrayT<unsigned char>;
using TemplateArray = vosk::ArrayT<Holdwell::CoPtr<TemplateDocument>>;
using ProxyArray = vosk::ArrayT<Holdwell::CoPtr<ITemplateProxy>>;

// Scripted answers are registered under this URI together with a request name, so a test can
// script one method and leave the others alone.
const char16_t kURI[] = u"Kelmar/DocumentTemplateService";
// The ids are upper case without braces, the form in which an id comes back as text and is sent as
// a parameter, so expected strings can repeat them as they are.
const char16_t kID1[] = u"DA95BFF3-0157-4F11-8A45-19FA064E6489";
const char16_t kID2[] = u"46CB86F3-724A-4746-8919-21FE9C4AAC90";

std::string BytesText(const Bytes& bytes)
{
    // The length comes from Count and not from a terminator, because UTF-16 and deflated content
    // can contain zero bytes that would cut the text short.
    return std::string(reinterpret_cast<const char*>(bytes.GetData()),
                       static_cast<std::size_t>(bytes.Count()));
}

Bytes BytesOf(const std::string& text)
{
    Bytes bytes;
    bytes.SetCount(static_cast<int>(text.size()));
    // memcpy must not get a null pointer even for a length of zero, and an empty array need not
    // have a buffer.
    if (!text.empty())
        std::memcpy(bytes.GetData(), text.data(), text.size());
    return bytes;
}

// A template row as the SQL store's handler answers it.
Holdwell::CoPtr<ZEPT::IEditProperties> Row(const char16_t* id, const char16_t* title, int encoding,
                                           const Bytes& blob)
{
    // Id and encoding are taken as they come, so that a test can build rows the service must
    // refuse, such as one with the id "template-1" or the encoding 7.
    const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
    row->SetProperty(String(u"ID"), ZEPT::VariantValue(String(id)));
    row->SetProperty(String(u"DOCTITLE"), ZEPT::VariantValue(String(title)));
    row->SetProperty(String(u"BLOBENCODING"), ZEPT::VariantValue(encoding));
    row->SetProperty(String(u"BLOB"), ZEPT::VariantValue(blob));
    return row;
}

// The content's stamps stand still, so that a document's XML is the same each time
// it is written.
Chronel::DateTime FixedDateTime()
{
    // A local static is set on the first call and kept for the whole process, so each later call
    // returns the same moment, in other tests too.
    static const Chronel::DateTime now = Chronel::DateTime::Now();
    return now;
}

// Puts the fixed clock in place for the length of one test. The clock function is shared by the
// whole process, so the destructor must take it out again, or tests that run later would see time
// stand still.
class TemplateServiceTest : public RequestServiceFixture
{
protected:
    TemplateServiceTest() { KelmarDoc::SetCurrentDateTimeFunction(&FixedDateTime); }
    ~TemplateServiceTest() override { KelmarDoc::SetCurrentDateTimeFunction(nullptr); }

    Holdwell::CoPtr<ITemplateService> Service() const { return session->GetService<ITemplateService>(); }

    // The document's XML blob in the encoding, deflated or not.
    Bytes Blob(int n, const char16_t* title, Markwell::XMLEncoding encoding, bool compress) const
    {
        // The number becomes the document's key and the title its TITEL field: number 11 with the
        // title "Minutes" reads back as the key "BESTAND 00000011" with that title.
        Bytes blob;
        NewFonds(n, title)->WriteToXMLBlob(blob, encoding, compress);
        return blob;
    }
    // Answers each select request with a new data set of these rows.
    void Answer(const char16_t* request, const std::vector<Holdwell::CoPtr<ZEPT::IEditProperties>>& rows)
    {
        // The handler runs later, once for each request, so it captures the rows by value: the
        // caller's list may be a temporary that is gone by then. The copied pointers still share
        // the row objects, so every answer shows the same rows.
        requests->SetAnswer(
            kURI, request,
            [rows](const Askwell::IDynamicRequest&, Holdwell::CoPtr<ZEPT::IEditProperties>& results) {
                const Holdwell::CoPtr<Askwell::IDataset> set = Askwell::CreateMemoryDataset();
                // A second interface on the same data set: the rows go in through edit, and set is
                // what the reply carries.
                const Holdwell::CoPtr<Askwell::IEditDataset> edit(set);
                for (const auto& row : rows)
                    edit->Add(Holdwell::CoPtrC<ZEPT::IProperties>(row));
                // results is the caller's pointer, passed by reference; assigning it is what
                // delivers the reply.
                results = ZEPT::CreateEditProperties();
                results->SetProperty(String(u"Result"), Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(set)));
            });
    }
    // The array is passed by value and handed back only on success. When the service raises, what
    // was inserted before is lost with it, so a test that wants the partial result must call the
    // service with an array of its own.
    TemplateArray SelectTemplates(const TemplateQuery& query, TemplateArray into = TemplateArray())
    {
        Service()->SelectTemplates(vosk::InserterT_<const Holdwell::CoPtr<TemplateDocument>&>(
                                       vosk::ArrayInserterT<Holdwell::CoPtr<TemplateDocument>>(&into)),
                                   query);
        return into;
    }
    ProxyArray SelectProxies(const TemplateQuery& query)
    {
        ProxyArray into;
        Service()->SelectTemplateProxies(vosk::InserterT_<const Holdwell::CoPtr<ITemplateProxy>&>(
                                             vosk::ArrayInserterT<Holdwell::CoPtr<ITemplateProxy>>(&into)),
                                         query);
        return into;
    }
    static TemplateQuery AllTemplates()
    {
        // A null filter and an empty order: the request then carries an empty OrderBy and no
        // Filter parameter at all.
        return TemplateQuery(Holdwell::CoPtrC<Askwell::IFilter>(), String());
    }
    // The recorded value of a parameter of the last request.
    Askwell::QueryValue LastParam(const char16_t* name) const
    {
        // Needs at least one executed request, since back() of an empty list is undefined. Call it
        // before the next ClearExecuted.
        return ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(requests->GetExecuted().back().params),
                                 name);
    }
};

TEST_F(TemplateServiceTest, EachMethodSendsOneRequestOfTheTemplateServiceWithExactlyItsParameters)
{
    // Extras follow the fixed parameters in the request, under their own names and in the order in
    // which they are set here.
    const Holdwell::CoPtr<ZEPT::IEditProperties> extras = ZEPT::CreateEditProperties();
    extras->SetProperty(String(u"OverwriteTemplate"), ZEPT::VariantValue(true));
    extras->SetProperty(String(u"CATALOGKEY"), ZEPT::VariantValue(String(u"C1")));
    // An empty set of extras, and the null pointer used further down, must both send just the key,
    // the title and the private flag.
    const Holdwell::CoPtr<ZEPT::IProperties> noExtras(ZEPT::CreateEditProperties());
    const Vexbind::COMID id{String(kID1)};
    const PersistentDocumentPtr fresh = NewFonds(3, u"New");
    Bytes content;
    // Only the size of this blob enters the expected text. It matches the blob the service writes
    // itself because the clock is fixed; a moving stamp could change the deflated length.
    fresh->WriteToXMLBlob(content, Markwell::DefaultXMLEncoding, true);
    TemplateQuery sorted(Holdwell::CoPtrC<Askwell::IFilter>(), String(u"DOCTITLE"));
    // Replaces the table name TEMPLATES, which the other queries send without setting it.
    sorted.SetTableName(String(u"MYTEMPLATES"));
    // With tqtProxies the query names its columns itself: no list is given here, yet the request
    // asks for ID, DOCDEF, DOCTITLE, USERID, CRDATE and CATALOGKEY.
    const TemplateQuery proxies(Def(u"BESTAND"), Holdwell::CoPtrC<Askwell::IFilter>(), String(),
                                TemplateQuery::tqtProxies);
    const TemplateQuery byDefinition(String(u"ID, BLOB"), Def(u"BESTAND"),
                                     Holdwell::CoPtrC<Askwell::IFilter>(), String());
    // The filter's text keeps its question marks, and the values travel beside it in FilterParams,
    // in the order of the marks.
    const TemplateQuery filtered(
        Askwell::ParametrizedFilter::Create(String(u"USERID=? AND CATALOGKEY=?"),
                                            Askwell::QueryParam(String(u"USERID"), String(u"u1")),
                                            Askwell::QueryParam(String(u"CATALOGKEY"), String(u"C1"))),
        String());
    // A filter object with an empty text must be sent like no filter: the expected request has
    // neither Filter nor FilterParams.
    const TemplateQuery emptyFilter(Askwell::Filter::Create(String()), String());
    const struct
    {
        // The lambdas refer to the locals above and run only in the loop below, so building the
        // table sends nothing.
        std::function<void()> call;
        std::string sent;
    } cases[] = {
        {[&] { Service()->DeleteDocTemplate(id); },
         "DeleteDocTemplate(TemplateId=DA95BFF3-0157-4F11-8A45-19FA064E6489)"},
        {[&] { Service()->RenameDocTemplate(id, String(u"Letters")); },
         "RenameDocTemplate(TemplateId=DA95BFF3-0157-4F11-8A45-19FA064E6489, NewName=Letters)"},
        {[&] { Service()->SaveDocumentAsTemplate(Key(u"BESTAND", 7), true, String(u"Fonds"), extras); },
         "SaveDocumentAsTemplate(DocKey=BESTAND 00000007, Title=Fonds, PrivateTemplate=true, "
         "OverwriteTemplate=true, CATALOGKEY=C1)"},
        {[&] { Service()->SaveDocumentAsTemplate(Key(u"BESTAND", 7), false, String(u"Fonds"), noExtras); },
         "SaveDocumentAsTemplate(DocKey=BESTAND 00000007, Title=Fonds, PrivateTemplate=false)"},
        {[&] {
             Service()->SaveDocumentAsTemplate(Key(u"BESTAND", 7), false, String(u"Fonds"),
                                               Holdwell::CoPtr<ZEPT::IProperties>());
         },
         "SaveDocumentAsTemplate(DocKey=BESTAND 00000007, Title=Fonds, PrivateTemplate=false)"},
        {[&] { Service()->SaveDocumentContentAsTemplate(fresh, true, String(u"Fonds"), extras); },
         "SaveDocumentContentAsTemplate(Document=<" + std::to_string(content.Count()) +
             " bytes>, DocumentDefID=BESTAND, Title=Fonds, PrivateTemplate=true, OverwriteTemplate=true, "
             "CATALOGKEY=C1)"},
        {[&] { Service()->GetDocTemplatesCount(byDefinition); },
         "GetDocTemplatesCount(DocumentDefID=BESTAND, SelectColumns=ID, BLOB, Table=TEMPLATES, OrderBy=)"},
        {[&] { Service()->GetDocTemplatesCount(filtered); },
         "GetDocTemplatesCount(SelectColumns=, Table=TEMPLATES, OrderBy=, Filter=USERID=? AND CATALOGKEY=?, "
         "FilterParams={USERID=u1, CATALOGKEY=C1})"},
        {[&] { Service()->GetDocTemplatesCount(emptyFilter); },
         "GetDocTemplatesCount(SelectColumns=, Table=TEMPLATES, OrderBy=)"},
        {[&] { SelectTemplates(sorted); },
         "SelectTemplates(SelectColumns=, Table=MYTEMPLATES, OrderBy=DOCTITLE)"},
        {[&] { SelectProxies(proxies); },
         "SelectTemplateProxies(DocumentDefID=BESTAND, SelectColumns=ID, DOCDEF, DOCTITLE, USERID, CRDATE, "
         "CATALOGKEY, Table=TEMPLATES, OrderBy=)"},
        // By id: a select with the filter "ID=?" and nothing found is an empty answer.
        {[&] { EXPECT_TRUE(Service()->GetTemplate(id).IsNull()); },
         "SelectTemplates(SelectColumns=, Table=TEMPLATES, OrderBy=, Filter=ID=?, "
         "FilterParams={ID=DA95BFF3-0157-4F11-8A45-19FA064E6489})"},
        {[&] { EXPECT_TRUE(Service()->GetTemplateProxy(id).IsNull()); },
         "SelectTemplateProxies(SelectColumns=, Table=TEMPLATES, OrderBy=, Filter=ID=?, "
         "FilterParams={ID=DA95BFF3-0157-4F11-8A45-19FA064E6489})"},
    };
    // The reply to the SelectTemplates cases is a data set without rows, from which GetTemplate
    // must return a null pointer instead of raising.
    Answer(u"SelectTemplates", {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // Each case starts with an empty record, so that the count of one below speaks for its own
        // call alone.
        requests->ClearExecuted();
        c.call();
        // Stops the test before the first entry is read from a record that may be empty.
        ASSERT_EQ(requests->GetExecuted().size(), 1u);
        EXPECT_EQ(Text(String(requests->GetExecuted()[0].uri.c_str())), "Kelmar/DocumentTemplateService");
        // The namespace repeats the service URI between a fixed front part and "/XMLSchema".
        EXPECT_EQ(Text(String(requests->GetExecuted()[0].ns.c_str())),
                  "http://www.kelmar.org/Kelmar/DocumentTemplateService/XMLSchema");
        // The whole request is compared as text, so a missing, additional or reordered parameter
        // fails as well as a wrong value.
        EXPECT_EQ(Sent()[0], c.sent);
    }
}

TEST_F(TemplateServiceTest, TheCountIsTheRepliesCountAndZeroWithoutOne)
{
    // The lambda is called on the spot; SetResults gets the finished property set and not a
    // function.
    requests->SetResults(kURI, u"GetDocTemplatesCount", [] {
        const Holdwell::CoPtr<ZEPT::IEditProperties> results = ZEPT::CreateEditProperties();
        results->SetProperty(String(u"Count"), ZEPT::VariantValue(3));
        return results;
    }());
    EXPECT_EQ(Service()->GetDocTemplatesCount(AllTemplates()), 3);
    // This registration takes the place of the one before. A reply without Count is not an error;
    // the method returns zero for it.
    requests->SetResults(kURI, u"GetDocTemplatesCount", ZEPT::CreateEditProperties());
    EXPECT_EQ(Service()->GetDocTemplatesCount(AllTemplates()), 0);
    // An error of the back end must reach the caller with its text unchanged.
    requests->SetError(kURI, u"GetDocTemplatesCount", "no such table: TEMPLATES");
    EXPECT_EQ(RaisedText([&] { Service()->GetDocTemplatesCount(AllTemplates()); }),
              "no such table: TEMPLATES");
}

// zlib's own inflater, through Python, is the outside reference for the sent content.
TEST_F(TemplateServiceTest, AStoredUnchangedDocumentIsSavedByKeyAndANewOrChangedOneWithItsContent)
{
    const PersistentDocumentPtr stored = StoredFonds(2, u"Stored");
    // Drops whatever making the stored document may have sent, so that only the save is left to
    // compare.
    requests->ClearExecuted();
    // The document is stored and unchanged, so its key says everything: although the method for
    // content is called, the request that goes out is SaveDocumentAsTemplate, with no content in
    // it.
    Service()->SaveDocumentContentAsTemplate(stored, false, String(u"T"),
                                             Holdwell::CoPtr<ZEPT::IProperties>());
    EXPECT_EQ(Sent(),
              (std::vector<std::string>{
                  "SaveDocumentAsTemplate(DocKey=BESTAND 00000002, Title=T, PrivateTemplate=false)"}));

    const PersistentDocumentPtr fresh = NewFonds(3, u"New");
    const PersistentDocumentPtr dirty = StoredFonds(4, u"Stored");
    // From here on the stored document and the one in memory differ. Saving by key would make a
    // template with the old title "Stored", so the content has to be sent.
    dirty->GetRootBlock()->SetChildFieldValue(u"TITEL", u"Changed");
    ASSERT_TRUE(dirty->IsDirty());
    const Holdwell::CoPtr<ZEPT::IEditProperties> extras = ZEPT::CreateEditProperties();
    extras->SetProperty(String(u"TemplateID"), ZEPT::VariantValue(String(kID1)));
    const KelmarTest::TemporaryFolder folder("kelmardoc-template");
    for (const PersistentDocumentPtr& document : {fresh, dirty}) {
        requests->ClearExecuted();
        Service()->SaveDocumentContentAsTemplate(document, true, String(u"T"), extras);
        ASSERT_EQ(requests->GetExecuted().size(), 1u);
        Bytes sent;
        ZEPT::Convert(sent, LastParam(u"Document"));
        Bytes plain;
        // The same document written again without deflating is the reference. It can be compared
        // byte by byte because the fixed clock gives both writings the same stamps.
        document->WriteToXMLBlob(plain, Markwell::DefaultXMLEncoding, false);
        EXPECT_NE(BytesText(sent), BytesText(plain));
        KelmarTest::WriteFile(folder.Path("in"), BytesText(sent));
        // With its defaults zlib.decompress expects the zlib header and checksum, so a bare
        // deflate stream or a gzip file would fail here too. The script writes through
        // sys.stdout.buffer, since text output could alter the bytes.
        const std::string command =
            "python3 -c \"import sys, zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1], "
            "'rb').read()))\" '" +
            folder.Path("in").string() + "' > '" + folder.Path("out").string() + "'";
        // Python ends with a non-zero status when inflating raises. The output file would then not
        // hold the document, so the test stops.
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(KelmarTest::ReadFile(folder.Path("out")), BytesText(plain));
    }

    requests->ClearExecuted();
    // A null document is refused by an assertion, and the empty record checked below shows that
    // this happens before anything is sent.
    EXPECT_EQ(AssertedCondition(RaisedText([&] {
                  Service()->SaveDocumentContentAsTemplate(PersistentDocumentPtrC(), true, String(u"T"),
                                                           extras);
              })),
              "!pDoc.IsEmpty()");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TemplateServiceTest, SelectingMakesATemplatePerRowWithContentAndSkipsEmptyBlobs)
{
    // Three rows give two templates: the middle one has an empty blob and is passed over without
    // an error. The third has its id in braces and lower case and its content in UTF-16; both are
    // accepted, and the id comes back in the usual form.
    Answer(u"SelectTemplates",
           {Row(kID1, u"Deflated", Markwell::XMLUTF8, Blob(11, u"Minutes", Markwell::XMLUTF8, true)),
            Row(kID2, u"No content", Markwell::XMLUTF8, Bytes()),
            Row(u"{46cb86f3-724a-4746-8919-21fe9c4aac91}", u"Wide", Markwell::XMLUTF16,
                Blob(12, u"Letters", Markwell::XMLUTF16, true))});
    const TemplateArray first = SelectTemplates(AllTemplates());
    // A second call into the same array leaves only its own result.
    const TemplateArray templates = SelectTemplates(AllTemplates(), first);
    // The loop below reads the first two elements, so a wrong count must end the test here.
    ASSERT_EQ(templates.Count(), 2);
    const struct
    {
        const char* id;
        const char* title;
        const char* docKey;
        const char* content;
    } expected[] = {
        {"DA95BFF3-0157-4F11-8A45-19FA064E6489", "Deflated", "BESTAND 00000011", "Minutes"},
        {"46CB86F3-724A-4746-8919-21FE9C4AAC91", "Wide", "BESTAND 00000012", "Letters"},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].title);
        const Holdwell::CoPtr<TemplateDocument>& found = templates[i];
        EXPECT_EQ(Text(found->GetID().GetString()), expected[i].id);
        EXPECT_EQ(Text(found->GetTitle()), expected[i].title);
        EXPECT_EQ(Text(found->GetDocumentDefID()), "BESTAND");
        const PersistentDocumentPtr content = found->GetSourceDocument();
        EXPECT_EQ(Text(content->GetKey().GetText()), expected[i].docKey);
        EXPECT_EQ(Text(content->GetRootBlock()->GetChildFieldValue(u"TITEL")), expected[i].content);
        // The content of a template is a pattern that carries the key of a document. In the pool
        // it could be found under that key in place of the real document, so it must neither be
        // allowed in nor be there.
        EXPECT_FALSE(content->GetMayAddToDocumentPool());
        EXPECT_FALSE(InPool(content->GetKey()));

        // CreateDocument must give a separate, new document. Changing the copy's title and finding
        // the template's own unchanged shows that they do not share the field, so the template can
        // serve again.
        const PersistentDocumentPtr copy = found->CreateDocument();
        EXPECT_NE(copy.Get(), content.Get());
        EXPECT_TRUE(copy->IsNew());
        copy->GetRootBlock()->SetChildFieldValue(u"TITEL", u"Changed");
        EXPECT_EQ(Text(content->GetRootBlock()->GetChildFieldValue(u"TITEL")), expected[i].content);
    }

    // By id: the first template of the answer.
    const Holdwell::CoPtr<TemplateDocument> one = Service()->GetTemplate(Vexbind::COMID(String(kID1)));
    // The scripted back end does not apply the filter and answers with the same three rows; the
    // service takes the first template, here the one with the id asked for.
    ASSERT_FALSE(one.IsNull());
    EXPECT_EQ(Text(one->GetTitle()), "Deflated");
}

TEST_F(TemplateServiceTest, ProxiesKeepEveryRowAndEveryColumn)
{
    // Proxies are made without reading the content: "x" is no document and would fail as a
    // template, and the row with the empty blob, which gets no template, still gets its proxy.
    Answer(u"SelectTemplateProxies", {Row(kID1, u"Deflated", Markwell::XMLUTF8, BytesOf("x")),
                                      Row(kID2, u"No content", Markwell::XMLUTF8, Bytes())});
    const ProxyArray proxies = SelectProxies(AllTemplates());
    ASSERT_EQ(proxies.Count(), 2);
    EXPECT_EQ(proxies[1]->CompareID(Vexbind::COMID(String(kID2))), 0);
    // CompareID and CompareProperty answer zero for equal values, in the manner of strcmp.
    EXPECT_EQ(proxies[1]->CompareProperty(String(u"DOCTITLE"), String(u"No content"), 1033), 0);
    // The other columns of the row stay readable by name through the proxy, also one that
    // describes the content.
    EXPECT_FALSE(proxies[1]->GetProperty(String(u"BLOBENCODING")).IsNull());
    const Holdwell::CoPtr<ITemplateProxy> one = Service()->GetTemplateProxy(Vexbind::COMID(String(kID1)));
    ASSERT_FALSE(one.IsNull());
    EXPECT_EQ(one->CompareID(Vexbind::COMID(String(kID1))), 0);
}

// A blob that does not inflate is the plain XML that the writer stores where deflating
// failed; only content that is neither is refused, naming its template.
TEST_F(TemplateServiceTest, ABlobThatDoesNotInflateIsReadAsPlainXMLAndOnlyUnreadableRowsFail)
{
    // In the failing cases one thing is wrong at a time: the blob under a good id, or the encoding
    // or the id with a good blob. The last case shows that the message quotes the id as the row
    // holds it, since no GUID can be made of that text.
    const struct
    {
        const char* name;
        const char16_t* id;
        int encoding;
        Bytes blob;
        const char* error; // the beginning of the error; null: read
    } cases[] = {
        {"plain UTF-8", kID1, Markwell::XMLUTF8, Blob(21, u"Plain", Markwell::XMLUTF8, false), nullptr},
        {"plain UTF-16", kID1, Markwell::XMLUTF16, Blob(22, u"Plain", Markwell::XMLUTF16, false), nullptr},
        {"neither deflated nor XML", kID1, Markwell::XMLUTF8, BytesOf("not a document"),
         "The template \"DA95BFF3-0157-4F11-8A45-19FA064E6489\" cannot be read: "},
        {"a deflated stream cut short", kID1, Markwell::XMLUTF8,
         [&] {
             // Half a deflated stream does not inflate, is then tried as plain XML and fails there
             // too.
             Bytes blob = Blob(23, u"Cut", Markwell::XMLUTF8, true);
             blob.SetCount(blob.Count() / 2);
             return blob;
         }(),
         "The template \"DA95BFF3-0157-4F11-8A45-19FA064E6489\" cannot be read: "},
        {"XML without a document", kID1, Markwell::XMLUTF8, BytesOf("<Other/>"),
         "The template \"DA95BFF3-0157-4F11-8A45-19FA064E6489\" cannot be read: "},
        {"an unknown encoding", kID1, 7, Blob(24, u"Plain", Markwell::XMLUTF8, true),
         "The template \"DA95BFF3-0157-4F11-8A45-19FA064E6489\" cannot be read: the encoding 7 of its "
         "content is "
         "neither UTF-16 (0) nor UTF-8 (1)."},
        {"an id that is no GUID", u"template-1", Markwell::XMLUTF8,
         Blob(25, u"Plain", Markwell::XMLUTF8, true), "The template \"template-1\" cannot be read: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good row first: what was inserted before the failing row stays.
        Answer(u"SelectTemplates",
               {Row(kID2, u"Good", Markwell::XMLUTF8, Blob(20, u"Good", Markwell::XMLUTF8, true)),
                Row(c.id, u"Case", c.encoding, c.blob)});
        TemplateArray templates;
        // Gives "" when nothing is raised, which is what the readable cases expect. Only then is
        // templates assigned.
        const std::string error =
            KelmarTest::RaisedTextOr([&] { templates = SelectTemplates(AllTemplates()); }, "");
        if (!c.error) {
            EXPECT_EQ(error, "");
            ASSERT_EQ(templates.Count(), 2);
            EXPECT_EQ(Text(templates[1]->GetSourceDocument()->GetRootBlock()->GetChildFieldValue(u"TITEL")),
                      "Plain");
            continue;
        }
        // rfind with position 0 matches only at the very start, so this tests for a prefix. What
        // follows it, such as the reason the content could not be parsed, is left open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        TemplateArray kept;
        // The same select once more, this time into an array that outlives the exception; the
        // helper would have lost it. The error was checked above and is only caught here.
        RaisedText([&] {
            Service()->SelectTemplates(vosk::InserterT_<const Holdwell::CoPtr<TemplateDocument>&>(
                                           vosk::ArrayInserterT<Holdwell::CoPtr<TemplateDocument>>(&kept)),
                                       AllTemplates());
        });
        ASSERT_EQ(kept.Count(), 1);
        EXPECT_EQ(Text(kept[0]->GetTitle()), "Good");
    }
}

TEST_F(TemplateServiceTest, WithoutADynamicRequestServiceEveryOperationRaisesTheUnsupportedServiceError)
{
    // Made while the request service is still there, so that only the calls below meet its
    // absence.
    const PersistentDocumentPtr document = NewFonds(1);
    const Vexbind::COMID id{String(kID1)};
    TakeRequestServiceAway();
    const auto nothing = Holdwell::CoPtr<ZEPT::IProperties>();
    // Kept as functions, because each call must raise inside RaisedText, where the text can be
    // caught.
    const std::function<void()> calls[] = {
        [&] { Service()->DeleteDocTemplate(id); },
        [&] { Service()->GetDocTemplatesCount(AllTemplates()); },
        [&] { Service()->RenameDocTemplate(id, String(u"New")); },
        [&] { Service()->SaveDocumentContentAsTemplate(document, true, String(u"T"), nothing); },
        [&] { Service()->SaveDocumentAsTemplate(Key(u"BESTAND", 1), true, String(u"T"), nothing); },
        [&] { Service()->GetTemplate(id); },
        [&] { Service()->GetTemplateProxy(id); },
        [&] { SelectTemplates(AllTemplates()); },
        [&] { SelectProxies(AllTemplates()); },
    };
    // The error belongs to the operation and not to getting the template service: the last check
    // below gets the service in the same environment and reaches the method's own assertion.
    for (const auto& call : calls)
        EXPECT_EQ(RaisedText(call),
                  "Service 'Holdwell::CoPtr<Askwell::IDynamicRequestService>' is not supported.");
    // The document is checked first.
    EXPECT_EQ(AssertedCondition(RaisedText([&] {
                  Service()->SaveDocumentContentAsTemplate(PersistentDocumentPtrC(), true, String(u"T"),
                                                           nothing);
              })),
              "!pDoc.IsEmpty()");
}

TEST_F(TemplateServiceTest, AnswersItsInterfaceAndTheLogonEventsWhichChangeNothing)
{
    const Holdwell::CoPtr<ITemplateService> service = Service();
    // Converting the pointer asks the same object for the other interface and gives null if it has
    // none, so a null here would mean that the service does not take logon events.
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events(service);
    ASSERT_FALSE(events.IsNull());
    events->BeforeLogon();
    events->AfterLogon();
    events->BeforeLogoff();
    events->AfterLogoff();
    // Neither logon nor logoff may make the service talk to the back end.
    EXPECT_TRUE(Sent().empty());
    void* other = nullptr;
    // COM's rule for an interface that is not supported: E_NOINTERFACE and a null out pointer.
    EXPECT_EQ(service->QueryInterface(uuidT<ZEPT::IProperties>::uuid(), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Clients ask for the interface by this id, so it is part of the contract; with a changed id
    // they would no longer find it.
    EXPECT_EQ(Text(Vexbind::COMID::Copy_(uuidT<ITemplateService>::uuid())),
              "9AB9B5A7-0539-441C-9B31-3857D2E6234F");
}

} // namespace
} // namespace KelmarDocTest
