/*
 * Reads SOAP envelopes into requests and result sets and checks the names, values and errors that
 * come out. Some tests fill a request in memory, write it with the SOAP writer and read the text
 * back; others wrap a hand-written body with Envelope. Either way the text passes through View
 * into a reading function, and Text, Wide and Set take the values out for comparison. The tests of
 * large arrays exist because simple values of rows wait in batches before they are made, so order
 * and types are checked row by row.
 */
#include <Askwell_QueryParam.h>
#include <Askwell_SOAP.h>
#include <Askwell_Sets.h>

#include "Askwell_TestSupport.h"

#include <Chronel_DateTime.h>
#include <Lexmoor_Reader.h>
#include <ZEPT_CreateValue.h>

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

// A document of `body` inside an envelope of `prefix`, with the schema prefixes bound.
std::string Envelope(const std::string& body, const std::string& prefix = "env",
                     const std::string& ns = "http://www.w3.org/2003/05/soap-envelope")
{
    // An empty prefix gives unprefixed elements and binds the namespace as the default one, so a
    // body without its own xmlns inherits it.
    const std::string p = prefix.empty() ? "" : prefix + ":";
    return "<" + p + "Envelope xmlns" + (prefix.empty() ? "" : ":" + prefix) + "='" + ns +
           "' xmlns:enc='http://www.w3.org/2003/05/soap-encoding' "
           "xmlns:xsd='http://www.w3.org/1999/XMLSchema' "
           "xmlns:xsi='http://www.w3.org/1999/XMLSchema-instance'><" +
           p + "Body>" + body + "</" + p + "Body></" + p + "Envelope>";
}

std::string Text(const QueryValue& value)
{
    // The result is narrow text, so it suits values in ASCII; values with other letters are
    // compared through Wide instead.
    return KelmarTest::Narrow(Textura::StringT<char>(Askwell::ValueText(value)));
}

PropsC Set(const QueryValue& value)
{
    // The pointer is empty when the value holds no property set. ExpectSameSets relies on that to
    // tell a nested set from other values.
    return PropsC(Askwell::ValueInterface<ZEPT::IProperties>(value));
}

// Every kind the writer writes comes back, as exactly as its text carries it.
TEST(SOAPReader, WhatTheWriterWritesReadsBack)
{
    // Texts of values can depend on the locale, so it is pinned for the whole test and both sides
    // of a comparison are formatted alike.
    KelmarTest::PinnedLocale locale(1033);
    const char abc[] = {'a', 'b', 'c'};
    Chronel::DateTime moment;
    moment.Combine(2004, 3, 5, 14, 7, 9, 45);
    const Request request = NewRequest(u"Store", u"urn:test");
    request->SetParam(u"S", ZEPT::StringW(u" a  b "));
    request->SetParam(u"Empty", ZEPT::StringW(u""));
    request->SetParam(u"I", -12);
    request->SetParam(u"F", 3.14159265);
    request->SetParam(u"T", true);
    request->SetParam(u"D", moment);
    // The array has no terminating zero, so its length of 3 is passed along.
    request->SetParam(u"B", QueryValue(ZEPT::CreateByteArrayValue(abc, 3)));
    request->SetParam(u"N", QueryValue());
    const Holdwell::CoPtr<IDataset> rows = Askwell::CreateMemoryDataset();
    for (int i = 1; i <= 2; ++i) {
        // A new property set is made for each row, so the two rows with ID 1 and 2 share nothing.
        const Props row = ZEPT::CreateEditProperties();
        row->SetProperty(u"ID", i);
        // The data set is held through its reading interface; adding needs the editing interface
        // of the same object.
        Holdwell::CoPtr<Askwell::IEditDataset>(rows)->Add(PropsC(row));
    }
    request->SetParam(u"Rows", QueryValue(rows));
    const Holdwell::CoPtr<IStringset> strings = Askwell::CreateMemoryStringset();
    Holdwell::CoPtr<Askwell::IEditStringset>(strings)->Add(u"x");
    // An empty string is added on purpose: it must still count as an entry when read back.
    Holdwell::CoPtr<Askwell::IEditStringset>(strings)->Add(u"");
    request->SetParam(u"Strings", QueryValue(strings));
    // A set without properties has no child elements to show what it was, which decides how it
    // reads back below.
    request->SetParam(u"Nested",
                      QueryValue(Holdwell::CoPtr<ZEPT::IProperties>(ZEPT::CreateEditProperties())));
    // This object is neither a property set, a data set nor a string set, so it shows what the
    // writer leaves in place of an interface it can't write.
    request->SetParam(u"Other",
                      QueryValue(Holdwell::CoPtr<IUnknown>(KelmarTest::FakeRequestService::Create())));

    const std::string xml = Written([&](const vosk::IXMLWriteStreamPtr& stream) {
        Askwell::SOAP::WriteDynamicRequestToXML(stream, Holdwell::CoPtrC<IDynamicRequest>(request));
    });
    EXPECT_TRUE(WellFormed(xml));
    // The request starts without name and namespace, so both must come from the document.
    const Request read = NewRequest();
    Askwell::SOAP::ReadDynamicRequestFromXML(read, View(xml));
    EXPECT_EQ(u"Store", Wide(read->GetName()));
    EXPECT_EQ(u"urn:test", Wide(read->GetNamespace()));
    const PropsC params = read->GetParams();
    ASSERT_TRUE(params);
    // All twelve parameters set above count, the null N, the empty string and the empty set
    // included.
    EXPECT_EQ(12, params->PropertyCount());
    EXPECT_EQ(" a  b ", Text(read->GetParam(u"S")));
    // The category is checked because an empty element could also be taken for a null or for an
    // empty set.
    EXPECT_EQ(ZEPT::vcString, read->GetParam(u"Empty").GetCategory());
    EXPECT_EQ(-12, ZEPT::GetIntProperty(params, u"I", 0));
    // As exactly as the six digits after the point carry it.
    EXPECT_EQ(Text(request->GetParam(u"F")), Text(read->GetParam(u"F")));
    // The text alone would not show the type, so the category makes sure that the number did not
    // come back as a string.
    EXPECT_EQ(ZEPT::vcFloat, read->GetParam(u"F").GetCategory());
    EXPECT_TRUE(ZEPT::GetBoolProperty(params, u"T", false));
    EXPECT_EQ(moment, ZEPT::GetDateTimeProperty(params, u"D", Chronel::DateTime()));
    ZEPT::ByteArray bytes;
    ZEPT::Convert(bytes, read->GetParam(u"B"));
    EXPECT_EQ("abc", std::string(reinterpret_cast<const char*>(&bytes[0]), bytes.Count()));
    // A null parameter is present with a null value. Checking IsNull alone would not tell it from
    // a parameter that is missing.
    EXPECT_TRUE(read->ContainsParam(u"N"));
    EXPECT_TRUE(read->GetParam(u"N").IsNull());
    const auto rowsBack = Askwell::ValueInterface<IDataset>(read->GetParam(u"Rows"));
    ASSERT_TRUE(rowsBack);
    EXPECT_EQ(2, rowsBack->GetCount());
    // The data set read stands at its first row, so one Next leads to the row with ID 2.
    rowsBack->Next();
    EXPECT_EQ(2, ZEPT::GetIntProperty(rowsBack->Peek(), u"ID", 0));
    const auto stringsBack = Askwell::ValueInterface<IStringset>(read->GetParam(u"Strings"));
    ASSERT_TRUE(stringsBack);
    EXPECT_EQ(2, stringsBack->GetCount());
    EXPECT_EQ(u"x", Wide(stringsBack->Peek()));
    // Without children or a type the empty set reads back as an empty string; the round trip does
    // not keep its kind.
    EXPECT_EQ(ZEPT::vcString, read->GetParam(u"Nested").GetCategory());
    EXPECT_EQ("", Text(read->GetParam(u"Nested")));
    const PropsC other = Set(read->GetParam(u"Other"));
    ASSERT_TRUE(other);
    EXPECT_EQ(1, other->PropertyCount());
    // The writer puts a set with this one string property where the object was, so the parameter
    // itself is not lost.
    EXPECT_EQ(ZEPT::vcString, ZEPT::GetProperty(other, u"UnsupportedInterface").GetCategory());

    // The results of the request, in the caller's set.
    const auto service = KelmarTest::FakeRequestService::Create();
    // The fake service answers a request named Find with this value. The result has to be set
    // before Execute, and Execute has to run before the results are written.
    service->SetResult(u"", u"Find", ZEPT::StringW(u"found"));
    const Request find = service->CreateRequest();
    find->SetName(u"Find");
    find->SetNamespace(u"urn:f");
    find->Execute();
    const std::string results = Written([&](const vosk::IXMLWriteStreamPtr& stream) {
        Askwell::SOAP::WriteDynamicRequestResultsToXML(stream, Holdwell::CoPtrC<IDynamicRequest>(find));
    });
    const Props back = ZEPT::CreateEditProperties();
    // The request is passed along with the text because its name and namespace decide which
    // response element is accepted. The values go into the caller's set and leave the request's
    // parameters alone.
    Askwell::SOAP::ReadDynamicRequestResultsFromXML(back, Holdwell::CoPtrC<IDynamicRequest>(find),
                                                    View(results));
    EXPECT_EQ("found", Text(ZEPT::GetProperty(PropsC(back), u"Result")));
}

TEST(SOAPReader, TheReaderIsTolerantWhereItCanPlaceAValue)
{
    // Three untyped elements: A is empty, P holds a child, and Q holds text and then a child.
    // Without a type, the content decides between a string and a property set.
    const std::string untyped = "<Op><A/><P><X xsi:type='xsd:int'>1</X></P><Q>dropped<X/></Q></Op>";
    // Each case pairs a document with a check of its own, since what is worth looking at differs
    // from case to case. The name goes into the trace of a failure.
    const struct Case
    {
        const char* what;
        std::string xml;
        std::function<void(const Request&)> check;
    } cases[] = {
        {"any envelope prefix", Envelope("<Op xmlns='urn:x'><A>t</A></Op>", "soap"),
         [](const Request& read) {
             // The envelope's elements are known by the namespace bound to the prefix, so soap
             // serves as well as env.
             EXPECT_EQ(u"Op", Wide(read->GetName()));
             EXPECT_EQ(u"urn:x", Wide(read->GetNamespace()));
             EXPECT_EQ("t", Text(read->GetParam(u"A")));
         }},
        {"the envelope's namespace in another case",
         Envelope("<Op xmlns='urn:x'/>", "env", "HTTP://www.w3.org/2003/05/SOAP-Envelope"),
         [](const Request& read) { EXPECT_EQ(u"Op", Wide(read->GetName())); }},
        {"no children", Envelope("<Op xmlns='urn:x'/>"),
         [](const Request& read) { EXPECT_FALSE(read->GetParams()); }},
        {"two request elements", Envelope("<Op xmlns='urn:1'/><Op xmlns='urn:2'/>"),
         [](const Request& read) { EXPECT_EQ(u"urn:1", Wide(read->GetNamespace())); }},
        {"elements without type", Envelope(untyped),
         [](const Request& read) {
             // An element without type and children is a string, even when it is empty; one child
             // is enough to make it a set.
             EXPECT_EQ(ZEPT::vcString, read->GetParam(u"A").GetCategory());
             EXPECT_EQ(1, ZEPT::GetIntProperty(Set(read->GetParam(u"P")), u"X", 0));
             const PropsC q = Set(read->GetParam(u"Q"));
             // A failing ASSERT leaves only this lambda, so the loop still goes on to the next
             // case. It is needed before the pointer is used.
             ASSERT_TRUE(q);
             EXPECT_EQ(1, q->PropertyCount()); // the text before the child is dropped
         }},
        {"an array without type",
         Envelope("<Op><R xsi:type='enc:Array'><row><ID xsi:type='xsd:int'>1</ID></row>"
                  "<other/></R></Op>"),
         [](const Request& read) {
             const auto rows = Askwell::ValueInterface<IDataset>(read->GetParam(u"R"));
             ASSERT_TRUE(rows);
             // The names of an array's children do not matter: row and other both become rows, and
             // other, which is empty, is a row without properties.
             EXPECT_EQ(2, rows->GetCount());
             EXPECT_EQ(1, ZEPT::GetIntProperty(rows->Peek(), u"ID", 0));
         }},
        {"text that the parser hands over in pieces",
         // Pieces begin after each reference and at letters beyond ASCII, and may
         // begin with such a letter, a no-break space or a space.
         Envelope("<Op><S xsi:type='xsd:string'>J\xC3\xBCrg &amp; M\xC3\xBCller,&#xC0; la&amp;\xC2\xA0x"
                  "&amp;\xC3\xBF</S><T>\xC3\x89t\xC3\xA9</T></Op>"),
         [](const Request& read) {
             // Each piece has to be appended to the ones before it. If a later piece replaced an
             // earlier one or lost its leading space, the text would come out shorter.
             EXPECT_EQ(u"J\u00fcrg & M\u00fcller,\u00c0 la&\u00a0x&\u00ff",
                       Wide(Askwell::ValueText(read->GetParam(u"S"))));
             // The element without a type takes its text in pieces too, so it is checked beside
             // the typed one.
             EXPECT_EQ(u"\u00c9t\u00e9", Wide(Askwell::ValueText(read->GetParam(u"T"))));
         }},
        {"pieces of white space inside a value",
         // The space after a reference is a piece of its own; it stays in the value.
         Envelope("<Op><S xsi:type='xsd:string'>M\xC3\xBCller &amp; \xC3\x84rger</S>"
                  "<U>a &amp; &amp; b</U><W xsi:type='xsd:string'>&#32;</W></Op>"),
         [](const Request& read) {
             EXPECT_EQ(u"M\u00fcller & \u00c4rger", Wide(Askwell::ValueText(read->GetParam(u"S"))));
             // The single space between the two references is a piece made of nothing but white
             // space, and must not be taken for layout.
             EXPECT_EQ(u"a & & b", Wide(Askwell::ValueText(read->GetParam(u"U"))));
             EXPECT_EQ(u" ", Wide(Askwell::ValueText(read->GetParam(u"W"))));
         }},
        {"white space alone as a value, before, after and between sets",
         // The layout around the sets is passed over; the values keep theirs.
         Envelope("<Op>\n <P>\n  <X xsi:type='xsd:int'>1</X>\n </P>\n <E>  </E>"
                  "<S xsi:type='enc:Array' enc:arrayType='xsd:string[1]'>\n <item>&#32;\t</item>\n</S>"
                  "<Q> <X/> </Q><T xsi:type='xsd:string'> &amp; </T>\n</Op>"),
         [](const Request& read) {
             // The line breaks and spaces around X are layout, because P turns out to hold a
             // child. In E the same kind of white space is the value, because no child follows.
             EXPECT_EQ(1, Set(read->GetParam(u"P"))->PropertyCount());
             EXPECT_EQ(u"  ", Wide(Askwell::ValueText(read->GetParam(u"E"))));
             const auto strings = Askwell::ValueInterface<IStringset>(read->GetParam(u"S"));
             ASSERT_TRUE(strings);
             EXPECT_EQ(1, strings->GetCount());
             // The reference for a space and the plain tab make up one entry, while the line
             // breaks around item add no entries.
             EXPECT_EQ(u" \t", Wide(strings->Peek()));
             EXPECT_EQ(1, Set(read->GetParam(u"Q"))->PropertyCount());
             EXPECT_EQ(u" & ", Wide(Askwell::ValueText(read->GetParam(u"T"))));
         }},
        {"numbers and bytes from odd text",
         Envelope(
             "<Op><I xsi:type='xsd:int'>12abc</I><J xsi:type='xsd:int'>abc</J><K xsi:type='xsd:int'>0x10</K>"
             "<L xsi:type='xsd:int'>010</L><M xsi:type='xsd:int'>-42</M><Z xsi:type='xsd:int'>0</Z>"
             "<W xsi:type='xsd:int'>-3000000000</W>"
             "<B xsi:type='xsd:base64'>YWJj</B><N xsi:null='false' xsi:type='xsd:boolean'>yes</N>"
             "<C xsi:type='xsd:base64'>Content-transfer-encoding: base64YW\xC3\xA9Jj</C>"
             "<D xsi:type='xsd:base64'>Content-transfer-encoding: base64YWJjZGVmZ2hp\xC3\xA9YWJj</D></Op>"),
         [](const Request& read) {
             const PropsC params = read->GetParams();
             // The default is -1 throughout, so a 0 that was read can be told from a missing
             // property. Digits are taken up to the first character that does not fit: 12abc gives
             // 12, and abc, which has none, gives 0.
             EXPECT_EQ(12, ZEPT::GetIntProperty(params, u"I", -1));
             EXPECT_EQ(0, ZEPT::GetIntProperty(params, u"J", -1));
             // The prefix 0x makes the number hexadecimal: 0x10 is 16.
             EXPECT_EQ(16, ZEPT::GetIntProperty(params, u"K", -1));
             EXPECT_EQ(8, ZEPT::GetIntProperty(params, u"L", -1)); // a leading zero is octal
             EXPECT_EQ(-42, ZEPT::GetIntProperty(params, u"M", -1));
             EXPECT_EQ(0, ZEPT::GetIntProperty(params, u"Z", -1));
             // The value lies below -2147483648, the least a 32-bit int can hold, so it is
             // converted to a long long instead of going through GetIntProperty.
             long long wide = 0;
             ZEPT::Convert(wide, ZEPT::IValuePtrC(read->GetParam(u"W").GetValue()));
             EXPECT_EQ(-3000000000LL, wide);
             // YWJj is base64 for abc, yet the value is binary and empty: the text lacks the words
             // Content-transfer-encoding: base64 that stand before the data in C and D.
             const QueryValue bytes = read->GetParam(u"B");
             EXPECT_TRUE(bytes.IsBinary());
             EXPECT_EQ("", Text(bytes));
             // A null attribute of false leaves the element an ordinary value. The text yes does
             // not count as true.
             EXPECT_TRUE(ZEPT::GetBoolProperty(params, u"N", false));
             // Text that is not ASCII goes through the code page; the decoder ends at
             // the first character that is no base64.
             ZEPT::ByteArray decoded;
             ZEPT::Convert(decoded, read->GetParam(u"C"));
             // Decoding stops after YW. Two characters carry 12 bits, enough for one whole byte,
             // 97 or a, and the Jj after the foreign letter is not reached.
             EXPECT_EQ("a", std::string(reinterpret_cast<const char*>(decoded.GetData()), decoded.Count()));
             ZEPT::Convert(decoded, read->GetParam(u"D")); // the character among eight ASCII ones
             // The twelve characters before the foreign letter give nine bytes, abcdefghi; the
             // YWJj behind it adds nothing.
             EXPECT_EQ("abcdefghi",
                       std::string(reinterpret_cast<const char*>(decoded.GetData()), decoded.Count()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new request for each case keeps the name, namespace and parameters of one document
        // from showing up in the next.
        const Request read = NewRequest();
        Askwell::SOAP::ReadDynamicRequestFromXML(read, View(c.xml));
        c.check(read);
    }
    // A namespace the request has stays.
    const Request kept = NewRequest(u"", u"urn:kept");
    Askwell::SOAP::ReadDynamicRequestFromXML(kept, View(Envelope("<Op xmlns='urn:x'/>")));
    EXPECT_EQ(u"urn:kept", Wide(kept->GetNamespace()));
}

TEST(SOAPReader, WhatCannotBePlacedFails)
{
    // The table goes from the envelope inward. The first case shows that an envelope without
    // prefix fails at its Body, and urn:SOAP-envelop that a similar namespace is not enough. Text
    // before a child is dropped, but text after one, as the x in A, is an error. An array's child
    // can't be a simple value, a string set takes no null, and an xsd:int takes no child.
    const struct Case
    {
        std::string xml;
        const char* error;
        int line;
    } cases[] = {
        {Envelope("<Op/>", ""), "Unrecognized element 'Body'.", 1},
        {Envelope("<Op/>", "env", "urn:other"), "Element 'env:Envelope' is not valid as root element.", 1},
        {Envelope("<Op/>", "env", "urn:SOAP-envelop"), "Element 'env:Envelope' is not valid as root element.",
         1},
        {Envelope("<Op>\n<A>t<B/>x</A></Op>"), "Text 'x' is not expected here", 2},
        {Envelope("<Op><A xsi:null='maybe'/></Op>"),
         "Attribute 'null' of element 'A' may not have value 'maybe'.", 1},
        {Envelope("<Op><A xsi:type='xsd:float'>1</A></Op>"),
         "Attribute 'type' of element 'A' may not have value 'xsd:float'.", 1},
        {Envelope("<Op><R xsi:type='enc:Array'><X xsi:type='xsd:int'>1</X></R></Op>"),
         "'X' element must have parent element of type '{Properties}'.", 1},
        {Envelope("<Op><S xsi:type='enc:Array' enc:arrayType='xsd:string[1]'><item xsi:null='1'/></S></Op>"),
         "'item' element must have parent element of type '{Properties}'.", 1},
        {Envelope("<Op><A xsi:type='xsd:int'><B/></A></Op>"),
         "'B' element must have parent element of type '{Properties}' or '{Stringset}'.", 1},
        {Envelope("<env:Header/>"), "Unrecognized element 'env:Header'.", 1},
        {"<Op/>", "Element 'Op' is not valid as root element.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // The exception's information is kept as an object and not only as text, because the line
        // is to be read from it.
        const auto info =
            KelmarTest::Raised([&] { Askwell::SOAP::ReadDynamicRequestFromXML(NewRequest(), View(c.xml)); });
        ASSERT_TRUE(info);
        EXPECT_STREQ(c.error, info->GetMessage());
        // Only the reader's kind of information carries a line, so the cast also proves that the
        // error was raised with its place in the document.
        const auto* reader = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(info.Get());
        ASSERT_TRUE(reader);
        EXPECT_EQ(c.line, reader->GetLine());
    }

    // The response element must be named after the request and share its namespace.
    const Request find = NewRequest(u"Find", u"urn:f");
    // The bodies vary while the request stays Find in urn:f; each call reads into a new property
    // set.
    const auto results = [&](const std::string& body) {
        return RaisedText([&] {
            Askwell::SOAP::ReadDynamicRequestResultsFromXML(
                ZEPT::CreateEditProperties(), Holdwell::CoPtrC<IDynamicRequest>(find), View(Envelope(body)));
        });
    };
    // The namespace is right here and only the name differs; in the next check it is the other way
    // round, so each condition is tested by itself.
    EXPECT_EQ("Unrecognized element 'Other'.", results("<Other xmlns='urn:f'/>"));
    EXPECT_EQ("Attribute 'xmlns' of element 'FindResponse' may not have value 'urn:g'.",
              results("<FindResponse xmlns='urn:g'/>"));
    // The document would fail too, since a is no envelope. That the text names the condition on
    // the request shows that the request is checked before the root element.
    EXPECT_EQ("!pRequest.IsEmpty()", AssertedCondition(RaisedText([] {
                  Askwell::SOAP::ReadDynamicRequestFromXML(Request(), View("<a/>"));
              })));
}

// An error met in a row's values names its place as any other: the elements a row holds
// whole with their text, and those it then opens one by one, are placed alike.
TEST(SOAPReader, ErrorsInTheValuesOfRowsNameTheirPlace)
{
    // Position as well as line is compared here. Each failing element or text stands behind a line
    // break of its own, so the expected position does not depend on the length of the envelope.
    const struct Case
    {
        const char* values;
        const char* error;
        int line, pos;
    } cases[] = {
        {"<I xsi:type='xsd:int'>1</I>\n  <F xsi:type='xsd:float'>1</F>",
         "Attribute 'type' of element 'F' may not have value 'xsd:float'.", 2, 26},
        {"<I xsi:type='xsd:int'>1</I>\n<A xsi:null='maybe'>x</A>",
         "Attribute 'null' of element 'A' may not have value 'maybe'.", 2, 20},
        {"<I xsi:type='xsd:int'>1</I>\n<S xsi:type='xsd:string'>a&amp;b</S>x<J/>",
         "Text 'x' is not expected here", 2, 38},
        {"\n<A>t<B/>\n x</A>", "Text '\n x' is not expected here", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        const std::string xml =
            Envelope(std::string("<Op><R xsi:type='enc:Array'><item>") + c.values + "</item></R></Op>");
        const auto info =
            KelmarTest::Raised([&] { Askwell::SOAP::ReadDynamicRequestFromXML(NewRequest(), View(xml)); });
        ASSERT_TRUE(info);
        EXPECT_STREQ(c.error, info->GetMessage());
        const auto* reader = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(info.Get());
        ASSERT_TRUE(reader);
        EXPECT_EQ(c.line, reader->GetLine());
        // The position is where the piece at fault ends. For F, two spaces and a start tag of 24
        // characters put the closing bracket at 26. For the x after S, the text is character 37
        // and the position is 38, just behind it.
        EXPECT_EQ(c.pos, reader->GetPos());
    }
}

// The reader takes the parser's bytes: names and texts beyond ASCII, texts longer than
// a short value, references, and number texts off the plain decimal way read as their
// text reads in UTF-16, and an error shows a name or value beyond ASCII as written.
TEST(SOAPReader, TextsBeyondASCIIReadAsWritten)
{
    // The expected date, 05.03.2004 14:07:09, is in the format of this locale, so the pin has to
    // stay in step with the table.
    KelmarTest::PinnedLocale locale(1031);
    struct Case
    {
        // An empty type means an element without a type attribute, not one with an empty value.
        std::string type, text;
        std::u16string value; // ValueText of what is read
    };
    // Numbers end at the first character that does not fit: 12x gives 12 and -2.5e3 gives -2.5,
    // shown with six digits. The long integer keeps all its 19 digits. The base64 text decodes to
    // the bytes 61 62 63 64, which ValueText shows as two UTF-16 units, low byte first: 6261 and
    // 6463.
    std::vector<Case> cases = {
        {"xsd:int", " 12x", u"12"},
        {"xsd:int", "0x1F", u"31"},
        {"xsd:int", "1234567890123456789", u"1234567890123456789"},
        {"xsd:int", "\xC3\xA4", u"0"},
        {"xsd:double", "-2.5e3", u"-2.500000"},
        {"xsd:boolean", "True", u"true"},
        {"xsd:dateTime", "2004-03-05T14:07:09", u"05.03.2004 14:07:09"},
        {"xsd:base64", "Content-transfer-encoding: base64YWJjZA==", u"\x6261\x6463"},
    };
    // The shared texts are read both without a type and as xsd:string, and both ways must give the
    // same value.
    for (const TextBeyondASCII& t : TextsBeyondASCII()) {
        cases.push_back({"", t.written, t.read});
        cases.push_back({"xsd:string", t.written, t.read});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.text);
        const std::string type = c.type.empty() ? "" : " xsi:type='" + c.type + "'";
        const Request read = NewRequest();
        // The first letter of the element's name is written in octal because a hexadecimal escape
        // would take the b after it as one more digit.
        Askwell::SOAP::ReadDynamicRequestFromXML(
            read, View(Envelope("<\303\234bung xmlns='urn:a'><N\xC3\xA4" + type + ">" + c.text +
                                "</N\xC3\xA4></\303\234bung>")));
        EXPECT_EQ(u"\u00dcbung", Wide(read->GetName()));
        EXPECT_EQ(u"urn:a", Wide(read->GetNamespace()));
        // The property is looked up by its UTF-16 name, so this also fails if the name was
        // converted wrongly.
        EXPECT_EQ(c.value, Wide(Askwell::ValueText(ZEPT::GetProperty(read->GetParams(), u"N\u00e4"))));
    }

    // The foreign letters stand once in an element's name, in an attribute's value and in a text,
    // since each of these is put into a message.
    const struct Error
    {
        std::string body;
        std::u16string error;
    } errors[] = {
        {"<Op><\xC3\x84 xsi:null='\xC3\xA4'/></Op>",
         u"Attribute 'null' of element '\u00c4' may not have value '\u00e4'."},
        {"<Op><A xsi:type='xsd:\xC3\xA4'>1</A></Op>",
         u"Attribute 'type' of element 'A' may not have value 'xsd:\u00e4'."},
        {"<Op><A>t<B/>\xE2\x82\xAC</A></Op>", u"Text '\u20ac' is not expected here"},
        {"<Op><R xsi:type='enc:Array'><\xC3\x96 xsi:type='xsd:int'>1</\xC3\x96></R></Op>",
         u"'\u00d6' element must have parent element of type '{Properties}'."},
    };
    for (const Error& e : errors) {
        SCOPED_TRACE(e.body);
        // The message is compared in UTF-16, so a letter such as the euro sign can't be lost in a
        // narrow code page.
        EXPECT_EQ(e.error, WideRaised([&] {
                      Askwell::SOAP::ReadDynamicRequestFromXML(NewRequest(), View(Envelope(e.body)));
                  }));
    }
    const Request find = NewRequest(u"Find", u"urn:f");
    // The results reader is checked through the wide message as well, here with names in plain
    // ASCII.
    EXPECT_EQ(u"Attribute 'xmlns' of element 'FindResponse' may not have value 'urn:g'.", WideRaised([&] {
                  Askwell::SOAP::ReadDynamicRequestResultsFromXML(
                      ZEPT::CreateEditProperties(), Holdwell::CoPtrC<IDynamicRequest>(find),
                      View(Envelope("<FindResponse xmlns='urn:g'/>")));
              }));
}

} // namespace

// Whether two property sets hold the same names in the same order with values of the
// same categories and texts, nested sets alike, and data sets of as many rows (a data
// set written stands at its end).
void ExpectSameSets(const PropsC& expected, const PropsC& read)
{
    // A failing ASSERT ends only this call; the caller goes on with its next property or row.
    ASSERT_TRUE(read);
    // The loop below tests only the first iterator for its end. Equal counts are what keeps the
    // second from running past its own.
    ASSERT_EQ(expected->PropertyCount(), read->PropertyCount());
    ZEPT::Iterator_Pair_Prop b = read->PropertiesBegin();
    for (ZEPT::Iterator_Pair_Prop a = expected->PropertiesBegin(); !a.AtEnd(); a.Next(), b.Next()) {
        const ZEPT::Pair_Prop want = a.c_At(), got = b.c_At();
        // Traces add up over the recursion, so a failure in a nested set shows the path of names
        // that leads to it.
        SCOPED_TRACE(KelmarTest::Narrow(Textura::StringT<char>(want.first)));
        EXPECT_EQ(Wide(want.first), Wide(got.first));
        EXPECT_EQ(want.second.GetCategory(), got.second.GetCategory());
        // The kinds are tried in order: a nested set is compared in full, a data set by its number
        // of rows, and another interface, such as a string set, by its category alone. What is
        // left is compared by its text.
        if (const PropsC nested = Set(want.second)) {
            ExpectSameSets(nested, Set(got.second));
        } else if (const auto rows = Askwell::ValueInterface<IDataset>(want.second)) {
            const auto rowsRead = Askwell::ValueInterface<IDataset>(got.second);
            ASSERT_TRUE(rowsRead);
            // The rows themselves are not visited here; a caller who needs them compared keeps
            // them aside and walks the data set read.
            EXPECT_EQ(rows->GetCount(), rowsRead->GetCount());
        } else if (want.second.GetCategory() != ZEPT::vcInterface) {
            EXPECT_EQ(Text(want.second), Text(got.second));
        }
    }
}

// The simple values of a data set's rows are made in batches, after their rows have
// ended: rows of every kind of value, more values and more bytes of text than a batch
// holds, texts too long to wait, and values that are set at once between them (a null,
// a nested set and its values, a string set, a nested data set), read back as written.
TEST(SOAPReader, TheRowsOfALargeDataSetReadBackInOrder)
{
    KelmarTest::PinnedLocale locale(1033);
    const Holdwell::CoPtr<IDataset> rows = Askwell::CreateMemoryDataset();
    // The rows are kept here as well, because the data set stands at its end once it has been
    // written and could not be walked again from its start.
    std::vector<PropsC> written;
    for (int i = 0; i < 200; ++i) {
        // Values set at once among the first rows; then rows of short texts, whose values
        // fill a batch, and of long ones, whose bytes fill it first.
        const bool mixed = i < 40, longTexts = i >= 140;
        const Props row = ZEPT::CreateEditProperties();
        // Two characters are added below, so the lengths are 302 for every seventh mixed row, 242
        // for the long ones and 12 to 31 for the rest. Row 1 gives eleven letters b and the two
        // characters, 13 in all.
        std::u16string text(static_cast<std::size_t>(mixed && i % 7 == 0 ? 300
                                                     : longTexts         ? 240
                                                                         : 10 + i % 20),
                            u'a' + i % 26);
        // The umlaut takes two bytes in UTF-8 and the ampersand is written as a reference, so no
        // text is plain ASCII copied through unchanged.
        text += u"\u00fc&";
        row->SetProperty(u"Text", ZEPT::StringW(text.c_str()));
        if (longTexts) {
            row->SetProperty(u"Text2", ZEPT::StringW(text.c_str()));
            row->SetProperty(u"Text3", ZEPT::StringW(text.c_str()));
        }
        row->SetProperty(u"ID", i * 1000);
        // The null stands between ID and Amount, so a value set at once falls between values that
        // wait. The order of the properties would show if it overtook them.
        if (mixed && i % 5 == 0)
            row->SetProperty(u"Null", QueryValue());
        // Halves are exact in six digits after the point, so the text read back equals the text
        // written.
        row->SetProperty(u"Amount", i * 0.5);
        Chronel::DateTime moment;
        // The day stays at 28 or below, so it is valid in any month. Row 199 gives 4 August 2099,
        // 07:19.
        moment.Combine(1900 + i, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0, 0);
        row->SetProperty(u"Dated", moment);
        if (mixed && i % 3 == 0) {
            // The nested set has values of its own, which must end up in it and not in the row
            // around it.
            const Props nested = ZEPT::CreateEditProperties();
            nested->SetProperty(u"X", i);
            nested->SetProperty(u"Y", ZEPT::StringW(u"y"));
            row->SetProperty(u"Nested", QueryValue(Holdwell::CoPtr<ZEPT::IProperties>(nested)));
        }
        // One to four bytes are taken, so the base64 text ends with two, one or no padding
        // characters. The zero byte shows that the length is not found by looking for a
        // terminator.
        const unsigned char bytes[] = {static_cast<unsigned char>(i), 0xFF, 0, 7};
        row->SetProperty(u"Key", QueryValue(ZEPT::CreateByteArrayValue(bytes, 1 + i % 4)));
        row->SetProperty(u"Flag", i % 2 == 0);
        // Rows 0, 11, 22 and 33 get a string set and a data set within the row, whose inner row is
        // built while the outer one is still open.
        if (mixed && i % 11 == 0) {
            const Holdwell::CoPtr<IStringset> strings = Askwell::CreateMemoryStringset();
            Holdwell::CoPtr<Askwell::IEditStringset>(strings)->Add(u"s");
            row->SetProperty(u"Strings", QueryValue(strings));
            const Holdwell::CoPtr<IDataset> inner = Askwell::CreateMemoryDataset();
            const Props innerRow = ZEPT::CreateEditProperties();
            innerRow->SetProperty(u"Z", i);
            Holdwell::CoPtr<Askwell::IEditDataset>(inner)->Add(PropsC(innerRow));
            row->SetProperty(u"Inner", QueryValue(inner));
        }
        // A simple value closes each row, so something waits behind whatever was set at once
        // before it.
        row->SetProperty(u"Last", ZEPT::StringW(u"end"));
        Holdwell::CoPtr<Askwell::IEditDataset>(rows)->Add(PropsC(row));
        written.push_back(PropsC(row));
    }
    const Request request = NewRequest(u"Store", u"urn:test");
    request->SetParam(u"Rows", QueryValue(rows));
    // A parameter after the rows shows that the reader leaves the array properly and puts what
    // follows into the request again.
    request->SetParam(u"After", 1);
    const std::string xml = Written([&](const vosk::IXMLWriteStreamPtr& stream) {
        Askwell::SOAP::WriteDynamicRequestToXML(stream, Holdwell::CoPtrC<IDynamicRequest>(request));
    });
    const Request read = NewRequest();
    Askwell::SOAP::ReadDynamicRequestFromXML(read, View(xml));
    // For Rows this compares only the count; the values are compared in the loop below.
    ExpectSameSets(request->GetParams(), read->GetParams());
    const auto rowsRead = Askwell::ValueInterface<IDataset>(read->GetParam(u"Rows"));
    ASSERT_TRUE(rowsRead);
    for (const PropsC& row : written) {
        // Peek needs a current row, so a data set that ends early stops the test here.
        ASSERT_FALSE(rowsRead->AtEnd());
        ExpectSameSets(row, rowsRead->Peek());
        rowsRead->Next();
    }
}

// A row's set is made with its values: rows without values, rows whose values are set at
// once (a null, an untyped element holding a child) and rows of waiting values, more of
// each than a batch holds, come back in order with their values, and an error in a row
// that waits is raised as before.
TEST(SOAPReader, RowsWithoutWaitingValuesReadBackInOrder)
{
    // The kind of row follows from the remainder by four: no values, a null before a number, a
    // number before an untyped element with a child, and two values that both wait. Neighbouring
    // rows therefore differ in when their values are set.
    const auto row = [](int i) -> std::string {
        switch (i % 4) {
        case 0:
            return "<item/>";
        case 1:
            return "<item><N xsi:null='1'/><I xsi:type='xsd:int'>" + std::to_string(i) + "</I></item>";
        case 2:
            return "<item><I xsi:type='xsd:int'>" + std::to_string(i) + "</I><P><X>x</X></P></item>";
        default:
            return "<item><I xsi:type='xsd:int'>" + std::to_string(i) + "</I><T>t</T></item>";
        }
    };
    // With four kinds in turn, 2100 rows hold 525 of each.
    constexpr int kRows = 2100;
    std::string rows;
    for (int i = 0; i < kRows; ++i)
        rows += row(i);
    const Request read = NewRequest();
    Askwell::SOAP::ReadDynamicRequestFromXML(
        read, View(Envelope("<Op><R xsi:type='enc:Array'>" + rows + "</R><After>a</After></Op>")));
    // The element after the array must be read as a parameter although many rows came before it.
    EXPECT_EQ("a", Text(read->GetParam(u"After")));
    const auto set = Askwell::ValueInterface<IDataset>(read->GetParam(u"R"));
    ASSERT_TRUE(set);
    ASSERT_EQ(kRows, set->GetCount());
    for (int i = 0; i < kRows; ++i, set->Next()) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(set->AtEnd());
        const PropsC got = set->Peek();
        // The null counts as a property, so each kind but the empty row has two.
        ASSERT_EQ(i % 4 == 0 ? 0 : 2, got->PropertyCount());
        if (i % 4 == 0)
            continue;
        // The number is the row's own index, so a value that slipped into a neighbouring row shows
        // at once.
        EXPECT_EQ(std::to_string(i), Text(ZEPT::GetProperty(got, u"I")));
        if (i % 4 == 2) {
            // The child X must lie in the set P and not in the row itself.
            EXPECT_EQ("x", Text(ZEPT::GetProperty(Set(ZEPT::GetProperty(got, u"P")), u"X")));
        }
    }

    EXPECT_EQ("Attribute 'type' of element 'F' may not have value 'xsd:float'.", RaisedText([] {
                  Askwell::SOAP::ReadDynamicRequestFromXML(
                      NewRequest(),
                      View(Envelope("<Op><R xsi:type='enc:Array'><item><I xsi:type='xsd:int'>1</I>"
                                    "<F xsi:type='xsd:float'>1</F></item></R></Op>")));
              }));
}

// The elements of rows are known by their name, their one attribute and its value: an
// element of the same name with another type, with a second attribute or with none
// reads as its own kind, in rows of more kinds than are kept, over several batches.
TEST(SOAPReader, TheElementsOfRowsReadByTheirOwnTypes)
{
    struct Case
    {
        const char* element; // of A, its text 7
        int category;        // a ZEPT::ValueCategoryEnum
    };
    // One name, A, with six different sets of attributes. If the reader knew an element by its
    // name alone, a kind found in one row would be used wrongly in the next. The attribute note
    // has no effect on the type.
    const Case cases[] = {{"<A xsi:type='xsd:int'>7</A>", ZEPT::vcInteger},
                          {"<A xsi:type='xsd:string'>7</A>", ZEPT::vcString},
                          {"<A>7</A>", ZEPT::vcString},
                          {"<A xsi:type='xsd:double'>7</A>", ZEPT::vcFloat},
                          {"<A xsi:type='xsd:int' note='x'>7</A>", ZEPT::vcInteger},
                          {"<A note='x'>7</A>", ZEPT::vcString}};
    // Six kinds of A in turn over 600 rows give 100 rows of each; together with the twenty other
    // names there are 26 different elements.
    constexpr int kRows = 600, kOthers = 20;
    const int kCases = static_cast<int>(std::size(cases));
    std::string rows;
    for (int i = 0; i < kRows; ++i) {
        rows += "<item>";
        rows += cases[i % kCases].element;
        // The values are unique: k stays below 100, so row 3 has 305 in P5 and no other element
        // has that number.
        for (int k = 0; k < kOthers; ++k)
            rows += "<P" + std::to_string(k) + " xsi:type='xsd:int'>" + std::to_string(i * 100 + k) + "</P" +
                    std::to_string(k) + ">";
        rows += "</item>";
    }
    const Request read = NewRequest();
    Askwell::SOAP::ReadDynamicRequestFromXML(
        read, View(Envelope("<Op><R xsi:type='enc:Array'>" + rows + "</R></Op>")));
    const auto set = Askwell::ValueInterface<IDataset>(read->GetParam(u"R"));
    ASSERT_TRUE(set);
    ASSERT_EQ(kRows, set->GetCount());
    for (int i = 0; i < kRows; ++i, set->Next()) {
        SCOPED_TRACE(i);
        const PropsC got = set->Peek();
        ASSERT_EQ(1 + kOthers, got->PropertyCount());
        const QueryValue a = ZEPT::GetProperty(got, u"A");
        // The value object is used directly on the next line, so it must exist first.
        ASSERT_TRUE(a.GetValue());
        EXPECT_EQ(cases[i % kCases].category, a.GetValue()->GetCategory());
        // The double is left out because its text carries digits after the point and is not a
        // plain 7.
        if (cases[i % kCases].category != ZEPT::vcFloat) {
            EXPECT_EQ("7", Text(a));
        }
        for (int k = 0; k < kOthers; ++k) {
            const std::string name = "P" + std::to_string(k);
            // The names are ASCII, so widening character by character gives the right UTF-16 name.
            const std::u16string wide(name.begin(), name.end());
            EXPECT_EQ(std::to_string(i * 100 + k), Text(ZEPT::GetProperty(got, wide.c_str())));
        }
    }
}

// The texts of the values of rows wait in a batch, copied by their length: every
// length up to beyond the longest copied without a call of memcpy reads back as written.
TEST(SOAPReader, TheValuesOfRowsOfEveryLengthReadBack)
{
    constexpr int kLongest = 80;
    // Steps of seven through 26 letters repeat no letter within 26 places, and the start moves
    // with the length. Length 3 gives DKR, so a copy that is shifted, cut short or taken from a
    // neighbour differs.
    const auto text = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>('A' + (i * 7 + n) % 26);
        return s;
    };
    std::string rows;
    // Each row holds its text twice, with a type and without, so both ways into the batch meet
    // each length from 1 to 80.
    for (int n = 1; n <= kLongest; ++n)
        rows += "<item><S xsi:type='xsd:string'>" + text(n) + "</S><T>" + text(n) + "</T></item>";
    const Request read = NewRequest();
    Askwell::SOAP::ReadDynamicRequestFromXML(
        read, View(Envelope("<Op><R xsi:type='enc:Array'>" + rows + "</R></Op>")));
    const auto set = Askwell::ValueInterface<IDataset>(read->GetParam(u"R"));
    ASSERT_TRUE(set);
    ASSERT_EQ(kLongest, set->GetCount());
    // Rows come back in the order written, so the counter is also the length expected in the
    // current row.
    for (int n = 1; n <= kLongest; ++n, set->Next()) {
        SCOPED_TRACE(n);
        EXPECT_EQ(text(n), Text(ZEPT::GetProperty(set->Peek(), u"S")));
        EXPECT_EQ(text(n), Text(ZEPT::GetProperty(set->Peek(), u"T")));
    }
}
