// The document requests at the protocol level, against the scripted server over HTTP
// on loopback: the exact bodies every kind writes, the assertions of their
// constructors and writers, and every path of their answers' readers.
#include "kelmarnetcli_TestSupport.h"

#include <Askwell_Filter.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_XMLDefReader.h>
#include <kelmardoc_documentqueries.h>
#include <markwell_xmlwritestream.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <ZEPT_PropertyMap.h>
#include <kelmarnetcli_request_deletedocument.h>
#include <kelmarnetcli_request_documentexists.h>
#include <kelmarnetcli_request_getdocument.h>
#include <kelmarnetcli_request_getdocumentaccessinfo.h>
#include <kelmarnetcli_request_getdocumentcount.h>
#include <kelmarnetcli_request_getdocumentcountex.h>
#include <kelmarnetcli_request_getdocumentindex.h>
#include <kelmarnetcli_request_getdocumentindexbypartialcompare.h>
#include <kelmarnetcli_request_getdocumentkey.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
using BlockKey = KelmarDef::KeyT<KelmarDef::BlockKeyTraits>;
using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;
using RequestPtr = Holdwell::AutoPtr<ClientRequest>;

// Gives the request as the base pointer, which is enough to execute it and lets the case tables
// hold kinds of different type in one signature. The arguments are forwarded, so overloads of the
// constructor are chosen by the caller's types. An assertion in a constructor leaves from here.
template <class Kind, class... A>
RequestPtr Make(A&&... args)
{
    return RequestPtr(new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// Like Make, but keeps the kind's own type for tests that call its own methods, such as GetValue
// or SetDocKey.
template <class Kind, class... A>
Holdwell::AutoPtr<Kind> MakeKind(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// An empty text gives a filter object that is empty, which is not the same input as a null
// FilterPtrC. The tests pass both, and both must leave the Filter element out.
FilterPtrC FilterOf(const char16_t* sql)
{
    return FilterPtrC(Askwell::Filter::Create(sql));
}

// Sixteen characters: DOC, five spaces and eight digits. The spaces belong to the key and must
// come through the XML attributes unchanged.
const DocKey kDoc1(u"DOC     00000001");
const WStr kNoText;

// One document type "DOC" over the table KNS_DEEDS.
KelmarDef::DefinitionSetPtr OneType()
{
    // Little more than one type needs: a segment with its key tag and title tag, and a document
    // definition that names the table and the block. The ID DOC is what SelectQuery looks up, and
    // TITLE is the column its filter and order use.
    static const char* const kDefinitions =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"One\">\n"
        "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/></kx:Tags>\n"
        "  <kx:Segments><kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
        "    <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\"/></kx:FieldDefs>\n"
        "  </kx:Segment></kx:Segments>\n"
        "  <kx:DocumentDefs><kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" "
        "Segment=\"DOC\"/></kx:DocumentDef></kx:DocumentDefs>\n"
        "</kx:DefinitionSet>\n";
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns one.
    EXPECT_TRUE(reader.ReadFromString(Textura::LightStringT<char>(kDefinitions), set));
    return set;
}

// Builds a query over the DOC type of the given set, with a filter and an order. The set must
// contain that type; OneType provides it.
Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> SelectQuery(const KelmarDef::DefinitionSetPtr& set)
{
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    EXPECT_TRUE(set->FindDocumentDef(u"DOC", def));
    return Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>(new KelmarDoc::DocumentSelectQuery(
        def, FilterOf(u"TITLE = 'x'"), WStr(u"TITLE"), KelmarDoc::arRead, KelmarDoc::DocAdditionCriterionEnum(0)));
}

// The request's element around what the query writes of itself, laid out as inside
// the envelope.
std::string CountExBody(const KelmarDoc::DocumentQuery& query)
{
    // Two pointers to one stream: the XML writer works through the general text stream, while the
    // finished text is fetched through the memory stream.
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    const Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream(memory);
    // Two blanks per level and one level in put the element where it stands inside the Request
    // element. Without this the text would differ from the received body in its indentation alone.
    stream->SetIndentStep(2);
    stream->Indent();
    {
        // The block ends the XML writer before the text is taken, so nothing it still holds back
        // at that point can be missing.
        Markwell::XMLWriteStream xml(stream, false);
        xml.BeginWriteElement(u"GetDocumentCountEx", false);
        // The expected text comes from the query's own writer. The test thus checks that the
        // request hands the query through unchanged, not what the query's XML looks like.
        query.WriteToXML(xml, ZEPT::PropertyMap());
        xml.EndWriteElement();
    }
    return Text(memory->GetString()) + "\r\n";
}

// A connection logged on at a scripted server whose answers the test sets.
class DocumentRequests : public ::testing::Test
{
protected:
    // The order matters: the logon script first, then the opening that uses it, and only then the
    // object that governs later answers.
    DocumentRequests()
    {
        server.SetScript(LogonScript());
        connection = OpenAt(server);
        answer.emplace(server);
    }

    // Declared first and therefore destroyed last, after the answering object that was given it
    // and after the connection to it.
    ScriptedKelmarServer server;
    NetConnectionPtr connection;
    // Optional because it can be made only after the logon, in the constructor's body and not in
    // its initializer list.
    std::optional<Answering> answer;
};

// Each row builds a request, sends it and compares type and body with what the server received.
// Rows come in pairs or groups where an optional argument is given in one and absent in another,
// since an absent one must leave its attribute or element out instead of writing it empty.
TEST_F(DocumentRequests, EveryKindWritesItsElementAsTheServerReceivesIt)
{
    const KelmarDoc::KeyRange range(BlockKey(u"DOC     00000001"), BlockKey(u"DOC     00000009"));
    const FilterPtrC filter = FilterOf(u"TITLE LIKE 'a%'");
    // An empty filter must write the same as no filter at all.
    const FilterPtrC empty = FilterOf(u"");
    const std::string filterXML = "    <Filter SQL=\"TITLE LIKE 'a%'\"/>\r\n";
    const std::string rangeXML = "    <KeyRange MinKey=\"DOC     00000001\" MaxKey=\"DOC     00000009\"/>\r\n";
    const KelmarDef::DefinitionSetPtr definitions = OneType();
    const Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> query = SelectQuery(definitions);
    const struct
    {
        const char* name;
        // A function and not a finished request, so that a row's request is made inside the loop
        // and a failure in its constructor is reported under the row's name.
        std::function<RequestPtr(const NetConnection*)> make;
        // The type in the envelope. Several kinds share GetDocumentInfo and differ only by the
        // Type attribute of their inner element.
        std::string type;
        std::string body;
    } cases[] = {
        {"delete", [](auto c) { return Make<DeleteDocumentRequest>(c, kDoc1); }, "DeleteDocument",
         "  <Document Key=\"DOC     00000001\"/>\r\n"},
        {"exists", [](auto c) { return Make<R::DocumentExists::Request>(c, WStr(u"DOC"), kDoc1); },
         "GetDocumentInfo",
         "  <DocumentInfo Type=\"DocumentExists\" DocumentDefID=\"DOC\" Key=\"DOC     00000001\"/>\r\n"},
        {"count of a key range, empty filter",
         [&](auto c) { return Make<R::GetDocumentCount::Request>(c, range, empty, KelmarDoc::arRead); },
         "GetDocumentInfo",
         "  <DocumentInfo Type=\"DocumentCount\" AccessRight=\"Read\">\r\n" + rangeXML + "  </DocumentInfo>\r\n"},
        {"count of a key range with a filter",
         [&](auto c) { return Make<R::GetDocumentCount::Request>(c, range, filter, KelmarDoc::arAny); },
         "GetDocumentInfo",
         "  <DocumentInfo Type=\"DocumentCount\" AccessRight=\"Any\">\r\n" + filterXML + rangeXML +
             "  </DocumentInfo>\r\n"},
        {"count of a table with a filter",
         [&](auto c) {
             // The string's type selects the constructor: a LightStringT names a table and gives
             // the Table attribute, a WStr names a document type and gives DocumentDefID. Changing
             // the argument's type here would silently test the other one.
             return Make<R::GetDocumentCount::Request>(c, Textura::LightStringT<char16_t>(u"ARCHIV"), filter,
                                                       KelmarDoc::arWrite);
         },
         "GetDocumentInfo",
         "  <DocumentInfo Type=\"DocumentCount\" Table=\"ARCHIV\" AccessRight=\"Write\">\r\n" + filterXML +
             "  </DocumentInfo>\r\n"},
        {"count of a type, no filter",
         [&](auto c) { return Make<R::GetDocumentCount::Request>(c, WStr(u"DOC"), FilterPtrC(), KelmarDoc::arNone); },
         "GetDocumentInfo", "  <DocumentInfo Type=\"DocumentCount\" DocumentDefID=\"DOC\" AccessRight=\"None\"/>\r\n"},
        {"index in a type, no block key, no order",
         [&](auto c) {
             // The block key, the order and the filter are all empty, so the element closes at
             // once and has neither BlockKey nor OrderBy.
             return Make<R::GetDocumentIndex::Request>(c, WStr(u"DOC"), kDoc1, BlockKey(), WStr(), empty,
                                                       KelmarDoc::arFull);
         },
         "GetDocumentInfo",
         "  <DocumentInfo Type=\"DocumentIndex\" DocumentDefID=\"DOC\" AccessRight=\"Full\" "
         "DocKey=\"DOC     00000001\"/>\r\n"},
        {"index in a table, all given",
         [&](auto c) {
             // The attributes follow a fixed order that differs from the order of the arguments:
             // the access right comes before the keys, and the filter becomes a child element.
             return Make<R::GetDocumentIndex::Request>(c, Textura::LightStringT<char16_t>(u"ARCHIV"), kDoc1,
                                                       BlockKey(u"SUB     00000002"), WStr(u"TITLE DESC"),
                                                       filter, KelmarDoc::arRead);
         },
         "GetDocumentInfo",
         "  <DocumentInfo Type=\"DocumentIndex\" Table=\"ARCHIV\" AccessRight=\"Read\" DocKey=\"DOC     "
         "00000001\" BlockKey=\"SUB     00000002\" OrderBy=\"TITLE DESC\">\r\n" +
             filterXML + "  </DocumentInfo>\r\n"},
        {"partial compare, one side",
         [&](auto c) {
             // The two empty strings are the order and the primary key column, and both attributes
             // are left out. BothSides is written even when false. The ü of the pattern leaves as
             // the two UTF-8 bytes C3 BC.
             return Make<R::GetDocumentIndexByPartialCompare::Request>(
                 c, WStr(u"ARCHIV"), WStr(u"TITLE"), WStr(u"Mü"), WStr(), FilterPtrC(), KelmarDoc::arRead, WStr(),
                 false);
         },
         "GetDocumentInfo",
         "  <DocumentInfo Type=\"DocumentIndexByPartialCompare\" Table=\"ARCHIV\" AccessRight=\"Read\" "
         "Column=\"TITLE\" ColumnPattern=\"M\xC3\xBC\" BothSides=\"false\"/>\r\n"},
        {"partial compare, both sides, all given",
         [&](auto c) {
             // An empty pattern is still written, as ColumnPattern="", unlike an empty order or
             // key column. An empty pattern is thus a valid argument.
             return Make<R::GetDocumentIndexByPartialCompare::Request>(
                 c, WStr(u"ARCHIV"), WStr(u"TITLE"), WStr(u""), WStr(u"TITLE"), filter, KelmarDoc::arRead,
                 WStr(u"DOCKEY"), true);
         },
         "GetDocumentInfo",
         "  <DocumentInfo Type=\"DocumentIndexByPartialCompare\" Table=\"ARCHIV\" AccessRight=\"Read\" "
         "Column=\"TITLE\" ColumnPattern=\"\" OrderBy=\"TITLE\" PrimaryKeyColumn=\"DOCKEY\" "
         "BothSides=\"true\">\r\n" +
             filterXML + "  </DocumentInfo>\r\n"},
        {"max key, no filter",
         [](auto c) { return Make<R::GetDocumentKey::RequestMax>(c, WStr(u"DOC"), FilterPtrC()); },
         "GetDocumentMaxKey", "  <GetDocumentKey DocumentDefID=\"DOC\"/>\r\n"},
        {"min key, with a filter",
         [&](auto c) { return Make<R::GetDocumentKey::RequestMin>(c, WStr(u"DOC"), filter); }, "GetDocumentMinKey",
         "  <GetDocumentKey DocumentDefID=\"DOC\">\r\n" + filterXML + "  </GetDocumentKey>\r\n"},
        {"min key, empty filter",
         [&](auto c) { return Make<R::GetDocumentKey::RequestMin>(c, WStr(u"DOC"), empty); }, "GetDocumentMinKey",
         "  <GetDocumentKey DocumentDefID=\"DOC\"/>\r\n"},
        {"count by query", [&](auto c) { return Make<R::GetDocumentCountEx::Request>(c, query); }, "GetDocumentCountEx",
         CountExBody(*query)},
        {"access information",
         [](auto c) { return Make<R::GetDocumentAccessInfo::Request>(c, kDoc1); }, "GetDocumentAccessInfo",
         "  <Document Key=\"DOC     00000001\"/>\r\n"},
        {"access information of no key",
         [](auto c) { return Make<R::GetDocumentAccessInfo::Request>(c, DocKey()); }, "GetDocumentAccessInfo",
         "  <Document Key=\"\"/>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The count already includes the logon and the rows before, so the row is judged by the
        // difference.
        const std::size_t before = server.Count();
        const RequestPtr request = c.make(connection.Get());
        EXPECT_EQ(c.type, Text(request->GetRequestType()));
        // The result is ignored: this test is about what is sent, and raise false keeps an
        // unsuitable answer from ending it.
        request->Execute(false);
        const std::vector<std::string> received = server.Received();
        // ASSERT, because the lines below take the last entry for this row's request; if nothing
        // had been sent they would compare the one before.
        ASSERT_EQ(before + 1, received.size());
        // Type reads from an HttpRequest, so the received body is put into one.
        Wirely::HttpRequest sent;
        sent.SetBody(Str(BodyOf(received.back()).c_str()));
        EXPECT_EQ(c.type, Type(sent));
        EXPECT_EQ(c.body, BodyLines(received.back()));
    }
}

// Provokes the assertions on empty arguments. A raised text must name the failed condition and the
// module it stands in, so conditions of equal wording in different kinds can be told apart. The
// connection must survive them all.
TEST_F(DocumentRequests, EveryAssertionNamesItsConditionAndItsOwnModule)
{
    // An empty set is enough: the load rows need a set that is not null, and they fail before a
    // definition is looked up.
    const KelmarDef::DefinitionSetPtr definitions = KelmarDef::CreateDefinitionSet(false);
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set(definitions);
    const NetConnection* c = connection.Get();
    const struct
    {
        const char* name;
        // Includes the construction, because many of these conditions are checked by the
        // constructor and need no Execute. The rows named writer construct well and fail only when
        // the body is written.
        std::function<void()> run;
        std::string condition;
        std::string module;
        bool sent; // whether the request reached the server before the assertion
    } cases[] = {
        {"delete, writer", [&] { Make<DeleteDocumentRequest>(c, DocKey())->Execute(true); }, "!m_DocKey.IsEmpty()",
         "deletedocument", false},
        {"exists, id", [&] { Make<R::DocumentExists::Request>(c, WStr(), kDoc1); }, "!docDefID.IsEmpty()",
         "documentexists", false},
        {"exists, id before key", [&] { Make<R::DocumentExists::Request>(c, WStr(), DocKey()); },
         "!docDefID.IsEmpty()", "documentexists", false},
        {"exists, key", [&] { Make<R::DocumentExists::Request>(c, WStr(u"DOC"), DocKey()); }, "!docKey.IsEmpty()",
         "documentexists", false},
        {"count of a type",
         [&] { Make<R::GetDocumentCount::Request>(c, WStr(), FilterPtrC(), KelmarDoc::arRead); },
         "!documentDefID.IsEmpty()", "getdocumentcount", false},
        {"count of a table",
         [&] {
             // An empty table name must be a LightStringT; an empty WStr would go to the
             // constructor for a type and name another condition.
             Make<R::GetDocumentCount::Request>(c, Textura::LightStringT<char16_t>(), FilterPtrC(),
                                                KelmarDoc::arRead);
         },
         "!table.IsEmpty()", "getdocumentcount", false},
        {"count of a key range",
         [&] { Make<R::GetDocumentCount::Request>(c, KelmarDoc::KeyRange(), FilterPtrC(), KelmarDoc::arRead); },
         "!keyRange.IsEmpty()", "getdocumentcount", false},
        {"index in a type, id",
         [&] {
             Make<R::GetDocumentIndex::Request>(c, WStr(), kDoc1, BlockKey(), WStr(), FilterPtrC(),
                                                KelmarDoc::arRead);
         },
         "!documentDefID.IsEmpty()", "getdocumentindex", false},
        {"index in a type, key",
         [&] {
             Make<R::GetDocumentIndex::Request>(c, WStr(u"DOC"), DocKey(), BlockKey(), WStr(), FilterPtrC(),
                                                KelmarDoc::arRead);
         },
         "!docKey.IsEmpty()", "getdocumentindex", false},
        {"index in a table, table",
         [&] {
             // Table and key are both empty, and the table is the one reported, which fixes the
             // order of the checks.
             Make<R::GetDocumentIndex::Request>(c, Textura::LightStringT<char16_t>(), DocKey(), BlockKey(), WStr(),
                                                FilterPtrC(), KelmarDoc::arRead);
         },
         "!table.IsEmpty()", "getdocumentindex", false},
        {"index in a table, key",
         [&] {
             Make<R::GetDocumentIndex::Request>(c, Textura::LightStringT<char16_t>(u"ARCHIV"), DocKey(), BlockKey(),
                                                WStr(), FilterPtrC(), KelmarDoc::arRead);
         },
         "!docKey.IsEmpty()", "getdocumentindex", false},
        {"partial compare, table",
         [&] {
             // Table and column are both empty, so this row also shows that the table is checked
             // first. The next row gives the table to get at the column.
             Make<R::GetDocumentIndexByPartialCompare::Request>(c, WStr(), WStr(), WStr(u"a"), WStr(), FilterPtrC(),
                                                                KelmarDoc::arRead, WStr(), false);
         },
         "!m_strTableName.IsEmpty()", "getdocumentindexbypartialcompare", false},
        {"partial compare, column",
         [&] {
             Make<R::GetDocumentIndexByPartialCompare::Request>(c, WStr(u"ARCHIV"), WStr(), WStr(u"a"), WStr(),
                                                                FilterPtrC(), KelmarDoc::arRead, WStr(), false);
         },
         "!m_strColumnName.IsEmpty()", "getdocumentindexbypartialcompare", false},
        {"count by query",
         [&] { Make<R::GetDocumentCountEx::Request>(c, R::GetDocumentCountEx::Request::QueryPtrC()); },
         "!pDocQuery.IsEmpty()", "getdocumentcountex", false},
        {"min key", [&] { Make<R::GetDocumentKey::RequestMin>(c, WStr(), FilterPtrC()); },
         "!documentDefID.IsEmpty()", "getdocumentkey", false},
        {"max key", [&] { Make<R::GetDocumentKey::RequestMax>(c, WStr(), FilterPtrC()); },
         "!documentDefID.IsEmpty()", "getdocumentkey", false},
        {"load, definition set",
         [&] { Make<R::GetDocument::Request>(c, Holdwell::CoPtrC<KelmarDef::IDefinitionSet>()); }, "!pDef.IsEmpty()",
         "getdocument", false},
        {"load, key", [&] { MakeKind<R::GetDocument::Request>(c, set)->SetDocKey(DocKey()); }, "!docKey.IsEmpty()",
         "getdocument", false},
        {"load, writer", [&] { MakeKind<R::GetDocument::Request>(c, set)->Execute(true); }, "!m_DocKey.IsEmpty()",
         "getdocument", false},
        {"load, no target",
         [&] {
             // The load has its key and so is sent, but it was given no document to fill. That
             // shows only when the answer is read, which makes this the one row where the server's
             // count grows.
             const Holdwell::AutoPtr<R::GetDocument::Request> load = MakeKind<R::GetDocument::Request>(c, set);
             load->SetDocKey(kDoc1);
             load->Execute(true);
         },
         "!pDoc.IsEmpty()", "getdocument", true},
    };
    // Needed by the last row, whose assertion sits in the reading of this element; the other rows
    // fail before anything is sent.
    answer->Set("<GetDocument DocumentStatus=\"dsNew\"/>");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::size_t before = server.Count();
        const std::string message = KelmarTest::RaisedText(k.run);
        EXPECT_EQ(k.condition, KelmarTest::AssertedCondition(message));
        // The message must begin with the head, the module's path and the start of the LINE entry.
        // The number after LINE= is left open, so edits to the module do not break the test.
        EXPECT_EQ(0u, message.find(KelmarTest::AssertionHead(k.condition) + "source\\kelmarnetcli_request_" + k.module +
                                   "\r\nLINE="))
            << message;
        // Failing in a constructor or a writer must leave nothing half sent: the count may rise by
        // one only where the row says so.
        EXPECT_EQ(before + (k.sent ? 1 : 0), server.Count());
        EXPECT_TRUE(connection->IsOpen());
    }
}

// Runs the request with failures raised: the text raised, or empty with the result.
std::string Executed(ClientRequest& request, std::optional<bool>& result)
{
    // Cleared first, so that after a raise the caller finds it empty and not with the value of an
    // earlier run.
    result.reset();
    return KelmarTest::RaisedTextOr([&] { result = request.Execute(true); }, "");
}

// Reads the DocumentInfo element through two kinds of the family. The value is kept as text and
// converted on request, so one answer is checked as text, as a number and as a boolean. A missing
// and an empty Value are the same error, while an answer without the element gives false and no
// error.
TEST_F(DocumentRequests, TheDocumentInformationAnswerAsTheFamilyReadsIt)
{
    const struct
    {
        std::string inner;
        std::string raised; // empty: none
        bool result;
        // Checked after failures too. In the row with a child element the value 1 was taken over
        // before the child was refused, so it stays readable although Execute raised.
        std::string value;
        // Numbers are read from the front: 12abc gives 12, 0x1F gives 1 * 16 + 15 = 31, and abc
        // gives 0. Left empty where a row does not examine the conversion.
        std::optional<int> asInt;
        // The texts true, yes and 1 give true; false, maybe and an empty value give false, without
        // an error.
        std::optional<bool> asBool;
    } cases[] = {
        {"<DocumentInfo Value=\"12abc\"/>", "", true, "12abc", 12, {}},
        {"<DocumentInfo Value=\"0x1F\"/>", "", true, "0x1F", 31, {}},
        {"<DocumentInfo Value=\"-4\"/>", "", true, "-4", -4, {}},
        {"<DocumentInfo Value=\"abc\"/>", "", true, "abc", 0, {}},
        {"<DocumentInfo Value=\"true\"/>", "", true, "true", 0, true},
        {"<DocumentInfo Value=\"yes\"/>", "", true, "yes", 0, true},
        {"<DocumentInfo Value=\"false\"/>", "", true, "false", 0, false},
        {"<DocumentInfo Value=\"maybe\"/>", "", true, "maybe", 0, false},
        // Reading ends with the element: what follows is not examined.
        {"<DocumentInfo Value=\"5\"/><Other/>", "", true, "5", 5, {}},
        {"<DocumentInfo/>", "Missing attribute 'Value' for element 'DocumentInfo'.", false, "", 0, false},
        {"<DocumentInfo Value=\"\"/>", "Missing attribute 'Value' for element 'DocumentInfo'.", false, "", 0, false},
        {"<DocumentInfo Value=\"1\" Other=\"2\"/>", "Unrecognized attribute 'Other' of 'DocumentInfo' element.",
         false, "", 0, false},
        {"<DocumentInfo value=\"1\"/>", "Unrecognized attribute 'value' of 'DocumentInfo' element.", false, "", 0,
         false},
        {"<documentInfo Value=\"1\"/>", "Unrecognized element 'documentInfo'.", false, "", 0, false},
        {"<DocumentInfo Value=\"1\"><Value/></DocumentInfo>", "Unrecognized element 'Value'.", false, "1", 1, true},
        {"", "", false, "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        // Set once for both requests below, which therefore read the same text.
        answer->Set(c.inner);
        // Every kind of the family reads with the family's reader.
        const Holdwell::AutoPtr<R::DocumentInfoBase::Request> kinds[] = {
            MakeKind<R::DocumentExists::Request>(connection.Get(), WStr(u"DOC"), kDoc1),
            MakeKind<R::GetDocumentCount::Request>(connection.Get(), WStr(u"DOC"), FilterPtrC(), KelmarDoc::arRead),
        };
        for (const auto& request : kinds) {
            std::optional<bool> result;
            EXPECT_EQ(c.raised, Executed(*request, result));
            if (c.raised.empty()) {
                // An optional without a value equals no bool, so this also fails if Execute did
                // not return.
                EXPECT_EQ(c.result, result);
                EXPECT_EQ(0, request->_GetErrorCode());
            } else {
                // Refused XML is recorded as code 4 as well as raised.
                EXPECT_EQ(4, request->_GetErrorCode());
            }
            EXPECT_EQ(c.value, Text(Str(request->GetValue())));
            if (c.asInt) {
                EXPECT_EQ(*c.asInt, request->GetValueAsInt());
            }
            if (c.asBool) {
                EXPECT_EQ(*c.asBool, request->GetValueAsBool());
            }
        }
    }
    // Answers that cannot be read are no reason to drop the session.
    EXPECT_TRUE(connection->IsOpen());
}

// The two answers with an element of their own. Unlike the DocumentInfo value, a missing or empty
// attribute is accepted here and gives a count of 0 or an empty key. An answer with no element at
// all returns false without raising.
TEST_F(DocumentRequests, TheQueryCountAndTheKeyAnswers)
{
    const KelmarDef::DefinitionSetPtr definitions = OneType();
    const Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> query = SelectQuery(definitions);
    const struct
    {
        std::string inner;
        std::string raised;
        bool result;
        // Converted like the numbers of the family: 7x gives 7, 0x10 gives 16 and many gives 0,
        // none of them an error.
        int count;
    } counts[] = {
        {"<GetDocumentCountEx Count=\"7\"/>", "", true, 7},
        {"<GetDocumentCountEx Count=\"7x\"/>", "", true, 7},
        {"<GetDocumentCountEx Count=\"0x10\"/>", "", true, 16},
        {"<GetDocumentCountEx/>", "", true, 0},
        {"<GetDocumentCountEx Count=\"\"/>", "", true, 0},
        {"<GetDocumentCountEx Count=\"many\"/>", "", true, 0},
        {"<GetDocumentCountEx Count=\"3\" Value=\"4\"/>", "Unrecognized attribute 'Value' of 'GetDocumentCountEx' element.",
         false, 0},
        {"<DocumentInfo Value=\"3\"/>", "Unrecognized element 'DocumentInfo'.", false, 0},
        {"", "", false, 0},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.inner);
        answer->Set(c.inner);
        const Holdwell::AutoPtr<R::GetDocumentCountEx::Request> request =
            MakeKind<R::GetDocumentCountEx::Request>(connection.Get(), query);
        std::optional<bool> result;
        EXPECT_EQ(c.raised, Executed(*request, result));
        if (c.raised.empty()) {
            EXPECT_EQ(c.result, result);
        }
        // Also checked after a raise. In the row with Count 3 and an unknown attribute the count
        // stays 0, so a value is handed over only once the element's attributes have been
        // accepted.
        EXPECT_EQ(c.count, request->GetDocumentCount());
    }

    const struct
    {
        std::string inner;
        std::string raised;
        bool result;
        std::string key;
    } keys[] = {
        {"<GetDocumentKey DocKey=\"DOC     00000007\"/>", "", true, "DOC     00000007"},
        // A type without a matching document.
        {"<GetDocumentKey DocKey=\"\"/>", "", true, ""},
        {"<GetDocumentKey/>", "", true, ""},
        {"<GetDocumentKey DocKey=\"DOC     00000007\" Type=\"Max\"/>",
         "Unrecognized attribute 'Type' of 'GetDocumentKey' element.", false, ""},
        {"<GetDocumentKey DocKey=\"DOC     00000007\"><DocKey/></GetDocumentKey>", "Unrecognized element 'DocKey'.",
         false, "DOC     00000007"},
        {"<getDocumentKey DocKey=\"DOC     00000007\"/>", "Unrecognized element 'getDocumentKey'.", false, ""},
        {"", "", false, ""},
    };
    for (const auto& c : keys) {
        SCOPED_TRACE(c.inner);
        answer->Set(c.inner);
        // The lowest and the highest key come back in the same element, so both kinds must read
        // each answer alike.
        for (const bool max : {false, true}) {
            // The two branches have different pointer types; both are converted to the base's
            // pointer, since the conditional operator needs a common type.
            const Holdwell::AutoPtr<R::GetDocumentKey::RequestBase> request =
                max ? Holdwell::AutoPtr<R::GetDocumentKey::RequestBase>(
                          MakeKind<R::GetDocumentKey::RequestMax>(connection.Get(), WStr(u"DOC"), FilterPtrC()))
                    : Holdwell::AutoPtr<R::GetDocumentKey::RequestBase>(
                          MakeKind<R::GetDocumentKey::RequestMin>(connection.Get(), WStr(u"DOC"), FilterPtrC()));
            std::optional<bool> result;
            EXPECT_EQ(c.raised, Executed(*request, result));
            if (c.raised.empty()) {
                EXPECT_EQ(c.result, result);
            }
            // The key follows the same rule as the count: an unknown attribute leaves it empty,
            // but a refused child element comes after the attributes were accepted, and the key
            // 00000007 stays.
            EXPECT_EQ(c.key, Text(Str(request->GetDocKey().GetText())));
        }
    }
}

// The permissions as five marks: the user reads, writes; everybody reads, writes;
// the user changes permissions ("-" where not); "none" without permissions.
std::string Marks(const R::GetDocumentAccessInfo::Request::PermissionsPtr& p)
{
    // Absent permissions get a word of their own, since five dashes would mean permissions that
    // are there and grant nothing.
    if (p.IsNull())
        return "none";
    // Full for the user, Read for everybody and the right to change give RWr-C. The marks are
    // independent: Write for the user alone gives -W---, without R.
    return std::string(p->CanRead() ? "R" : "-") + (p->CanWrite() ? "W" : "-") + (p->CanEveryoneRead() ? "r" : "-") +
           (p->CanEveryoneWrite() ? "w" : "-") + (p->CanChangePermission() ? "C" : "-");
}

// An answer has two parts, lock and security, in either order. Execute succeeds only with both;
// with one missing it returns false without raising, and the part that was read can still be
// fetched. A faulty lock leaves nothing behind, while faulty security after a good lock leaves the
// lock.
TEST_F(DocumentRequests, TheAccessInformationAnswerInItsTwoParts)
{
    const std::string security = "<SecurityInfo EveryoneAccess=\"Read\" UserAccess=\"Full\" CanChangePermission=\"true\"/>";
    // The reference lock with every attribute filled. The rows that use it expect the user, the
    // key and the date back unchanged.
    const std::string locked =
        "<LockInfo LockState=\"lsReadOnly\" UserID=\"U-KIM\" DocKey=\"DOC     00000001\" LockDate=\"132470496000000000\"/>";
    // Wraps the parts in the element around them, so that the rows show only what differs.
    const auto info = [](const std::string& inner) { return "<DocumentInfo>" + inner + "</DocumentInfo>"; };
    const struct
    {
        const char* name;
        std::string inner;
        std::string raised;
        bool result;
        // Where no lock was read the expected state is lsFree, with an empty user, an empty key
        // and date 0.
        KelmarDoc::EnumLockState state;
        std::string user;
        std::string key;
        // The date as its raw number, compared without conversion to a calendar. 0x10 is read as
        // 16, and a text that is no number gives 0 and no error.
        long long date;
        // In the form Marks gives; none where the security part is missing or was refused.
        std::string marks;
    } cases[] = {
        {"locked", info(locked + security), "", true, KelmarDoc::lsReadOnly, "U-KIM", "DOC     00000001",
         132470496000000000LL, "RWr-C"},
        {"free", info("<LockInfo LockState=\"lsFree\"/>" + security), "", true, KelmarDoc::lsFree, "", "", 0, "RWr-C"},
        {"security first", info(security + locked), "", true, KelmarDoc::lsReadOnly, "U-KIM", "DOC     00000001",
         132470496000000000LL, "RWr-C"},
        {"the document element's attributes unexamined",
         "<DocumentInfo Any=\"1\">" + locked + security + "</DocumentInfo>", "", true, KelmarDoc::lsReadOnly, "U-KIM",
         "DOC     00000001", 132470496000000000LL, "RWr-C"},
        {"no change of permissions",
         info(locked + "<SecurityInfo EveryoneAccess=\"Full\" UserAccess=\"Read\"/>"), "", true, KelmarDoc::lsReadOnly,
         "U-KIM", "DOC     00000001", 132470496000000000LL, "R-rw-"},
        {"empty change of permissions",
         info(locked + "<SecurityInfo EveryoneAccess=\"None\" UserAccess=\"Write\" CanChangePermission=\"\"/>"), "",
         true, KelmarDoc::lsReadOnly, "U-KIM", "DOC     00000001", 132470496000000000LL, "-W---"},
        {"hexadecimal date", info("<LockInfo LockState=\"lsNoReadWrite\" LockDate=\"0x10\"/>" + security), "", true,
         KelmarDoc::lsNoReadWrite, "", "", 16, "RWr-C"},
        {"a date that does not convert", info("<LockInfo LockState=\"lsNoReadWrite\" LockDate=\"soon\"/>" + security),
         "", true, KelmarDoc::lsNoReadWrite, "", "", 0, "RWr-C"},
        {"only the lock", info(locked), "", false, KelmarDoc::lsReadOnly, "U-KIM", "DOC     00000001",
         132470496000000000LL, "none"},
        {"only the security", info(security), "", false, KelmarDoc::lsFree, "", "", 0, "RWr-C"},
        {"a lock state of no name", info("<LockInfo LockState=\"lsLocked\"/>" + security),
         "Attribute 'LockState' of element 'LockInfo' may not have value 'lsLocked'.", false, KelmarDoc::lsFree, "",
         "", 0, "none"},
        {"no lock state", info("<LockInfo UserID=\"U-KIM\"/>" + security),
         "Missing attribute 'LockState' for element 'LockInfo'.", false, KelmarDoc::lsFree, "", "", 0, "none"},
        {"an unknown lock attribute", info("<LockInfo LockState=\"lsFree\" Owner=\"x\"/>"),
         "Unrecognized attribute 'Owner' of 'LockInfo' element.", false, KelmarDoc::lsFree, "", "", 0, "none"},
        {"neither access", info(locked + "<SecurityInfo/>"),
         "Missing attribute 'EveryoneAccess' for element 'SecurityInfo'.", false, KelmarDoc::lsReadOnly, "U-KIM",
         "DOC     00000001", 132470496000000000LL, "none"},
        {"no user access", info("<SecurityInfo EveryoneAccess=\"Read\"/>"),
         "Missing attribute 'UserAccess' for element 'SecurityInfo'.", false, KelmarDoc::lsFree, "", "", 0, "none"},
        {"an access of no name", info("<SecurityInfo EveryoneAccess=\"All\" UserAccess=\"Read\"/>"),
         "Attribute 'EveryoneAccess' of element 'SecurityInfo' may not have value 'All'.", false, KelmarDoc::lsFree,
         "", "", 0, "none"},
        {"a change flag that is no boolean",
         info("<SecurityInfo EveryoneAccess=\"Read\" UserAccess=\"Read\" CanChangePermission=\"perhaps\"/>"),
         "Attribute 'CanChangePermission' of element 'SecurityInfo' may not have value 'perhaps'.", false,
         KelmarDoc::lsFree, "", "", 0, "none"},
        {"an unknown security attribute",
         info("<SecurityInfo EveryoneAccess=\"Read\" UserAccess=\"Read\" UserID=\"U-KIM\"/>"),
         "Unrecognized attribute 'UserID' of 'SecurityInfo' element.", false, KelmarDoc::lsFree, "", "", 0, "none"},
        {"an unknown element", info("<Lock LockState=\"lsFree\"/>"), "Unrecognized element 'Lock'.", false,
         KelmarDoc::lsFree, "", "", 0, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer->Set(c.inner);
        // A new request per row, so that no lock or permission of the row before can show through.
        const Holdwell::AutoPtr<R::GetDocumentAccessInfo::Request> request =
            MakeKind<R::GetDocumentAccessInfo::Request>(connection.Get(), kDoc1);
        std::optional<bool> result;
        EXPECT_EQ(c.raised, Executed(*request, result));
        if (c.raised.empty()) {
            EXPECT_EQ(c.result, result);
            // Also holds for the rows with one part missing: the result is false, yet there is no
            // code and no text to explain it.
            EXPECT_EQ(0, request->_GetErrorCode());
            EXPECT_EQ("", Text(request->_GetErrorMessage()));
        }
        // Filled beforehand with a user and a state, so that a GetLockInfo that left the record
        // untouched could not pass for a free lock.
        KelmarDoc::DocumentLockInfo lock(KelmarUser::UserID(WStr(u"before")), KelmarDoc::lsNoReadWrite);
        request->GetLockInfo(lock);
        EXPECT_EQ(c.state, lock.GetLockState());
        EXPECT_EQ(c.user, Text(Str(lock.GetUserID().Get())));
        EXPECT_EQ(c.key, Text(Str(lock.GetDocKey().GetText())));
        EXPECT_EQ(c.date, lock.GetCreationDate().GetValue());
        EXPECT_EQ(c.marks, Marks(request->GetPermissions()));
        // The permissions are of the key asked about, whatever the lock names.
        if (!request->GetPermissions().IsNull()) {
            // The key comes from the request: the row with only the security part has no DocKey in
            // its answer at all.
            EXPECT_EQ("DOC     00000001", Text(Str(request->GetPermissions()->GetKey().GetText())));
        }
    }
}

// Access answers in the server's own form and beside it, read by a request that takes
// the server's form without the parser and by one that parses every answer: the same
// results, raised texts, lock records and permissions.
TEST_F(DocumentRequests, AnAccessAnswerInTheServersFormOrNotReadsAlikeParsedOrNot)
{
    // Set on the requests below, so that the prepared bodies can carry a matching ID without a
    // server to fill it in.
    const Vexbind::COMID id(WStr(u"6A1E3C52-9B0D-4F47-8E21-3D5C7A90B1F4"));
    // For the body whose RequestID does not fit the request.
    const Vexbind::COMID otherID(WStr(u"00000000-0000-0000-0000-000000000001"));
    const std::string idText = Text(Str(id.GetString()));
    const std::string head = "<Response RequestID=\"" + idText + "\" Result=\"Success\">\r\n";
    const std::string tail = "</Response>\r\n";
    // UserAccess comes first here. One body further down swaps the two access attributes on
    // purpose, to leave the server's order.
    const std::string security =
        "<SecurityInfo UserAccess=\"Full\" EveryoneAccess=\"Read\" CanChangePermission=\"true\"/>\r\n";
    const std::string freeLock = "<LockInfo LockState=\"lsFree\"/>\r\n";
    const std::string locked =
        "<LockInfo LockState=\"lsReadOnly\" DocKey=\"DOC     00000001\" UserID=\"U-KIM\" "
        "LockDate=\"132470496000000000\"/>\r\n";
    // Puts the line breaks where the server's form has them. Bodies that are to depart from the
    // form in their layout are put together from head and tail instead.
    const auto info = [&](const std::string& inner) {
        return head + "<DocumentInfo>\r\n" + inner + "</DocumentInfo>\r\n" + tail;
    };
    // The attributes are passed with their leading blank, so a body can also vary blanks, quotes
    // and order inside the tag.
    const auto lock = [&](const std::string& attributes) { return "<LockInfo" + attributes + "/>"; };
    const auto rights = [&](const std::string& attributes) { return "<SecurityInfo" + attributes + "/>"; };
    // Most bodies depart from the server's form in one point: order or repetition of attributes,
    // single quotes, entities, a tab, characters outside ASCII, an end tag in place of the short
    // form, values of no meaning, missing, extra or misplaced elements, a byte order mark, or text
    // before or after. The one cut at 150 characters ends inside the SecurityInfo element, after a
    // complete lock, so it would show a lock taken over too early on one path only.
    const std::string bodies[] = {
        info(freeLock + security), // the server's form
        info(locked + security),
        head + "<DocumentInfo>" + freeLock + security + "</DocumentInfo>" + tail,
        info(lock(" LockState=\"lsNoReadWrite\" DocKey=\"DOC     00000002\"") + security),
        info(lock(" LockState=\"lsNoReadWrite\" UserID=\"U-LEE\"") + security),
        info(lock(" LockState=\"lsNoReadWrite\" LockDate=\"0x10\"") + security),
        info(lock(" LockState=\"lsNoReadWrite\" LockDate=\"soon\"") + security),
        info(lock(" LockState=\"lsNoReadWrite\" LockDate=\"\"") + security),
        info(lock(" LockState=\"lsReadOnly\" DocKey=\"\" UserID=\"\"") + security),
        info(lock(" LockState=\"lsLocked\"") + security),
        info(lock(" LockState=\"\"") + security),
        info(lock(" LockState=\"lsfree\"") + security),
        info(lock(" UserID=\"U-KIM\" LockState=\"lsReadOnly\"") + security),
        info(lock(" LockState=\"lsReadOnly\" LockState=\"lsFree\"") + security),
        info(lock(" LockState=\"lsFree\" Owner=\"x\"") + security),
        info(lock(" LockState=\"lsFree\"  ") + security),
        info(lock(" LockState='lsFree'") + security),
        info(lock(" LockState=\"lsReadOnly\" UserID=\"U&amp;KIM\"") + security),
        info(lock(" LockState=\"lsReadOnly\" UserID=\"U\tKIM\"") + security),
        info(lock(" LockState=\"lsReadOnly\" UserID=\"\xC3\x9C\"") + security),
        info("<LockInfo LockState=\"lsFree\"></LockInfo>" + security),
        info(freeLock + rights(" UserAccess=\"Read\" EveryoneAccess=\"None\" CanChangePermission=\"false\"")),
        info(freeLock + rights(" UserAccess=\"Write\" EveryoneAccess=\"Full\" CanChangePermission=\"\"")),
        info(freeLock + rights(" UserAccess=\"Write\" EveryoneAccess=\"Full\" CanChangePermission=\"yes\"")),
        info(freeLock +
             rights(" UserAccess=\"Write\" EveryoneAccess=\"Full\" CanChangePermission=\"perhaps\"")),
        info(freeLock + rights(" UserAccess=\"Write\" EveryoneAccess=\"Full\"")),
        info(freeLock + rights(" EveryoneAccess=\"Full\" UserAccess=\"Write\" CanChangePermission=\"true\"")),
        info(freeLock + rights(" UserAccess=\"All\" EveryoneAccess=\"Full\" CanChangePermission=\"true\"")),
        info(freeLock + rights(" UserAccess=\"\" EveryoneAccess=\"Full\" CanChangePermission=\"true\"")),
        info(freeLock + rights(" UserAccess=\"Read\" EveryoneAccess=\"Read\" CanChangePermission=\"true\" "
                               "UserID=\"U-KIM\"")),
        info(security + freeLock),
        info(freeLock),
        info(security),
        info(freeLock + security + freeLock),
        info(freeLock + "x" + security),
        info(freeLock + "<Lock LockState=\"lsFree\"/>" + security),
        head + "<DocumentInfo Any=\"1\">" + freeLock + security + "</DocumentInfo>" + tail,
        head + "<DocumentInfo/>" + tail,
        head + freeLock + security + tail,
        head + tail,
        info(freeLock + security) + "x",
        info(freeLock + security) + tail,
        "<Response RequestID=\"" + idText + "\" Result=\"success\"><DocumentInfo>" + freeLock + security +
            "</DocumentInfo>" + tail,
        "<Response RequestID=\"" + Text(Str(otherID.GetString())) + "\" Result=\"Success\"><DocumentInfo>" +
            freeLock + security + "</DocumentInfo>" + tail,
        "<Response RequestID=\"" + idText + "\" Result=\"Failure\"><Error Code=\"3\" Message=\"x\"/>" + tail,
        head + "<DocumentInfo>" + freeLock + security + "</DocumentInfo><Error Code=\"3\" Message=\"x\"/>" +
            tail,
        "\xEF\xBB\xBF" + info(freeLock + security),
        " " + info(freeLock + security),
        info(freeLock + security).substr(0, 150),
        "",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        // Gives everything observable after one reading as a single text: the reading itself,
        // state, user, key and date of the lock, the permissions and the error code. One
        // comparison then covers them all, and a failure prints both sides in full.
        const auto read = [&](bool parserOnly) {
            // A new request per reading, so that the second cannot profit from what the first
            // stored.
            const Holdwell::AutoPtr<R::GetDocumentAccessInfo::Request> request =
                MakeKind<R::GetDocumentAccessInfo::Request>(connection.Get(), kDoc1);
            // Must match the ID in the bodies; with the ID the request was made with, they would
            // fail on the mismatch and the two paths would hardly be compared.
            request->SetRequestID(id);
            request->SetParserOnly(parserOnly);
            const std::string reading = ReadingOf(*request, body);
            // Filled beforehand, so that a path that does not write the record differs visibly
            // from one that resets it.
            KelmarDoc::DocumentLockInfo lock(KelmarUser::UserID(WStr(u"before")), KelmarDoc::lsNoReadWrite);
            request->GetLockInfo(lock);
            return reading + " | " + std::to_string(lock.GetLockState()) + " '" +
                   Text(Str(lock.GetUserID().Get())) + "' '" + Text(Str(lock.GetDocKey().GetText())) + "' " +
                   std::to_string(lock.GetCreationDate().GetValue()) + " " +
                   Marks(request->GetPermissions()) + " code " + std::to_string(request->_GetErrorCode());
        };
        // The two readings are compared only with each other. What a given answer must yield is
        // fixed by the test before this one, so a new body needs no expected values here.
        EXPECT_EQ(read(true), read(false));
    }
}

} // namespace
