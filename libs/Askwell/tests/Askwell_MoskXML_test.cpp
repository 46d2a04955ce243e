/*
 * Sends dynamic requests and their results through the XML writer and reader, and checks both the
 * text in between and the values that come out. WrittenRequest and WrittenResults render a request
 * to a string, while ReadRequest and ReadResults fill a fresh request or property set from one, so
 * nothing carries over between two reads. Tests built on a table trace the current case, so a
 * failure shows its row. Data sets and string sets are cursors that the writer runs to their end,
 * so one built ahead of a table serves a single case. Tests that compare date texts pin the locale
 * first.
 */
#include <Askwell_MoskXML.h>
#include <Askwell_QueryParam.h>
#include <Askwell_Sets.h>

#include "Askwell_TestSupport.h"

#include <Chronel_DateTime.h>
#include <Lexmoor_Reader.h>

#include <kelmar/testing/FakeRequestService.h>
#include <kelmar/testing/PinnedLocale.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace AskwellTest;
using Askwell::IDataset;
using Askwell::IDynamicRequest;
using Askwell::IStringset;
using Askwell::QueryValue;

// A request whose results are `results`.
Request Answered(const char16_t* name, const Props& results)
{
    // The same name goes to SetResults and SetName, so that the results belong to the request that
    // is executed. They are registered before Execute, so they are there when it runs.
    const auto service = KelmarTest::FakeRequestService::Create();
    service->SetResults(u"", name, results);
    const Request request = service->CreateRequest();
    request->SetName(name);
    request->Execute();
    return request;
}

// Row i carries ID i + 1 and the same Title as the others, so Rows(2) has the IDs 1 and 2 and a
// test can tell from the ID which row it stands on. With a count of 0 the loop does not run and
// the set has no rows.
Holdwell::CoPtr<IDataset> Rows(int count)
{
    const Holdwell::CoPtr<IDataset> rows = Askwell::CreateMemoryDataset();
    for (int i = 0; i < count; ++i) {
        const Props row = ZEPT::CreateEditProperties();
        row->SetProperty(u"ID", i + 1);
        row->SetProperty(u"Title", ZEPT::StringW(u"Row"));
        // Adding goes through the editing interface of the same object; the caller gets it back as
        // a plain IDataset.
        Holdwell::CoPtr<Askwell::IEditDataset>(rows)->Add(Holdwell::CoPtrC<ZEPT::IProperties>(row));
    }
    return rows;
}

// Writing has a side effect: a data set or string set among the parameters stands at its end
// afterwards, so render a request that holds one just once.
std::string WrittenRequest(const Request& request)
{
    return Written([&](const vosk::IXMLWriteStreamPtr& stream) {
        Askwell::MoskXML::WriteDynamicRequestToXML(stream, Holdwell::CoPtrC<IDynamicRequest>(request));
    });
}

// Gives an empty string for a request without results, which the round-trip test relies on.
std::string WrittenResults(const Request& request)
{
    return Written([&](const vosk::IXMLWriteStreamPtr& stream) {
        Askwell::MoskXML::WriteDynamicRequestResultsToXML(stream, Holdwell::CoPtrC<IDynamicRequest>(request));
    });
}

Request ReadRequest(const std::string& xml)
{
    // Starts from a new request, so the name and parameters a test finds afterwards come from the
    // document.
    const Request read = NewRequest(u"");
    Askwell::MoskXML::ReadDynamicRequestFromXML(read, View(xml));
    return read;
}

Props ReadResults(const std::string& xml)
{
    // The request argument below stays null. The results reader accepts that and insists on the
    // target set alone, as the assertion checks at the end of ReadingChecksTheStructure show.
    const Props results = ZEPT::CreateEditProperties();
    Askwell::MoskXML::ReadDynamicRequestResultsFromXML(results, Holdwell::CoPtrC<IDynamicRequest>(),
                                                       View(xml));
    return results;
}

// ValueText renders a value of whatever type as UTF-16, which is then narrowed to a plain
// std::string. Tests with characters beyond ASCII compare through Wide instead.
std::string Text(const QueryValue& value)
{
    return KelmarTest::Narrow(Textura::StringT<char>(Askwell::ValueText(value)));
}

TEST(MoskXML, RequestsAndResultsRoundTrip)
{
    // Keeps the date case at 05.03.2004 whatever the settings of the machine. Numbers have a
    // decimal point all the same, as the check for 2.500000 shows.
    KelmarTest::PinnedLocale locale(1031);
    ZEPT::ByteArray bytes75;
    for (int i = 0; i < 75; ++i)
        bytes75.Add(static_cast<unsigned char>(i));
    // The expected text has two digits per byte and a line end after byte 69, thus after 70 bytes
    // or 140 digits; the last five bytes, 46 to 4A, follow it. The line end is spelled as
    // character references, because an XML parser turns a raw line break inside an attribute into
    // a space.
    std::string hex;
    for (int i = 0; i < 75; ++i) {
        // Two digits and the terminating null.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", i);
        hex += pair;
        if (i == 69)
            hex += "&#13;&#10;";
    }
    const Holdwell::CoPtr<IStringset> strings = Askwell::CreateMemoryStringset();
    Holdwell::CoPtr<Askwell::IEditStringset>(strings)->Add(u"a<b");
    Holdwell::CoPtr<Askwell::IEditStringset>(strings)->Add(u"");
    const Holdwell::CoPtr<IDataset> rows = Rows(2);
    Chronel::DateTime moment;
    moment.Combine(2004, 3, 5, 14, 7, 9, 0);
    const Props nested = ZEPT::CreateEditProperties();
    nested->SetProperty(u"Inner", true);

    // A request is made only when the loop reaches its case, and check runs after writing and
    // reading, so it can also look at what writing did to the captured sets. The lambdas hold
    // references to the locals above, which therefore have to stay declared before the table.
    const struct Case
    {
        const char* what;
        std::function<Request()> make;
        std::string written; // a part of the request document
        int times;           // how often it occurs
        std::function<void(const Request&)> check;
    } cases[] = {
        {"no parameter set", [] { return NewRequest(u"GetKeys"); }, "<Params", 0,
         [](const Request& read) {
             EXPECT_EQ(u"GetKeys", Wide(read->GetName()));
             // No set at all stays distinct from an empty one: here GetParams gives null, in the
             // next case a set with no properties.
             EXPECT_FALSE(read->GetParams());
         }},
        {"an empty parameter set",
         [] {
             const Request r = NewRequest(u"Q");
             r->SetParams(ZEPT::CreateEditProperties());
             return r;
         },
         "<Params/>", 1, [](const Request& read) { EXPECT_EQ(0, read->GetParams()->PropertyCount()); }},
        {"a null parameter",
         [] {
             const Request r = NewRequest(u"Q");
             // A null value leaves no trace in the document, so the parameter is missing after
             // reading and not present with a null value.
             r->SetParam(u"N", QueryValue());
             return r;
         },
         "Name=\"N\"", 0, [](const Request& read) { EXPECT_FALSE(read->ContainsParam(u"N")); }},
        {"a data set of two rows",
         [&] {
             const Request r = NewRequest(u"Q");
             // Each row becomes a nested property set without a name of its own, hence two
             // occurrences for two rows.
             r->SetParam(u"Rows", QueryValue(rows));
             return r;
         },
         "<Property Type=\"Propertyset\">", 2,
         [&](const Request& read) {
             EXPECT_TRUE(rows->AtEnd()); // consumed by the writer
             const auto back = Askwell::ValueInterface<IDataset>(read->GetParam(u"Rows"));
             ASSERT_TRUE(back);
             EXPECT_EQ(2, back->GetCount());
             // The set read back stands on its first row, so one step leads to the second, whose
             // ID is 2.
             back->Next();
             EXPECT_EQ(2, ZEPT::GetIntProperty(back->Peek(), u"ID", 0));
             EXPECT_EQ(u"Row", Wide(ZEPT::GetStringProperty(back->Peek(), u"Title", u"")));
         }},
        {"a data-set value without a set",
         [] {
             const Request r = NewRequest(u"Q");
             // The value is of interface kind but holds a null pointer. Unlike the null parameter
             // above it is written, as an element under its name.
             r->SetParam(u"None", QueryValue(Holdwell::CoPtr<IDataset>()));
             return r;
         },
         "<Property Name=\"None\" Type=\"\">", 1,
         [](const Request& read) {
             // Back as an interface value that holds nothing: no set, but no null value either.
             ASSERT_TRUE(read->ContainsParam(u"None"));
             EXPECT_FALSE(read->GetParam(u"None").IsNull());
             EXPECT_FALSE(Askwell::ValueInterface<IDataset>(read->GetParam(u"None")));
         }},
        {"75 bytes",
         [&] {
             const Request r = NewRequest(u"Q");
             r->SetParam(u"B", QueryValue(bytes75));
             return r;
         },
         "Type=\"ByteArray\" Value=\"" + hex + "\"", 1,
         [&](const Request& read) {
             ZEPT::ByteArray back;
             ZEPT::Convert(back, read->GetParam(u"B"));
             // The count is asserted and not just expected, so that the loop below cannot index
             // past the end of a shorter array.
             ASSERT_EQ(75, back.Count());
             for (int i = 0; i < 75; ++i)
                 EXPECT_EQ(i, back[i]);
         }},
        {"a string set",
         [&] {
             const Request r = NewRequest(u"Q");
             r->SetParam(u"S", QueryValue(strings));
             return r;
         },
         "<String Value=\"a&lt;b\"/>", 1,
         [&](const Request& read) {
             // Writing consumes a string set just as it does a data set.
             EXPECT_TRUE(strings->AtEnd());
             const auto back = Askwell::ValueInterface<IStringset>(read->GetParam(u"S"));
             ASSERT_TRUE(back);
             EXPECT_EQ(2, back->GetCount());
             EXPECT_EQ(u"a<b", Wide(back->Peek()));
         }},
        {"scalars and a nested set",
         [&] {
             const Request r = NewRequest(u"Q");
             r->SetParam(u"S", ZEPT::StringW(u" two  words "));
             r->SetParam(u"I", -12);
             r->SetParam(u"L", 5000000000LL);
             r->SetParam(u"F", 2.5);
             r->SetParam(u"D", moment);
             r->SetParam(u"P", QueryValue(Holdwell::CoPtr<ZEPT::IProperties>(nested)));
             return r;
         },
         "<Property Name=\"D\" Type=\"DateTime\" Value=\"05.03.2004 14:07:09\"/>", 1,
         [&](const Request& read) {
             EXPECT_EQ(" two  words ", Text(read->GetParam(u"S")));
             EXPECT_EQ(-12, ZEPT::GetIntProperty(read->GetParams(), u"I", 0));
             EXPECT_EQ("5000000000", Text(read->GetParam(u"L")));
             EXPECT_EQ("2.500000", Text(read->GetParam(u"F")));
             EXPECT_EQ(moment, ZEPT::GetDateTimeProperty(read->GetParams(), u"D", Chronel::DateTime()));
             const auto inner = Askwell::ValueInterface<ZEPT::IProperties>(read->GetParam(u"P"));
             ASSERT_TRUE(inner);
             EXPECT_TRUE(ZEPT::GetBoolProperty(inner, u"Inner", false));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string xml = WrittenRequest(c.make());
        EXPECT_TRUE(WellFormed(xml));
        int times = 0;
        // Steps one character past each hit, so overlapping hits would count too. A fragment that
        // must not occur ends the loop at once and leaves 0.
        for (std::size_t at = xml.find(c.written); at != std::string::npos; at = xml.find(c.written, at + 1))
            ++times;
        EXPECT_EQ(c.times, times) << xml;
        c.check(ReadRequest(xml));
    }

    // Results: none are written as nothing at all; others read into the caller's set.
    EXPECT_EQ("", WrittenResults(NewRequest(u"Q")));
    const Props results = ZEPT::CreateEditProperties();
    // The set is the single property of the results, so the first property of what is read back is
    // the one whose three rows are counted.
    results->SetProperty(u"Result", QueryValue(Rows(3)));
    const std::string xml = WrittenResults(Answered(u"Q", results));
    EXPECT_TRUE(WellFormed(xml));
    EXPECT_EQ(
        3, Askwell::ValueInterface<IDataset>(ReadResults(xml)->PropertiesBegin().c_At().second)->GetCount());
}

// The rows of a data set keep their own names in their own order, also where the
// names of one row follow another order than those of the row before, or differ
// from them only in case or length.
TEST(MoskXML, RowsKeepTheirNamesInTheirOrder)
{
    // The numbers run on through all rows: the first row gets 1 to 3, the second 4 to 6 and the
    // last 16 and 17. As no number repeats, a value that lands in the wrong row or under the wrong
    // name shows up.
    const std::vector<std::vector<std::string>> rows = {
        {"A", "B", "C"}, {"B", "A", "C"}, {"A", "C"}, {"a", "Bb", "B"}, {"A", "B", "C"}, {}, {"C"}, {"C", "C"},
    };
    std::string xml = "<DynamicRequestResults><Property Name=\"R\" Type=\"Dataset\">";
    int value = 0;
    for (const auto& row : rows) {
        xml += "<Property Type=\"Propertyset\">";
        for (const std::string& name : row)
            xml += "<Property Name=\"" + name + "\" Type=\"Integer\" Value=\"" + std::to_string(++value) + "\"/>";
        xml += "</Property>";
    }
    xml += "</Property></DynamicRequestResults>";

    const auto set = Askwell::ValueInterface<IDataset>(ZEPT::GetProperty(ReadResults(xml), u"R"));
    ASSERT_TRUE(set);
    ASSERT_EQ(set->GetCount(), static_cast<int>(rows.size()));
    // Counting starts anew and moves for each name in the table, doubled ones included, which
    // keeps it in step with the loop that wrote the document.
    value = 0;
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(index++);
        ASSERT_FALSE(set->AtEnd());
        // The row is held here before the set moves on, so it can still be walked afterwards.
        const auto read = set->Peek();
        set->Next();
        std::vector<std::string> names;
        std::vector<int> values;
        for (ZEPT::Iterator_Pair_Prop it = read->PropertiesBegin(); !it.AtEnd(); it.Next()) {
            names.push_back(KelmarTest::Narrow(Textura::StringT<char>(it.c_At().first)));
            values.push_back(std::stoi(Text(it.c_At().second)));
        }
        // A name given twice in a row is one property holding the later value.
        std::vector<std::string> expectedNames;
        std::vector<int> expectedValues;
        for (const std::string& name : row) {
            ++value;
            // Comparing with the last name alone is enough, because a doubled name in the table
            // stands next to its twin. For the row C, C the numbers are 16 and 17, and one C with
            // 17 is left.
            if (!expectedNames.empty() && expectedNames.back() == name) {
                expectedValues.back() = value;
                continue;
            }
            expectedNames.push_back(name);
            expectedValues.push_back(value);
        }
        // Whole lists are compared, so a missing, extra or reordered property fails as well as a
        // wrong one.
        EXPECT_EQ(names, expectedNames);
        EXPECT_EQ(values, expectedValues);
    }
}

// The rows of a large data set share one block per name, and the reader hands out
// the shares of a name in numbers: many rows, and a row of more names than the
// reader keeps (which push the others out), read back whole, and every share is
// given back (AddressSanitizer reports a block left counted as a leak).
TEST(MoskXML, ManyRowsShareTheirNames)
{
    // Gives all names of a row the same number, so that any value tells which row it came from.
    const auto row = [](const std::vector<std::string>& names, int value) {
        std::string xml = "<Property Type=\"Propertyset\">";
        for (const std::string& name : names)
            xml += "<Property Name=\"" + name + "\" Type=\"Integer\" Value=\"" + std::to_string(value) + "\"/>";
        return xml + "</Property>";
    };
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i)
        many.push_back("N" + std::to_string(i));
    // Rows 0 to 249 have A and B, row 250 has the 300 other names, and rows 251 to 350 have A and
    // B again, numbered from 0 anew. That makes 351 rows.
    std::string xml = "<DynamicRequestResults><Property Name=\"R\" Type=\"Dataset\">";
    for (int i = 0; i < 250; ++i)
        xml += row({"A", "B"}, i);
    xml += row(many, -1);
    for (int i = 0; i < 100; ++i)
        xml += row({"A", "B"}, i);
    xml += "</Property></DynamicRequestResults>";

    const auto set = Askwell::ValueInterface<IDataset>(ZEPT::GetProperty(ReadResults(xml), u"R"));
    ASSERT_TRUE(set);
    ASSERT_EQ(set->GetCount(), 351);
    // Where the characters of A lie in the first row. Rows 1 to 249 have to show this very
    // address, since equal text alone would not prove a shared block. After the row of many names
    // A is compared as text only, as its block may be another one by then.
    const char16_t* first = nullptr;
    for (int i = 0; i < 351; ++i, set->Next()) {
        SCOPED_TRACE(i);
        const auto read = set->Peek();
        if (i == 250) {
            ASSERT_EQ(read->PropertyCount(), 300);
            EXPECT_EQ(ZEPT::GetIntProperty(read, u"N299", 0), -1);
            continue;
        }
        ASSERT_EQ(read->PropertyCount(), 2);
        // Behind the large row the numbers start over: row 251 holds 0 and row 350 holds 99. The
        // default of -1 equals none of them, so a missing B cannot pass.
        EXPECT_EQ(ZEPT::GetIntProperty(read, u"B", -1), i < 250 ? i : i - 251);
        const Textura::StringT<char16_t> name = read->PropertiesBegin().c_At().first;
        EXPECT_EQ(name, Textura::StringT<char16_t>(u"A"));
        if (i == 0) {
            first = name.c_str();
        } else if (i < 250) {
            EXPECT_EQ(name.c_str(), first);
        }
    }
}

// Simple type names ignore case; everything else is exact.
TEST(MoskXML, ReadingChecksTheStructure)
{
    const std::string head = "<DynamicRequest Name='Q'><Params>";
    const std::string tail = "</Params></DynamicRequest>";
    // An integer is taken from the front of its text: the space before it is skipped and the x
    // behind it ignored, which gives 12. The text x12 in the table below has no number at its
    // front and is refused.
    EXPECT_EQ(12,
              ZEPT::GetIntProperty(
                  ReadRequest(head + "<Property Name='I' Type='integer' Value=' 12x'/>" + tail)->GetParams(),
                  u"I", 0));
    // A simple value stays open for what stands inside it: a property there goes nowhere.
    const auto inner = ReadRequest(head +
                                   "<Property Name='I' Type='Integer' Value='1'>"
                                   "<Property Name='J' Type='Integer' Value='2'/></Property>" +
                                   tail)
                           ->GetParams();
    EXPECT_EQ(1, inner->PropertyCount());
    EXPECT_EQ(1, ZEPT::GetIntProperty(inner, u"I", 0));
    // A value of a category the writer names no type for comes back as its text.
    EXPECT_EQ("as text", Text(ReadRequest(head + "<Property Name='O' Type='' Value='as text'/>" + tail)
                                  ->GetParam(u"O")));
    // An element name the reader does not know surfaces as a missing closing tag of the element
    // around it, as with the lower-case property or X. A known element in the wrong place gets a
    // message about its parent or the root instead. Container type names are matched by case, so
    // dataset is taken for a simple type and fails on its value.
    const struct Case
    {
        std::string xml;
        const char* error;
    } cases[] = {
        {head + "<Property Name='D' Type='dataset'/>" + tail,
         "Attribute 'Value' of element 'Property' may not have value ''."},
        {head + "<Property Name='I' Type='Integer' Value='x12'/>" + tail,
         "Attribute 'Value' of element 'Property' may not have value 'x12'."},
        {head + "<Property Name='B' Type='ByteArray' Value='0G'/>" + tail,
         "Attribute 'Value' of element 'Property' may not have value '0G'."},
        {head + "<property Name='I' Type='Integer' Value='1'/>" + tail,
         "Missing closing tag for element 'Params'."},
        {head + "<Property Name='I' Type='Integer' Value='1'><X/></Property>" + tail,
         "Missing closing tag for element 'Property'."},
        {"<DynamicRequest><Params/></DynamicRequest>",
         "Missing attribute 'Name' for element 'DynamicRequest'."},
        {head + "<Property Name='I' Value='1'/>" + tail, "Missing attribute 'Type' for element 'Property'."},
        {head + "<Property Name='R' Type='Dataset'><Property Type=''><UnsupportedInterface/></Property></Property>" +
             tail,
         "Attribute 'Type' of element 'Property' may not have value ''."},
        {head + "<UnsupportedInterface/>" + tail,
         "'UnsupportedInterface' element must have parent element of type 'Property'."},
        {head + "<Property Name='R' Type='Dataset'><Property Type='String' Value='x'/></Property>" + tail,
         "Attribute 'Type' of element 'Property' may not have value 'String'."},
        {"<Params/>", "Element 'Params' is not valid as root element."},
        {"<DynamicRequest Name='Q'><Property Type='String'/></DynamicRequest>",
         "'Property' element must have parent element of type 'Params' or 'Property'."},
        {"<X><DynamicRequest Name='Q'/></X>", "Element 'DynamicRequest' must be a root element."},
        {head + "<String Value='s'/>" + tail,
         "'String' element must have parent element of type 'Property'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(c.error, RaisedText([&] { ReadRequest(c.xml); }));
    }
    // The reader's error names the place.
    const auto info =
        KelmarTest::Raised([&] { ReadRequest("<DynamicRequest Name='Q'>\n  <Params>\n  <X/>"); });
    // The unexpected X stands on the third line, counted from 1. The line number is carried by the
    // reader's own exception type, so the cast has to succeed before it can be asked.
    const auto* reader = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(info.Get());
    ASSERT_TRUE(reader);
    EXPECT_EQ(3, reader->GetLine());
    // Both readers assert that their target is not null, and this assertion comes up instead of a
    // complaint about the root element a.
    EXPECT_EQ("!pRequest.IsEmpty()", AssertedCondition(RaisedText([] {
                  Askwell::MoskXML::ReadDynamicRequestFromXML(Request(), View("<a/>"));
              })));
    EXPECT_EQ("!pResults.IsEmpty()", AssertedCondition(RaisedText([] {
                  Askwell::MoskXML::ReadDynamicRequestResultsFromXML(
                      Props(), Holdwell::CoPtrC<IDynamicRequest>(), View("<a/>"));
              })));
}

// The reader takes the parser's bytes: names and texts beyond ASCII, texts longer than
// a short value, references, and number texts off the plain decimal way read as their
// text reads in UTF-16, and an error shows a name or value beyond ASCII as written.
TEST(MoskXML, TextsBeyondASCIIReadAsWritten)
{
    KelmarTest::PinnedLocale locale(1031);
    struct Case
    {
        std::string type, value;
        std::u16string text; // ValueText of what is read
    };
    // Numbers are read up to the first character that does not fit: 1,5 stops at the comma and
    // gives 1, and -2.5e3 stops at the e and gives -2.5. A 0x prefix means hexadecimal, so 0x1F is
    // 31. Integers beyond 32 bits keep all their digits. The bytes C3 and A4 show as one UTF-16
    // unit with the low byte first, thus A4C3.
    std::vector<Case> cases = {
        {"String", "", u""},
        {"Integer", " 12x", u"12"},
        {"Integer", "0x1F", u"31"},
        {"Integer", "-0", u"0"},
        {"Integer", "1234567890123456789", u"1234567890123456789"},
        {"Integer", "99999999999", u"99999999999"},
        {"Float", "-2.5e3", u"-2.500000"},
        {"Float", "1,5", u"1.000000"},
        {"Bool", "True", u"true"},
        {"DateTime", "2004-03-05T14:07:09", u"05.03.2004 14:07:09"},
        {"ByteArray", "c3A4", u"\xA4C3"},
    };
    // The shared samples join the table as String cases: written goes into the attribute and read
    // is what has to come out.
    for (const TextBeyondASCII& t : TextsBeyondASCII())
        cases.push_back({"String", t.written, t.read});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.value);
        // The property name holds a character beyond ASCII in each case, written as two UTF-8
        // bytes and looked up below as one UTF-16 unit.
        const Props read = ReadResults("<DynamicRequestResults><Property Name='N\xC3\xA4' Type='" + c.type +
                                       "' Value='" + c.value + "'/></DynamicRequestResults>");
        EXPECT_EQ(c.text, Wide(Askwell::ValueText(ZEPT::GetProperty(read, u"N\u00e4"))));
    }
    EXPECT_EQ(u"\u00c4rger", Wide(ReadRequest("<DynamicRequest Name='\xC3\x84rger'/>")->GetName()));

    const std::string head = "<DynamicRequestResults>";
    const std::string tail = "</DynamicRequestResults>";
    // Octal escapes are used where a digit or a letter from a to f follows, because a hex escape
    // would swallow that character, while an octal one ends after three digits. So \303\24412 is
    // the two bytes of one letter and then 12.
    const struct Error
    {
        std::string xml;
        std::u16string error;
    } errors[] = {
        {head + "<Property Name='I' Type='Integer' Value='\303\24412'/>" + tail,
         u"Attribute 'Value' of element 'Property' may not have value '\u00e412'."},
        {head + "<Property Name='I' Type='Str\xC3\xAFng' Value='\xE2\x82\xAC'/>" + tail,
         u"Attribute 'Value' of element 'Property' may not have value '\u20ac'."},
        {"<Pr\303\274fung/>", u"Missing opening tag for element 'Pr\u00fcfung'."},
        {head + "<\xC3\xA4/>" + tail, u"Missing closing tag for element 'DynamicRequestResults'."},
    };
    for (const Error& e : errors) {
        SCOPED_TRACE(e.xml);
        // The message is compared in UTF-16, so the name or value in it has to be decoded and not
        // just passed on as bytes.
        EXPECT_EQ(e.error, WideRaised([&] { ReadResults(e.xml); }));
    }
}

// A property's attributes in any order and among others, and its type name in any
// case of its letters (the containers' names as written alone), read as the writer's.
TEST(MoskXML, PropertyAttributesInAnyOrder)
{
    KelmarTest::PinnedLocale locale(1031);
    // Attributes the reader does not know are ignored before, between and behind the known ones.
    // Integers and Intege are one letter off a known name, so a type name has to match in full
    // length. Null drops its value, and the bytes 01 02 show as the unit 0201.
    const struct Case
    {
        const char* attributes;
        const char16_t* text; // ValueText of property "A"; null: the read fails
    } cases[] = {
        {"Name='A' Type='Integer' Value='7'", u"7"},
        {"Value='7' Type='Integer' Name='A'", u"7"},
        {"Type='Integer' Name='A' Value='7'", u"7"},
        {"Name='A' Type='Integer' Value='7' Note='x'", u"7"},
        {"Extra='1' Name='A' Type='Integer' Value='7'", u"7"},
        {"Name='A' Extra='1' Type='Integer' Value='7'", u"7"},
        {"Name='A' Type='Integer' Extra='1' Value='7'", u"7"},
        {"Name='A' Value='7' Type='Integer'", u"7"},
        {"Name='A' Type='INTEGER' Value='7'", u"7"},
        {"Name='A' Type='float' Value='2.5'", u"2.500000"},
        {"Name='A' Type='bOOL' Value='1'", u"true"},
        {"Name='A' Type='string' Value='s'", u"s"},
        {"Name='A' Type='datetime' Value='2004-03-05T14:07:09'", u"05.03.2004 14:07:09"},
        {"Name='A' Type='BYTEARRAY' Value='0102'", u"\x0201"},
        {"Name='A' Type='nULL' Value='x'", u""},
        {"Name='A' Type='stringset'", nullptr},
        {"Name='A' Type='propertyset'", nullptr},
        {"Name='A' Type='Integers'", nullptr},
        {"Name='A' Type='Intege'", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string xml =
            std::string("<DynamicRequestResults><Property ") + c.attributes + "/></DynamicRequestResults>";
        // A null text marks a case that has to fail. These cases have no Value attribute, and the
        // message shows the value as empty.
        if (!c.text) {
            EXPECT_EQ("Attribute 'Value' of element 'Property' may not have value ''.",
                      RaisedText([&] { ReadResults(xml); }));
            continue;
        }
        EXPECT_EQ(c.text, Wide(Askwell::ValueText(ZEPT::GetProperty(ReadResults(xml), u"A"))));
    }
}

} // namespace
