/*
 * Checks the query XML reader by rendering queries as text and comparing that with what is
 * expected. XML() writes a query object into memory, the fixture's Read() parses a string and
 * gathers the delivered queries through a callback, and Describe() renders a query with help from
 * FilterText() and AnchorText(). One test sends written queries back through the reader and
 * describes both sides; the others use hand-written XML for delivery order, error messages and
 * leniently accepted input. The fixture keeps the queries and abort state of a read, so Read()
 * must run before either is inspected.
 */
#include "kelmardoc_QuerySupport.h"

#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentquery_xmlreader.h>

#include <Askwell_Filter.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <ZEPT_PropertyMap.h>
#include <markwell_xmlwritestream.h>

#include <vector>

namespace KelmarDocTest {
namespace {

using KelmarDoc::DocumentAnchor;
using KelmarDoc::DocumentQuery;
using KelmarDoc::DocumentQueryPtr;
using KelmarDoc::DocumentRangeQuery;
using KelmarDoc::DocumentSelectQuery;
using KelmarDoc::DocumentSQLQuery;

// The text of a query's XML.
std::u16string XML(const DocumentQuery& query)
{
    // This pointer keeps the buffer alive beyond the stream below, which is handed its own pointer
    // to the same object.
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    {
        // The stream lives only inside this block, so the writer is destroyed before GetString
        // takes the text. Reading the buffer while the writer still existed could miss whatever it
        // writes when it ends.
        Markwell::XMLWriteStream stream(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), false);
        query.WriteToXML(stream, ZEPT::PropertyMap());
    }
    return KelmarTest::Wide(memory->GetString());
}

// A null filter is a valid state, not an error, and gets a text of its own. A filter with the SQL
// B=? and one unnamed parameter of value 2 gives "B=? (=2)", so a lost name, value or parameter
// shows up in the comparison.
std::string FilterText(const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    return filter.IsNull() ? "no filter"
                           : Text(filter->GetSQL()) + " (" + ParamsText(filter->GetParams()) + ")";
}

// The anchor's kind and the properties its proxy holds of a few names, in that order.
std::string AnchorText(const DocumentAnchor& anchor)
{
    std::string text = Text(DocumentAnchor::TypeToStr(anchor.Type));
    // An anchor built by a test may have a null proxy where the one read back has an empty proxy.
    // Both give the same text here, otherwise a query without an anchor would not compare equal
    // after the round trip.
    const DocumentAnchor::ProxyPtrC proxy = anchor.GetDocProxy();
    // The reader gives every anchor a proxy, an empty one where the XML holds none.
    if (proxy.IsNull() || proxy->GetPropertyCount() == 0)
        return text + " without properties";
    // The count covers properties that are not in the list of names below, so an unexpected extra
    // property changes the text although its name is not printed.
    text += " with " + std::to_string(proxy->GetPropertyCount()) + " properties";
    // The fixed list makes the text independent of the order in which a proxy stores its
    // properties. An anchor with AnchorRow 40 gives "ByAnchorRow with 1 properties AnchorRow=40".
    // The last name consists mostly of characters that XML must escape. A new property that a test
    // relies on has to be added here, or only the count reveals it.
    for (const char16_t* name : {u"AnchorRow", u"DOCKEY", u"BLOCKKEY", u"TITLE", u"E&<\"'"}) {
        if (proxy->ContainsProperty(name)) {
            // The stored value can be of a type other than string, so it is converted before it is
            // printed.
            String value;
            ZEPT::Convert(value, proxy->GetProperty(name));
            text += " " + Text(String(name)) + "=" + Text(value);
        }
    }
    return text;
}

// Everything a reader gives back of a query, one field a line.
std::string Describe(const DocumentQuery& query)
{
    // The first line holds what the base class offers for any query. The round trip compares
    // nothing but this text, so a field left out of Describe() is a field that test does not
    // check.
    std::string text = Text(query.GetTypeName()) + " of " + Text(query.GetDocumentDef()->GetID()) + " in " +
                       Text(query.GetTableName()) + ", " +
                       Text(DocumentQuery::AccessRightToStr(query.GetAccessRight())) + ", " +
                       Text(KelmarDoc::EnumToStringW(query.GetDocAdditionCriterion())) +
                       (query.GetConsiderDocumentClients() ? ", clients" : ", no clients");
    if (const auto* sql = dynamic_cast<const DocumentSQLQuery*>(&query))
        text += "\nstatement " + Text(sql->GetRawCommandText()) + " (" + ParamsText(sql->GetParams()) + ")";
    // A range query passes this cast too, because it is also a select query. Its text therefore
    // has the columns line followed by the range line, while an SQL query has only the statement
    // line.
    if (const auto* select = dynamic_cast<const DocumentSelectQuery*>(&query))
        text += "\ncolumns " + Text(select->GetSelectColumns()) + ", order " + Text(select->GetOrderBy()) +
                ", filter " + FilterText(select->GetFilter());
    if (const auto* range = dynamic_cast<const DocumentRangeQuery*>(&query))
        text += "\n" + Text(DocumentRangeQuery::DirectionToStr(range->GetDirection())) + " " +
                std::to_string(range->GetCount()) + " by " + Text(range->GetPrimaryKeyColumn()) + " from " +
                AnchorText(range->GetAnchor());
    return text;
}

// Fixture that reads XML with a new reader per call and keeps the outcome for the assertions. The
// definition set comes from the base fixture, and it must know the document definitions the XML
// names.
class QueryReaderTest : public QueryFixture
{
protected:
    // The queries the reader delivers, in order.
    struct Collector
    {
        // Called by the reader during the read, once per finished query. Keeping the pointer is
        // what lets a test inspect the query after the reader has gone out of scope.
        void Got(KelmarDoc::XMLDocumentQueryReaderImpl*, const DocumentQueryPtr& query)
        {
            queries.push_back(query);
        }
        std::vector<DocumentQueryPtr> queries;
    };

    // Reads `xml`; the message of the error that ends the read, or "" without one.
    std::string Read(const std::u16string& xml)
    {
        // Without this, queries of an earlier call would be counted again by tests that read in a
        // loop.
        collector.queries.clear();
        KelmarDoc::XMLDocumentQueryReader reader;
        // The definitions and the callback have to be in place before the read starts:
        // DocumentDefID is looked up in this set, and a query delivered without the callback would
        // be lost.
        reader.GetImpl().SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
        reader.GetImpl().OnGotQuery.Bind<Collector, &Collector::Got>(&collector);
        try {
            // The length is passed along, so the view does not depend on a terminating null.
            reader.ReadFromString(Markwell::XMLView(xml.c_str(), static_cast<int>(xml.size())));
        } catch (const Faulter::InformativeException& e) {
            // Only this exception type is turned into text. Any other one leaves Read() and fails
            // the test. On this path aborted is not updated and still has the value of the
            // previous read.
            return e.what();
        }
        // True when the reader stopped by itself before the end of its input, which it does at the
        // end tag of the Query element.
        aborted = reader.IsAborted();
        return "";
    }
    std::string ReadOne(const std::u16string& xml, std::string& error)
    {
        error = Read(xml);
        // Anything but exactly one query gives a count such as "0 queries" instead of a
        // description, which avoids indexing an empty vector and makes a failed comparison
        // readable.
        if (collector.queries.size() != 1)
            return std::to_string(collector.queries.size()) + " queries";
        return Describe(*collector.queries[0]);
    }

    Collector collector;
    bool aborted = false;
};

// An opened Query element that the tests complete themselves. It leaves out AccessRight and
// ConsiderDocumentClients, so queries below it get Read and "clients". Its Type does not restrict
// the children: SQL and range queries are read below it as well.
const std::u16string kQuery =
    u"<Query Type=\"DocumentSelectQuery\" DocAdditionCriterion=\"dacIgnoreLockState\">";

TEST_F(QueryReaderTest, WrittenQueriesReadBack)
{
    // The statement contains ">" and the first parameter value has markup characters and quotes,
    // so this query comes back unchanged only if writer and reader agree on escaping.
    DocumentSQLQuery sql(FondsDef(), u"SELECT DOCKEY FROM {FONDS} WHERE A=? AND B>?", {}, KelmarDoc::arFull,
                         KelmarDoc::dacConsiderLockState, false);
    sql.AddParam(Askwell::QueryParam(u"P1", "String", u"<a & \"b\">"));
    sql.AddParam(Askwell::QueryParam(u"P2", "Integer", u"7"));
    // The table name differs from the definition's ID. If it were not written, the reader would
    // fall back to FONDS and the texts would differ.
    sql.SetTableName(u"FONDS_V");
    DocumentSelectQuery select(
        u"DOCKEY, TITLE", FondsDef(),
        Askwell::ParametrizedFilter::Create(u"A=? AND B<?", Askwell::QueryParam(u"P1", "String", u"x"),
                                            Askwell::QueryParam(u"P2", "Integer", u"7")),
        u"TITLE DESC", KelmarDoc::arNone, KelmarDoc::dacIgnoreLockState, true);
    // No filter, no columns and no order, to show that absent parts come back as absent or empty.
    DocumentSelectQuery bare(FondsDef(), {}, u"", KelmarDoc::arWrite, KelmarDoc::dacIgnoreLockState);
    DocumentRangeQuery byRow(u"DOCKEY", FondsDef(), select.GetFilter(), u"TITLE", DocumentRangeQuery::dirNext,
                             20, DocumentAnchor(40), KelmarDoc::arRead, u"DOCKEY",
                             KelmarDoc::dacIgnoreLockState, true);
    // The anchor here is a pair of keys instead of a row number, and the empty column names and
    // the null filter must survive as well.
    DocumentRangeQuery byKeys(u"", FondsDef(), {}, u"", DocumentRangeQuery::dirPrev, 5,
                              DocumentAnchor(KelmarDef::DocKey(String(u"FONDS   00000007")),
                                             KelmarDef::BlockKey(String(u"FONDS   00000008"))),
                              KelmarDoc::arRead, u"", KelmarDoc::dacConsiderLockState, false);
    // A proxy of the caller's, with names and values that need escaping.
    const Holdwell::CoPtr<KelmarDoc::IDocumentProxy> row = KelmarDoc::DocumentProxy::Create();
    row->SetDocKey(KelmarDef::DocKey(String(u"FONDS   00000007")));
    // The blanks at both ends of the value must be kept, along with the angle brackets.
    row->SetProperty(String(u"TITLE"), ZEPT::VariantValue(String(u" Letters <1900> ")));
    // An empty value must still come back as a property. If it were dropped, the property count in
    // the text would differ.
    row->SetProperty(String(u"E&<\"'"), ZEPT::VariantValue(String()));
    DocumentRangeQuery byValue(u"", FondsDef(), {}, u"TITLE", DocumentRangeQuery::dirLast, 1,
                               DocumentAnchor(row), KelmarDoc::arRead, u"", KelmarDoc::dacIgnoreLockState,
                               true);
    // A default anchor and a count of zero, the smallest range query that can be written.
    DocumentRangeQuery undefined(u"", FondsDef(), {}, u"", DocumentRangeQuery::dirFirst, 0, DocumentAnchor(),
                                 KelmarDoc::arRead, u"", KelmarDoc::dacIgnoreLockState, true);
    // Pointers are used because the queries have different types. Copying them into a vector of
    // the base class would cut off the parts that Describe() finds by dynamic_cast.
    for (const DocumentQuery* query :
         std::vector<const DocumentQuery*>{&sql, &select, &bare, &byRow, &byKeys, &byValue, &undefined}) {
        std::string error;
        EXPECT_EQ(ReadOne(XML(*query), error), Describe(*query));
        EXPECT_EQ(error, "");
        EXPECT_TRUE(aborted);
    }
}

TEST_F(QueryReaderTest, OneQueryElementDeliversEachQueryInOrderAndStopsAtItsEnd)
{
    // The text after the end tag of Query is broken XML on purpose. The read still succeeds, which
    // shows that the reader stops at that tag and never parses what follows.
    EXPECT_EQ(Read(kQuery + u"<DocumentSQLQuery DocumentDefID=\"FONDS\" Statement=\"one\"/>"
                            u"<DocumentSelectQuery DocumentDefID=\"FONDS\" OrderBy=\"two\"/>"
                            u"<DocumentSQLQuery DocumentDefID=\"FONDS\" Statement=\"three\"/>"
                            u"</Query><not well-formed"),
              "");
    // Fatal on failure, because the lines below index the vector.
    ASSERT_EQ(collector.queries.size(), 3u);
    // The casts to references check the type as well: a query of the wrong class throws
    // std::bad_cast.
    EXPECT_EQ(Text(dynamic_cast<DocumentSQLQuery&>(*collector.queries[0]).GetRawCommandText()), "one");
    EXPECT_EQ(Text(dynamic_cast<DocumentSelectQuery&>(*collector.queries[1]).GetOrderBy()), "two");
    EXPECT_EQ(Text(dynamic_cast<DocumentSQLQuery&>(*collector.queries[2]).GetRawCommandText()), "three");
    EXPECT_TRUE(aborted);

    // A Query element without children is no error. It delivers nothing and still ends the read.
    EXPECT_EQ(Read(kQuery + u"</Query>"), "");
    EXPECT_TRUE(collector.queries.empty());
    EXPECT_TRUE(aborted);
}

// An empty required attribute is reported as missing, the enumeration value is matched with its
// letter case, and a refused value is quoted after decoding, so F&quot;-- appears in the message
// as F"--. An unknown element inside a query is reported through the element that encloses it.
TEST_F(QueryReaderTest, ErrorsNameTheElementAndTheAttribute)
{
    // Left open so that a case can put a child inside it. Many cases end without closing tags,
    // because the expected error has to be raised before the end of the text is reached.
    const std::u16string select = u"<DocumentSelectQuery DocumentDefID=\"FONDS\">";
    const struct
    {
        std::u16string xml;
        std::string error;
    } cases[] = {
        {u"<Query DocAdditionCriterion=\"dacIgnoreLockState\"><Query/></Query>",
         "Element 'Query' must be a root element."},
        {u"<Query/>", "Missing attribute 'DocAdditionCriterion' for element 'Query'."},
        {u"<Query DocAdditionCriterion=\"\"/>",
         "Missing attribute 'DocAdditionCriterion' for element 'Query'."},
        {u"<Query DocAdditionCriterion=\"dacignorelockstate\"/>",
         "Attribute 'DocAdditionCriterion' of element 'Query' may not have value 'dacignorelockstate'."},
        {u"<Query DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"maybe\"/>",
         "Attribute 'ConsiderDocumentClients' of element 'Query' may not have value 'maybe'."},
        {u"<DocumentSelectQuery DocumentDefID=\"FONDS\"/>",
         "'DocumentSelectQuery' element must have parent element of type 'Query'."},
        {kQuery + select + u"<DocumentSQLQuery DocumentDefID=\"FONDS\" Statement=\"s\"/>",
         "'DocumentSQLQuery' element must have parent element of type 'Query'."},
        {kQuery + u"<DocumentSQLQuery Statement=\"s\"/>",
         "Missing attribute 'DocumentDefID' for element 'DocumentSQLQuery'."},
        {kQuery + u"<DocumentSQLQuery DocumentDefID=\"FONDS\"/>",
         "Missing attribute 'Statement' for element 'DocumentSQLQuery'."},
        {kQuery + u"<DocumentSelectQuery DocumentDefID=\"X\"/>",
         "Document definition 'X' is not found in definition file."},
        {kQuery + u"<DocumentSelectQuery DocumentDefID=\"FONDS\" TableName=\"FONDS; DROP TABLE FONDS\"/>",
         "Attribute 'TableName' of element 'DocumentSelectQuery' may not have value 'FONDS; DROP TABLE "
         "FONDS'."},
        {kQuery + u"<DocumentSQLQuery DocumentDefID=\"FONDS\" Statement=\"s\" TableName=\"F&quot;--\"/>",
         "Attribute 'TableName' of element 'DocumentSQLQuery' may not have value 'F\"--'."},
        {u"<Filter SQL=\"1=1\"/>", "Element 'Filter' is not valid as root element."},
        {u"<Param Type=\"String\"/>", "Element 'Param' is not valid as root element."},
        {kQuery + select + u"<Filter/>", "Missing attribute 'SQL' for element 'Filter'."},
        {kQuery + select + u"<Filter SQL=\"A=?\"><Param Name=\"P\"/>",
         "Missing attribute 'Type' for element 'Param'."},
        {kQuery + select + u"<Unknown/></DocumentSelectQuery></Query>",
         "Missing closing tag for element 'DocumentSelectQuery'."},
        {kQuery + select + u"<Unknown></Unknown></DocumentSelectQuery></Query>",
         "Missing closing tag for element 'DocumentSelectQuery'."},
        {u"<Unknown/>", "Missing opening tag for element 'Unknown'."},
        {kQuery + u"<DocumentRangeQuery DocumentDefID=\"FONDS\"/>",
         "Missing attribute 'Count' for element 'DocumentRangeQuery'."},
        {kQuery + u"<DocumentRangeQuery Count=\"1\"/>",
         "Missing attribute 'DocumentDefID' for element 'DocumentRangeQuery'."},
        {kQuery + u"<DocumentRangeQuery DocumentDefID=\"FONDS\" Count=\"1\" PrimaryKeyColumn=\"ID]\"/>",
         "Attribute 'PrimaryKeyColumn' of element 'DocumentRangeQuery' may not have value 'ID]'."},
        {u"<Anchor Type=\"ByKeys\"/>", "Element 'Anchor' is not valid as root element."},
        {u"<Proxy/>", "Element 'Proxy' is not valid as root element."},
        {u"<Property Name=\"A\"/>", "Element 'Property' is not valid as root element."},
        {kQuery +
             u"<DocumentRangeQuery DocumentDefID=\"FONDS\" Count=\"1\"><Anchor Type=\"ByKeys\" X=\"1\"/>",
         "Unrecognized attribute 'X' of 'Anchor' element."},
        {kQuery + u"<DocumentRangeQuery DocumentDefID=\"FONDS\" Count=\"1\"><Anchor/>",
         "Missing attribute 'Type' for element 'Anchor'."},
        {kQuery + u"<DocumentRangeQuery DocumentDefID=\"FONDS\" Count=\"1\"><Anchor Type=\"ByKeys\">" +
             u"<Property Name=\"DOCKEY\"/>",
         "'Property' element must have parent element of type 'Proxy'."},
        {kQuery + u"<Anchor Type=\"ByKeys\"><Proxy><Property Name=\"DOCKEY\" Type=\"String\"/>",
         "Unrecognized attribute 'Type' of 'Property' element."},
    };
    for (const auto& c : cases) {
        // The message is compared in full, so a change to its wording has to be made here too. The
        // XML is printed to identify the failing case.
        EXPECT_EQ(Read(c.xml), c.error) << Text(String(c.xml.c_str()));
        // No case gets as far as delivering a query before its error.
        EXPECT_TRUE(collector.queries.empty());
    }
}

// Input that is incomplete or odd and still gives a query. An unknown AccessRight falls back to
// Read, so "any" reads as Read while "Any" is recognised, and an unknown Direction becomes First.
// Unknown attributes of Query are ignored, and a count of "0x10" is read as 16.
TEST_F(QueryReaderTest, LenientReadings)
{
    const std::u16string sql = u"<DocumentSQLQuery DocumentDefID=\"FONDS\" Statement=\"S\">";
    const std::u16string select = u"<DocumentSelectQuery DocumentDefID=\"FONDS\">";
    // Starts with a blank because it is pasted directly behind the element name or another
    // attribute.
    const std::u16string criterion = u" DocAdditionCriterion=\"dacConsiderLockState\"";
    const struct
    {
        std::u16string xml;
        std::string query;
    } cases[] = {
        // A client that leaves the right out, or sends none of the forms, asks to read.
        {u"<Query" + criterion + u">" + select,
         "DocumentSelectQuery of FONDS in FONDS, Read, "
         "dacConsiderLockState, clients\ncolumns , order , filter no filter"},
        {u"<Query AccessRight=\"any\"" + criterion + u">" + select,
         "DocumentSelectQuery of FONDS in FONDS, Read, dacConsiderLockState, clients\ncolumns , order , "
         "filter no filter"},
        {u"<Query AccessRight=\"Any\"" + criterion + u" ConsiderDocumentClients=\"0\">" + select,
         "DocumentSelectQuery of FONDS in FONDS, Any, dacConsiderLockState, no clients\ncolumns , order , "
         "filter no filter"},
        {u"<Query AccessRight=\"Full\"" + criterion +
             u" ConsiderDocumentClients=\"yes\" Type=\"ignored\" X=\"y\">" + select,
         "DocumentSelectQuery of FONDS in FONDS, Full, dacConsiderLockState, clients\ncolumns , order , "
         "filter no filter"},
        // Inner blanks, "-", "@", "#", "$" and dots are valid in a name.
        {u"<Query" + criterion + u">" +
             u"<DocumentSelectQuery DocumentDefID=\"FONDS\" TableName=\"arch.my-table @#$ x\">",
         "DocumentSelectQuery of FONDS in arch.my-table @#$ x, Read, dacConsiderLockState, clients\ncolumns "
         ", "
         "order , filter no filter"},
        // A second filter replaces the first.
        {kQuery + select + u"<Filter SQL=\"A=?\"><Param Name=\"P\" Type=\"String\" Value=\"1\"/></Filter>" +
             u"<Filter SQL=\"B=?\"><Param Type=\"Integer\" Value=\"2\"/></Filter>",
         "DocumentSelectQuery of FONDS in FONDS, Read, dacIgnoreLockState, clients\ncolumns , order , filter "
         "B=? "
         "(=2)"},
        // The count is the number its text begins with.
        {kQuery + u"<DocumentRangeQuery DocumentDefID=\"FONDS\" Count=\"12abc\" Direction=\"next\">",
         "DocumentRangeQuery of FONDS in FONDS, Read, dacIgnoreLockState, clients\ncolumns , order , filter "
         "no "
         "filter\nFirst 12 by  from Undefined without properties"},
        {kQuery + u"<DocumentRangeQuery DocumentDefID=\"FONDS\" Count=\"abc\" Direction=\"Last\">" +
             u"<Anchor Type=\"AnchorRow\"><Proxy><Property Name=\"AnchorRow\" Value=\"3\"/></Proxy></Anchor>",
         "DocumentRangeQuery of FONDS in FONDS, Read, dacIgnoreLockState, clients\ncolumns , order , filter "
         "no "
         "filter\nLast 0 by  from Undefined with 1 properties AnchorRow=3"},
        // A later anchor replaces an earlier one; a proxy outside an anchor belongs to nothing.
        {kQuery + u"<DocumentRangeQuery DocumentDefID=\"FONDS\" Count=\"0x10\">" +
             u"<Anchor Type=\"ByAnchorRow\"/><Proxy><Property Name=\"AnchorRow\" Value=\"1\"/></Proxy>" +
             u"<Anchor Type=\"ByAnchorRow\" xmlns:p=\"urn:p\"><Proxy><Property Name=\"AnchorRow\" "
             u"Value=\"40\"/>" +
             u"</Proxy></Anchor>",
         "DocumentRangeQuery of FONDS in FONDS, Read, dacIgnoreLockState, clients\ncolumns , order , filter "
         "no "
         "filter\nFirst 16 by  from ByAnchorRow with 1 properties AnchorRow=40"},
        // A filter or parameter under a parent that takes none is dropped.
        {kQuery + sql + u"<Filter SQL=\"A=?\"><Param Name=\"P\" Type=\"String\" Value=\"1\"/></Filter>",
         "DocumentSQLQuery of FONDS in FONDS, Read, dacIgnoreLockState, clients\nstatement S ()"},
        {kQuery + u"<Param Name=\"P\" Type=\"String\"/><Filter SQL=\"A=?\"/>" + select +
             u"<Param Type=\"String\"/>",
         "DocumentSelectQuery of FONDS in FONDS, Read, dacIgnoreLockState, clients\ncolumns , order , filter "
         "no "
         "filter"},
    };
    for (const auto& c : cases) {
        std::string error;
        // A copy, since the case itself is const and the missing end tags are appended below.
        std::u16string xml = c.xml;
        // Close what is open: the reader delivers a query at its end tag.
        const auto close = [&xml](const char16_t* open, const char16_t* end) {
            // Adds the end tag only where the element was opened and no such end tag is present.
            // The order of the three calls below does not matter, as a case uses only one kind of
            // query element.
            if (xml.find(open) != std::u16string::npos && xml.rfind(end) == std::u16string::npos)
                xml += end;
        };
        close(u"<DocumentSelectQuery", u"</DocumentSelectQuery>");
        close(u"<DocumentSQLQuery", u"</DocumentSQLQuery>");
        close(u"<DocumentRangeQuery", u"</DocumentRangeQuery>");
        // None of the cases closes its Query element, so this is appended unconditionally.
        xml += u"</Query>";
        // A read that fails shows up here as "0 queries", and the next line then gives the
        // reader's message.
        EXPECT_EQ(ReadOne(xml, error), c.query) << Text(String(xml.c_str()));
        EXPECT_EQ(error, "");
    }
}

} // namespace
} // namespace KelmarDocTest
