// Template proxies, template queries and template documents: what they read from
// their properties, how they compare and which XML they write.
#include "kelmardoc_PersistSupport.h"

#include <kelmardoc_documentproxy.h>
#include <kelmardoc_templatedocument.h>
#include <kelmardoc_templateproxy.h>
#include <kelmardoc_templatequeries.h>

#include <Askwell_Filter.h>
#include <Holdwell_RefPtr.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <ZEPT_PropertyMap.h>
#include <kelmar/testing/PinnedLocale.h>
#include <markwell_xmlwritestream.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace KelmarDocTest {
namespace {

using KelmarDef::BlockKey;
using KelmarDef::DocKey;
using KelmarDoc::ITemplateProxy;
using KelmarDoc::TemplateDocument;
using KelmarDoc::TemplateProxy;
using KelmarDoc::TemplateProxyPtr;
using KelmarDoc::TemplateQuery;

// Builds a proxy by calling SetProperty once per pair, in list order. That order matters to the
// XML tests, which expect the Property elements in the order the pairs were given here.
TemplateProxyPtr NewProxy(std::initializer_list<std::pair<const char16_t*, ZEPT::VariantValue>> properties)
{
    const TemplateProxyPtr proxy(TemplateProxy::Create());
    for (const auto& [name, value] : properties)
        proxy->SetProperty(String(name), value);
    return proxy;
}

// Gives a property a text value; numeric and null properties are passed as a ZEPT::VariantValue
// directly.
ZEPT::VariantValue Wide(const char16_t* text)
{
    return ZEPT::VariantValue(String(text));
}

// Captures the proxy's XML through an in-memory stream. WriteToXMLUTF8 takes the stream by
// reference, so the temporary CoPtr only has to last for the call, while text keeps the stream
// alive for reading afterwards.
std::string XMLUTF8(const ITemplateProxy& proxy)
{
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    proxy.WriteToXMLUTF8(*Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text));
    return Text(text->GetString());
}

// Counterpart of XMLUTF8 with a 16-bit stream. Text brings the result to std::string too, so the
// output of both encodings can be compared directly.
std::string XMLUTF16(const ITemplateProxy& proxy)
{
    const Streams::DynamicMemTextWriteStreamWPtr text = Streams::DynamicMemTextWriteStreamW::Create();
    proxy.WriteToXMLUTF16(*Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(text));
    return Text(text->GetString());
}

// Converts the property's variant to a String first, so that a test can compare it with a plain
// literal.
std::string PropertyText(const ITemplateProxy& proxy, const char16_t* name)
{
    String text;
    ZEPT::Convert(text, proxy.GetProperty(String(name)));
    return Text(text);
}

// The text after the XML declaration.
std::string Body(const std::string& xml)
{
    // Searching for the next '<' after the declaration also skips the line break between the two,
    // so a declaration followed by a break and <Proxy/> gives <Proxy/>. Text without a declaration
    // comes back whole.
    const std::size_t end = xml.find("?>");
    return end == std::string::npos ? xml : xml.substr(xml.find('<', end));
}

// ---- template proxies ------------------------------------------------------------------------

TEST(TemplateProxy, ReadsItsKeysAndBlockCountFromItsProperties)
{
    const TemplateProxyPtr proxy = NewProxy({});
    // Without a BLOCKCOUNT property the count is 1, not 0, while both keys are simply empty.
    EXPECT_EQ(proxy->GetBlockCount(), 1);
    EXPECT_TRUE(proxy->GetDocKey().IsEmpty());
    EXPECT_TRUE(proxy->GetBlockKey().IsEmpty());
    EXPECT_TRUE(proxy->GetProperty(String(u"ID")).IsNull());

    // The count is given as text on purpose: GetBlockCount has to convert "12" to the number 12.
    proxy->SetProperty(String(u"BLOCKCOUNT"), ZEPT::VariantValue(String(u"12")));
    EXPECT_EQ(proxy->GetBlockCount(), 12);
    // The block key is trimmed before it becomes a key; the document key is taken as
    // it stands (the key's own normalisation is all it gets).
    proxy->SetProperty(String(u"BLOCKKEY"), Wide(u"   UNIT    00000005  "));
    proxy->SetProperty(String(u"DOCKEY"), Wide(u"AKTE    00000002"));
    // Only the outer spaces go. The run of four between UNIT and the digits is part of the key,
    // which pads the name to eight characters before the eight-digit number.
    EXPECT_EQ(Text(proxy->GetBlockKey().GetText()), "UNIT    00000005");
    EXPECT_TRUE(proxy->GetDocKey() == DocKey(String(u"AKTE    00000002")));

    // Names ignore case; Empty removes everything, a clone is a set of its own.
    proxy->SetProperty(String(u"title"), Wide(u"Minutes"));
    EXPECT_EQ(PropertyText(*proxy, u"TITLE"), "Minutes");
    const TemplateProxyPtr clone = proxy->CreateClone();
    // Emptying the clone sends its count back to the default 1, while the source keeps 12; shared
    // storage would make both report 1.
    clone->Empty();
    EXPECT_EQ(clone->GetBlockCount(), 1);
    EXPECT_EQ(proxy->GetBlockCount(), 12);
    proxy->Empty();
    EXPECT_TRUE(proxy->GetProperty(String(u"TITLE")).IsNull());
}

// The name part of the key plays no role: AKTE 00000001 and UNIT 00000001 belong together because
// number and suffix agree. A proxy without a block key counts as the document, not as a block.
TEST(TemplateProxy, IsABlockUnlessItsBlockKeyHasTheDocumentsNumberAndSuffix)
{
    // The block key as the row holds it, padded or not; the document key is AKTE's.
    const struct
    {
        const char16_t* suffix; // of the document key
        const char16_t* blockKey;
        bool isBlock;
    } cases[] = {
        {u"", u"", false},                    // no block key
        {u"", u"    ", false},                // spaces only: no block key either
        {u"", u" UNIT    00000001  ", false}, // the root block, padded
        {u"2024/a", u"SER     000000012024/a", false},
        {u"", u"UNIT    00000002", true},             // another number
        {u"2024/a", u"UNIT    000000012024/b", true}, // the same number, another suffix
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(String(c.blockKey)));
        // The suffix directly follows the eight digits. With 2024/a the document key becomes AKTE,
        // four spaces, 000000012024/a; the SER row has the same number and suffix and is no block,
        // whereas 2024/b makes the UNIT row one.
        const TemplateProxyPtr proxy =
            NewProxy({{u"DOCKEY", Wide((String(u"AKTE    00000001") + c.suffix).c_str())},
                      {u"BLOCKKEY", Wide(c.blockKey)}});
        EXPECT_EQ(proxy->IsBlock(), c.isBlock);
    }
}

// The two kinds of proxies compare alike: one table, both proxies.
TEST(TemplateProxy, ComparesAsADocumentProxyComparesTheSameProperty)
{
    // Pins the locale until the end of the test, with the same 1033 that is handed to the compare
    // calls, so the expected order does not depend on the machine's settings.
    const KelmarTest::PinnedLocale locale(1033);
    const TemplateProxyPtr proxy =
        NewProxy({{u"TITLE", Wide(u"Letters to the mayor")}, {u"EMPTY", Wide(u"")}});
    const KelmarDoc::DocumentProxyPtr documentProxy(KelmarDoc::DocumentProxy::Create());
    documentProxy->SetProperty(String(u"TITLE"), Wide(u"Letters to the mayor"));
    documentProxy->SetProperty(String(u"EMPTY"), Wide(u""));
    const struct
    {
        const char16_t* name;
        const char16_t* text;
        // The sign is seen from the property: -1 when it sorts before the given text, 1 when it
        // sorts after, 0 when they match.
        int full;
        // The partial comparison yields 0 as soon as the property begins with the text, ignoring
        // case. LETTERS is therefore 0 here but 1 in the full comparison, where the longer
        // property sorts after it. A text longer than the property is no beginning of it and gives
        // -1.
        int partial;
    } cases[] = {
        {u"TITLE", u"Letters to the mayor", 0, 0},
        {u"TITLE", u"LETTERS", 1, 0},                      // a beginning in other case
        {u"TITLE", u"Letters to the mayor, 1921", -1, -1}, // longer than the property
        {u"TITLE", u"Minutes", -1, -1},
        {u"EMPTY", u"", 0, 0},
        {u"ABSENT", u"", 0, 0}, // an absent property compares the empty text
        {u"ABSENT", u"a", -1, -1},
    };
    // Each row is put to both proxies with the same expectation, so a change to the comparison in
    // one class alone makes this test fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(String(c.name)) + " / " + Text(String(c.text)));
        EXPECT_EQ(proxy->CompareProperty(String(c.name), String(c.text), 1033), c.full);
        EXPECT_EQ(documentProxy->CompareProperty(String(c.name), String(c.text), 1033), c.full);
        EXPECT_EQ(proxy->ComparePropertyPartial(String(c.name), String(c.text), 1033), c.partial);
        EXPECT_EQ(documentProxy->ComparePropertyPartial(String(c.name), String(c.text), 1033), c.partial);
    }

    const Vexbind::COMID id(String(u"46CB86F3-724A-4746-8919-21FE9C4AAC90"));
    // CompareID works from the ID property, stored here as text without braces. Against the second
    // id the result is -1, since 46CB86F3 sorts before 56CB86F3.
    proxy->SetProperty(String(u"ID"), Wide(u"46CB86F3-724A-4746-8919-21FE9C4AAC90"));
    proxy->SetProperty(String(u"DOCKEY"), Wide(u"AKTE    00000001"));
    EXPECT_EQ(proxy->CompareID(id), 0);
    EXPECT_EQ(proxy->CompareID(Vexbind::COMID(String(u"56CB86F3-724A-4746-8919-21FE9C4AAC90"))), -1);
    // The title compared is the TITLE property; no DOCTITLE is set on this proxy. Letters sorts
    // after Agenda, hence the 1 below.
    EXPECT_EQ(proxy->CompateTitle(String(u"Letters to the mayor")), 0);
    EXPECT_EQ(proxy->CompateTitle(String(u"Agenda")), 1);
    EXPECT_EQ(proxy->CompareDocKey(DocKey(String(u"AKTE    00000001"))), 0);
    EXPECT_EQ(proxy->CompareDocKey(DocKey(String(u"AKTE    00000002"))), -1);
}

TEST(TemplateProxy, WritesTheDocumentProxysElementInBothEncodings)
{
    // A proxy without properties writes a self-closing element.
    EXPECT_EQ(Body(XMLUTF8(*NewProxy({}))), "<Proxy/>");

    // Covers the value kinds the writer must handle: a text with braces, a text with characters
    // that need escaping, a number, and a null value, which still gets its own Property element
    // instead of being left out.
    const TemplateProxyPtr proxy = NewProxy({{u"ID", Wide(u"{46CB86F3-724A-4746-8919-21FE9C4AAC90}")},
                                             {u"DOCTITLE", Wide(u"Minutes & \"notes\"")},
                                             {u"BLOCKCOUNT", ZEPT::VariantValue(3)},
                                             {u"EMPTY", ZEPT::VariantValue()}});
    const std::string utf8 = XMLUTF8(*proxy);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The same idiom is used for the other XML checks below.
    EXPECT_EQ(utf8.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << utf8;
    // The layout is part of the expectation: CR LF between lines, two spaces of indentation, and
    // nothing after the closing tag.
    EXPECT_EQ(Body(utf8), "<Proxy>\r\n"
                          "  <Property Name=\"ID\" Value=\"{46CB86F3-724A-4746-8919-21FE9C4AAC90}\"/>\r\n"
                          "  <Property Name=\"DOCTITLE\" Value=\"Minutes &amp; &quot;notes&quot;\"/>\r\n"
                          "  <Property Name=\"BLOCKCOUNT\" Value=\"3\"/>\r\n"
                          "  <Property Name=\"EMPTY\" Value=\"\"/>\r\n"
                          "</Proxy>");
    // The declaration names the encoding, so it is cut off on both sides before the comparison.
    EXPECT_EQ(Body(XMLUTF16(*proxy)), Body(utf8));

    // One property: the document proxy's form, element for element.
    const KelmarDoc::DocumentProxyPtr documentProxy(KelmarDoc::DocumentProxy::Create());
    documentProxy->SetProperty(String(u"DOCTITLE"), Wide(u"Minutes"));
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    documentProxy->WriteToXMLUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text));
    // The document proxy's text is compared whole, without Body, so equality also requires that it
    // carries no XML declaration.
    EXPECT_EQ(Body(XMLUTF8(*NewProxy({{u"DOCTITLE", Wide(u"Minutes")}}))), Text(text->GetString()));
}

TEST(TemplateProxyFactory, MakesAProxyOfEveryPairOfASetOrAnEmptyOne)
{
    KelmarDoc::TemplateProxyFactory factory;
    EXPECT_EQ(Body(XMLUTF8(*factory.CreateTemplateProxy())), "<Proxy/>");
    // A null property set is accepted and means the same as passing none.
    EXPECT_EQ(Body(XMLUTF8(*factory.CreateTemplateProxy(Holdwell::CoPtrC<ZEPT::IProperties>()))), "<Proxy/>");

    const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
    row->SetProperty(String(u"ID"), Wide(u"x"));
    row->SetProperty(String(u"BLOCKCOUNT"), ZEPT::VariantValue(4));
    const TemplateProxyPtr proxy = factory.CreateTemplateProxy(Holdwell::CoPtrC<ZEPT::IProperties>(row));
    // Changed only after the proxy was made. The ID expected below is still x, so the factory must
    // copy the pairs and not hold on to the row.
    row->SetProperty(String(u"ID"), Wide(u"changed later"));
    EXPECT_EQ(Body(XMLUTF8(*proxy)), "<Proxy>\r\n"
                                     "  <Property Name=\"ID\" Value=\"x\"/>\r\n"
                                     "  <Property Name=\"BLOCKCOUNT\" Value=\"4\"/>\r\n"
                                     "</Proxy>");
    EXPECT_EQ(proxy->GetBlockCount(), 4);
    void* answer = nullptr;
    // A successful QueryInterface adds a reference, which the Release at the end of the test gives
    // back. ASSERT is used because answer is not usable if the call fails.
    ASSERT_EQ(proxy->QueryInterface(uuidT<ITemplateProxy>::uuid(), &answer), S_OK);
    EXPECT_EQ(Text(Vexbind::COMID::Copy_(uuidT<ITemplateProxy>::uuid())),
              "46CB86F3-724A-4746-8919-21FE9C4AAC90");
    static_cast<ITemplateProxy*>(answer)->Release();
}

// ---- template queries ------------------------------------------------------------------------

class TemplateQueryTest : public PersistFixture
{
protected:
    // Renders a query with a writer of its own. The expected texts start directly at the element,
    // so Body is not needed here. Attributes default to an empty map for callers that add none.
    static std::string XML(const TemplateQuery& query,
                           const ZEPT::PropertyMap& attributes = ZEPT::PropertyMap())
    {
        const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
        const Holdwell::RefPtr<Markwell::XMLWriteStream> xml(
            new Markwell::XMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text), false));
        query.WriteToXML(*xml, attributes);
        return Text(text->GetString());
    }
};

TEST_F(TemplateQueryTest, ColumnsAndTableFollowTheConstructorAndType)
{
    // This constructor takes no definition, so the query has none and names no columns; the table
    // still falls back to TEMPLATES.
    TemplateQuery all(Holdwell::CoPtrC<Askwell::IFilter>(), String(u"DOCTITLE"));
    EXPECT_TRUE(all.GetDocumentDef().IsNull());
    EXPECT_EQ(Text(all.GetSelectColumns()), "");
    EXPECT_EQ(Text(all.GetTableName()), "TEMPLATES");
    EXPECT_EQ(Text(all.GetOrderBy()), "DOCTITLE");
    all.SetTableName(String(u"MYTEMPLATES"));
    EXPECT_EQ(Text(all.GetTableName()), "MYTEMPLATES");
    // Setting an empty name does not leave the query without a table but brings back the default
    // one.
    all.SetTableName(String());
    EXPECT_EQ(Text(all.GetTableName()), "TEMPLATES");

    // The query type picks the columns when none are passed: tqtProxies gives the fixed list
    // below, tqtTemplates gives none.
    const TemplateQuery proxies(Def(u"BESTAND"), Holdwell::CoPtrC<Askwell::IFilter>(), String(),
                                TemplateQuery::tqtProxies);
    EXPECT_EQ(Text(proxies.GetSelectColumns()), "ID, DOCDEF, DOCTITLE, USERID, CRDATE, CATALOGKEY");
    EXPECT_EQ(Text(proxies.GetDefaultSelectColumns()), "ID, DOCDEF, DOCTITLE, USERID, CRDATE, CATALOGKEY");
    const TemplateQuery templates(Def(u"BESTAND"), Holdwell::CoPtrC<Askwell::IFilter>(), String(),
                                  TemplateQuery::tqtTemplates);
    EXPECT_EQ(Text(templates.GetSelectColumns()), "");

    // A column list passed to the constructor is kept as it stands, and an empty one stays empty
    // instead of being replaced by the proxy columns.
    EXPECT_EQ(Text(TemplateQuery(String(u"ID, BLOB"), Def(u"BESTAND"), Holdwell::CoPtrC<Askwell::IFilter>(),
                                 String())
                       .GetSelectColumns()),
              "ID, BLOB");
    EXPECT_EQ(Text(TemplateQuery(String(), Def(u"BESTAND"), Holdwell::CoPtrC<Askwell::IFilter>(), String())
                       .GetSelectColumns()),
              "");
}

TEST_F(TemplateQueryTest, ConstructorsTakingADefinitionRefuseAnEmptyOne)
{
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> none;
    const Holdwell::CoPtrC<Askwell::IFilter> noFilter;
    // Each lambda has a type of its own, so std::function is what allows them in one list. The
    // expected text is the asserted expression itself and has to follow if that expression is
    // changed.
    for (const auto& make : std::initializer_list<std::function<void()>>{
             [&] { TemplateQuery(String(u"ID"), none, noFilter, String()); },
             [&] { TemplateQuery(none, noFilter, String(), TemplateQuery::tqtProxies); },
         })
        EXPECT_EQ(AssertedCondition(RaisedText(make)), "!m_pDocDef.IsEmpty()");
}

TEST_F(TemplateQueryTest, WritesItsElementWithTheFilterAndTheCallersAttributes)
{
    TemplateQuery query(String(u"ID, DOCTITLE"), Def(u"BESTAND"),
                        Askwell::ParametrizedFilter::Create(
                            String(u"USERID=?"), Askwell::QueryParam(String(u"USERID"), String(u"u1"))),
                        String(u"DOCTITLE"));
    // The caller's attributes come after the query's own, so Purpose is expected behind Columns.
    ZEPT::PropertyMap attributes;
    attributes.SetProperty(String(u"Purpose"), String(u"list"));
    const std::string xml = XML(query, attributes);
    EXPECT_EQ(
        xml.rfind("<TemplateQuery DocumentDefID=\"BESTAND\" TableName=\"TEMPLATES\" Columns=\"ID, DOCTITLE\" "
                  "Purpose=\"list\">\r\n  <Filter SQL=\"USERID=?\">",
                  0),
        0u)
        << xml;
    // The closing tag is 16 characters long. Together with the prefix check this pins both ends
    // and leaves the filter's remaining content open.
    EXPECT_EQ(xml.substr(xml.size() - 16), "</TemplateQuery>") << xml;

    // No filter, no columns: the bare element.
    query.SetFilter(Holdwell::CoPtrC<Askwell::IFilter>());
    query.SetSelectColumns(String());
    // The order by DOCTITLE is still set at this point, yet the element shows no trace of it.
    // Without columns the Columns attribute is dropped altogether.
    EXPECT_EQ(XML(query), "<TemplateQuery DocumentDefID=\"BESTAND\" TableName=\"TEMPLATES\"/>");

    // The braces are needed: with parentheses this line would declare a function. A query may be
    // built without a definition, but writing it raises an error.
    const TemplateQuery noDefinition{Holdwell::CoPtrC<Askwell::IFilter>(), String()};
    EXPECT_NE(RaisedText([&] { XML(noDefinition); }), "");
}

// ---- template documents ----------------------------------------------------------------------

class TemplateDocumentTest : public PersistFixture
{
protected:
    static std::string XML(const TemplateDocument& document)
    {
        const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
        const Holdwell::RefPtr<Markwell::XMLWriteStream> xml(
            new Markwell::XMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text), false));
        document.WriteToXML(*xml);
        return Text(text->GetString());
    }
};

TEST_F(TemplateDocumentTest, WritesTheTemplateElementAroundTheDocumentsContent)
{
    // The template's title and ID are set on the wrapper, whereas DocDefID, the key and the fields
    // come from the wrapped document, here number 3 with Letters as its TITEL.
    const Holdwell::CoPtr<TemplateDocument> document = TemplateDocument::Create(NewFonds(3, u"Letters"));
    document->SetTitle(String(u"Fonds & files"));
    document->SetID(Vexbind::COMID(String(u"DA95BFF3-0157-4F11-8A45-19FA064E6489")));
    const std::string xml = XML(*document);
    // The prefix stops at the opening quote of the namespace, so its value is not tested. The
    // ampersand in the title must arrive escaped, and the ID is written without braces.
    EXPECT_EQ(xml.rfind("<Template Title=\"Fonds &amp; files\" ID=\"DA95BFF3-0157-4F11-8A45-19FA064E6489\" "
                        "DocDefID=\"BESTAND\">\r\n  <kx:Document xmlns:kx=\"",
                        0),
              0u)
        << xml;
    EXPECT_NE(xml.find("DocKey=\"BESTAND 00000003\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<kx:Field Type=\"TITEL\" Value=\"Letters\"/>"), std::string::npos) << xml;
    EXPECT_EQ(xml.substr(xml.size() - 11), "</Template>") << xml;

    EXPECT_EQ(RaisedText([&] { document->WriteToXML(Holdwell::CoPtr<vosk::IXMLWriteStream>()); }),
              "Not implemented yet: TemplateDocument::WriteToXML");
    void* answer = nullptr;
    // The class answers to its own id as well, and the pointer it returns must be the object
    // itself.
    ASSERT_EQ(document->QueryInterface(uuidT<TemplateDocument>::uuid(), &answer), S_OK);
    EXPECT_EQ(answer, static_cast<IUnknown*>(document.Get()));
    // Gives back the reference QueryInterface added; the CoPtr keeps its own and releases it at
    // the end of the test.
    document->Release();
    EXPECT_EQ(Text(Vexbind::COMID::Copy_(uuidT<TemplateDocument>::uuid())),
              "DA95BFF3-0157-4F11-8A45-19FA064E6489");
}

TEST_F(TemplateDocumentTest, CreateDocumentMakesAnIndependentNewDocumentOutsideThePool)
{
    const PersistentDocumentPtr source = StoredFonds(4, u"Minutes");
    const Holdwell::CoPtr<TemplateDocument> document = TemplateDocument::Create(source);
    // The definition id and the owner are read from the source document, not stored separately by
    // the test.
    EXPECT_EQ(Text(document->GetDocumentDefID()), "BESTAND");
    EXPECT_TRUE(document->GetOwnerID() == source->GetOwnerID());

    const PersistentDocumentPtr copy = document->CreateDocument();
    ASSERT_FALSE(copy.IsNull());
    EXPECT_NE(copy.Get(), source.Get());
    // The copy is a new document with a key of its own, but its content is taken over: TITEL still
    // reads Minutes.
    EXPECT_TRUE(copy->IsNew());
    EXPECT_FALSE(copy->GetKey() == source->GetKey());
    EXPECT_EQ(Text(copy->GetRootBlock()->GetChildFieldValue(u"TITEL")), "Minutes");
    // Writing to the copy and then reading the source shows that the two share no field data.
    copy->GetRootBlock()->SetChildFieldValue(u"TITEL", u"Changed");
    EXPECT_EQ(Text(source->GetRootBlock()->GetChildFieldValue(u"TITEL")), "Minutes");

    // The environment's form starts from an empty document of the session.
    const Holdwell::CoPtr<TemplateDocument> fresh = TemplateDocument::Create(session->environment.Get());
    // The template does hold a document here, so reading its definition is allowed and returns
    // null; a template without a document would fail its assertion on the same call.
    ASSERT_FALSE(fresh->IsEmpty());
    EXPECT_TRUE(fresh->GetDocumentDef().IsNull());
    EXPECT_EQ(Text(fresh->GetDocumentDefID()), ""); // no definition, no id
}

TEST_F(TemplateDocumentTest, WithoutADocumentEveryContentAccessFailsItsAssertion)
{
    // Create accepts a null document, whereas SetSourceDocument refuses one further down. The
    // title, the ID and IsEmpty belong to the wrapper and can be read in this state.
    const Holdwell::CoPtr<TemplateDocument> document = TemplateDocument::Create(PersistentDocumentPtr());
    EXPECT_TRUE(document->IsEmpty());
    EXPECT_TRUE(document->GetID().IsEmpty());
    EXPECT_EQ(Text(document->GetTitle()), "");
    // Everything that reads from the wrapped document must stop at the same assertion, which is
    // why a single expected text serves the whole list, writing the XML included.
    for (const auto& call : std::initializer_list<std::function<void()>>{
             [&] { document->CreateDocument(); },
             [&] { document->GetChangeDate(); },
             [&] { document->GetCreationDate(); },
             [&] { document->GetCreatorID(); },
             [&] { document->GetOwnerID(); },
             [&] { document->GetDocumentDef(); },
             [&] { document->GetDocumentDefID(); },
             [&] { XML(*document); },
         })
        EXPECT_EQ(AssertedCondition(RaisedText(call)), "!m_pDocument.IsEmpty()");
    // This assertion is about the argument, not the member, so its text differs from the one
    // above.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { document->SetSourceDocument(PersistentDocumentPtr()); })),
              "!pDocument.IsEmpty()");
    const PersistentDocumentPtr fonds = NewFonds(5);
    // A template created without a document can be given one later. It then returns the very
    // object it was handed, not a copy.
    document->SetSourceDocument(fonds);
    EXPECT_EQ(document->GetSourceDocument().Get(), fonds.Get());
}

} // namespace
} // namespace KelmarDocTest
