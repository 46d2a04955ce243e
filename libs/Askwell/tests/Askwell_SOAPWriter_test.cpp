/*
 * Writes requests, results and exceptions as SOAP documents into memory and checks them, partly as
 * exact text and partly by what xmllint reads back. SOAPRequest carries a request through the
 * writer to a string, and CheckOutside tests the envelope around whatever a test puts into it.
 * Data sets passed as values are cursors that the writer moves, so a data set written twice gives
 * different documents. The last test also drives the Mosk encoding, which shares the rules on
 * names and nesting but stacks fewer elements above a parameter.
 */
#include <Askwell_MoskXML.h>
#include <Askwell_QueryParam.h>
#include <Askwell_SOAP.h>
#include <Askwell_Sets.h>

#include "Askwell_TestSupport.h"

#include <Lexmoor_Reader.h>
#include <ZEPT_CreateValue.h>

#include <kelmar/testing/FakeRequestService.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace AskwellTest;
using Askwell::IDataset;
using Askwell::IDynamicRequest;
using Askwell::QueryValue;

constexpr char kEnvelope[] = "http://www.w3.org/2003/05/soap-envelope";
constexpr char kEncoding[] = "http://www.w3.org/2003/05/soap-encoding";

// The request element declares urn:test as default namespace and the parameter inherits it, so
// XPath has to find elements of such a document by local-name().
Request WithParam(const char16_t* name, const QueryValue& value)
{
    const Request request = NewRequest(u"Op", u"urn:test");
    request->SetParam(name, value);
    return request;
}

std::string SOAPRequest(const Request& request)
{
    return Written([&](const vosk::IXMLWriteStreamPtr& stream) {
        Askwell::SOAP::WriteDynamicRequestToXML(stream, Holdwell::CoPtrC<IDynamicRequest>(request));
    });
}

// Drops carriage returns, so that "a\r\nb" compares equal to "a\nb" and the expected texts hold
// for either kind of line end.
std::string Lines(std::string text)
{
    for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r'))
        text.erase(at, 1);
    return text;
}

// Every document is well-formed and binds its prefixes to the W3C names.
void CheckOutside(const std::string& xml)
{
    // A fatal failure leaves only this function; the calling test goes on with its own checks.
    ASSERT_TRUE(WellFormed(xml));
    EXPECT_EQ(kEnvelope, ReadBack(xml, "namespace-uri(/*)"));
    EXPECT_EQ(kEncoding, ReadBack(xml, "/*/namespace::enc"));
    // The attribute is found by local name because its prefix is not registered for the XPath; the
    // next check then pins its namespace. The inner quotes are double because ReadBack puts the
    // expression in single quotes for the shell.
    EXPECT_EQ(kEncoding, ReadBack(xml, "/*/@*[local-name()=\"encodingStyle\"]"));
    EXPECT_EQ(kEnvelope, ReadBack(xml, "namespace-uri(/*/@*[local-name()=\"encodingStyle\"])"));
    // These are the 1999 schema names, which go with the xsi:null and xsd:ur-type expected of the
    // values below.
    EXPECT_EQ("http://www.w3.org/1999/XMLSchema", ReadBack(xml, "/*/namespace::xsd"));
    EXPECT_EQ("http://www.w3.org/1999/XMLSchema-instance", ReadBack(xml, "/*/namespace::xsi"));
}

TEST(SOAPWriter, TheRequestDocument)
{
    const std::string echo = SOAPRequest(NewRequest(u"Echo", u"urn:test"));
    CheckOutside(echo);
    // The whole text is compared, so the order of attributes, the indentation and the lack of a
    // line end after the envelope count too. Without parameters the request element is written as
    // an empty one.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
              "xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\" "
              "env:encodingStyle=\"http://www.w3.org/2003/05/soap-encoding\" "
              "xmlns:xsd=\"http://www.w3.org/1999/XMLSchema\" "
              "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\">\n"
              "  <env:Body>\n"
              "    <Echo xmlns=\"urn:test\"/>\n"
              "  </env:Body>\n"
              "</env:Envelope>",
              Lines(echo));
}

TEST(SOAPWriter, EveryKindOfValue)
{
    // These bytes encode to YWJj, which the document holds directly after the transfer encoding
    // text, with no separator.
    const char abc[] = {'a', 'b', 'c'};
    const Holdwell::CoPtr<IDataset> rows = Askwell::CreateMemoryDataset();
    for (int i = 0; i < 3; ++i) {
        const Props row = ZEPT::CreateEditProperties();
        row->SetProperty(u"ID", i);
        Holdwell::CoPtr<Askwell::IEditDataset>(rows)->Add(Holdwell::CoPtrC<ZEPT::IProperties>(row));
    }
    // The expected arrayType still says 3, as the count of a memory data set does not depend on
    // its cursor, while only the rows from the cursor on are written.
    rows->Next(); // on the second row
    const Holdwell::CoPtr<Askwell::IStringset> strings = Askwell::CreateMemoryStringset();
    // One empty string is still an element: this set gives one item, where the set without strings
    // gives an array of size 0.
    Holdwell::CoPtr<Askwell::IEditStringset>(strings)->Add(u"");
    const Holdwell::CoPtr<IUnknown> other(KelmarTest::FakeRequestService::Create());
    // The order of the entries matters: two of them hold the same data set, and the second expects
    // no item because writing the first left the cursor at the end.
    const struct Case
    {
        const char* what;
        QueryValue value;
        // Where it spans lines, the indentation counts: V stands six spaces deep and its children
        // eight.
        std::string written; // a part of the document
        int times;           // how often it occurs
    } cases[] = {
        {"null", QueryValue(), "<V xsi:null=\"1\"/>", 1},
        {"an empty string", ZEPT::StringW(u""), "<V xsi:type=\"xsd:string\"/>", 1},
        {"a string", ZEPT::StringW(u"a&b"), "<V xsi:type=\"xsd:string\">a&amp;b</V>", 1},
        {"an integer", -7, "<V xsi:type=\"xsd:int\">-7</V>", 1},
        {"a double", 2.5, "<V xsi:type=\"xsd:double\">2.500000</V>", 1},
        {"a boolean", true, "<V xsi:type=\"xsd:boolean\">true</V>", 1},
        {"bytes", QueryValue(ZEPT::CreateByteArrayValue(abc, 3)),
         "<V xsi:type=\"xsd:base64\">Content-transfer-encoding: base64YWJj</V>", 1},
        {"no bytes", QueryValue(ZEPT::ByteArray()),
         "<V xsi:type=\"xsd:base64\">Content-transfer-encoding: base64</V>", 1},
        {"a data set on its second row", QueryValue(rows),
         "<V xsi:type=\"enc:Array\" enc:arrayType=\"xsd:ur-type[3]\">", 1},
        {"it again", QueryValue(rows), "<item>", 0}, // the writer consumed it
        {"an empty string set", QueryValue(Askwell::CreateMemoryStringset()),
         "<V xsi:type=\"enc:Array\" enc:arrayType=\"xsd:string[0]\"/>", 1},
        {"a string set", QueryValue(strings), "<item xsi:type=\"xsd:string\"/>", 1},
        {"an empty property set",
         QueryValue(Holdwell::CoPtr<ZEPT::IProperties>(ZEPT::CreateEditProperties())), "<V/>", 1},
        {"another interface", QueryValue(other), "<V>\n        <UnsupportedInterface/>\n      </V>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string xml = Lines(SOAPRequest(WithParam(u"V", c.value)));
        CheckOutside(xml);
        int times = 0;
        for (std::size_t at = xml.find(c.written); at != std::string::npos; at = xml.find(c.written, at + 1))
            ++times;
        EXPECT_EQ(c.times, times) << xml;
    }
    // The items of a data set of three rows on its second row.
    const Holdwell::CoPtr<IDataset> two = Askwell::CreateMemoryDataset();
    // The rows have no properties, as only the number of items is checked.
    Holdwell::CoPtr<Askwell::IEditDataset>(two)->Add(
        Holdwell::CoPtrC<ZEPT::IProperties>(ZEPT::CreateEditProperties()));
    Holdwell::CoPtr<Askwell::IEditDataset>(two)->Add(
        Holdwell::CoPtrC<ZEPT::IProperties>(ZEPT::CreateEditProperties()));
    Holdwell::CoPtr<Askwell::IEditDataset>(two)->Add(
        Holdwell::CoPtrC<ZEPT::IProperties>(ZEPT::CreateEditProperties()));
    two->Next();
    const std::string xml = SOAPRequest(WithParam(u"V", QueryValue(two)));
    // Two of three rows: the one before the cursor is left out.
    EXPECT_EQ("2", ReadBack(xml, "count(//*[local-name()=\"item\"])"));
    EXPECT_TRUE(two->AtEnd());
}

TEST(SOAPWriter, ResultsAndFaults)
{
    const auto service = KelmarTest::FakeRequestService::Create();
    // The empty URI and the name match the request below, which sets a name only.
    service->SetResult(u"", u"Find", 3);
    const Request find = service->CreateRequest();
    find->SetName(u"Find");
    find->Execute();
    const std::string results = Written([&](const vosk::IXMLWriteStreamPtr& stream) {
        Askwell::SOAP::WriteDynamicRequestResultsToXML(stream, Holdwell::CoPtrC<IDynamicRequest>(find));
    });
    CheckOutside(results);
    // No namespace was set, so the path can name these elements directly. The response element is
    // the request's name with "Response" added.
    EXPECT_EQ("3", ReadBack(results, "/*/*/FindResponse/Result[@*[local-name()=\"type\"]=\"xsd:int\"]"));

    const auto fault = [](const std::function<void()>& raise) {
        const Faulter::ExceptionInfoPtr error = KelmarTest::Raised(raise);
        return Written([&](const vosk::IXMLWriteStreamPtr& stream) {
            Askwell::SOAP::WriteExceptionToXML(stream, error);
        });
    };
    const std::string plain = fault([] { Faulter::ThrowException("Disk <full>"); });
    CheckOutside(plain);
    // The reason is the fixed text "Exception"; the message itself appears, escaped, in
    // ErrMessage. The searched part stops after ExceptionDetail, so what follows inside the detail
    // is left open.
    EXPECT_NE(std::string::npos,
              Lines(plain).find("    <env:Fault>\n"
                                "      <env:Code>\n"
                                "        <env:Value>env:Receiver</env:Value>\n"
                                "      </env:Code>\n"
                                "      <env:Reason>\n"
                                "        <env:Text xml:lang=\"en-US\">Exception</env:Text>\n"
                                "      </env:Reason>\n"
                                "      <env:Detail>\n"
                                "        <ExceptionDetail>\n"
                                "          <ErrMessage>Disk &lt;full&gt;</ErrMessage>\n"
                                "        </ExceptionDetail>\n"))
        << plain;
    const std::string coded = fault([] {
        Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new Lexmoor::ReaderExceptionInfo(
            42, 0, 0, Textura::StringT<char>("Locked"), Textura::StringT<char>())));
    });
    CheckOutside(coded);
    // One read checks that a code is written, that it comes before the message, and that it is 42.
    EXPECT_EQ("ErrCode ErrMessage 42", ReadBack(coded, "concat(name(//ExceptionDetail/*[1]), \" \", "
                                                       "name(//ExceptionDetail/*[2]), \" \", //ErrCode)"));
}

// A name that is no XML name, and nesting deeper than the XML reader reads, are refused
// by both encodings before the element is written.
TEST(SOAPWriter, WhatNoReaderCouldReadIsRefused)
{
    const auto soap = [](const Request& request) { return SOAPRequest(request); };
    const auto mosk = [](const Request& request) {
        return Written([&](const vosk::IXMLWriteStreamPtr& stream) {
            Askwell::MoskXML::WriteDynamicRequestToXML(stream, Holdwell::CoPtrC<IDynamicRequest>(request));
        });
    };
    // A parameter and `depth` property sets inside it, the innermost holding an integer.
    const auto chain = [](int depth) {
        // Built from the inside out: chain(2) is a P holding a P holding the P with value 1, so
        // `depth` sets make depth + 1 nested elements.
        QueryValue value(1);
        for (int i = 0; i < depth; ++i) {
            const Props set = ZEPT::CreateEditProperties();
            set->SetProperty(u"P", value);
            value = QueryValue(Holdwell::CoPtr<ZEPT::IProperties>(set));
        }
        return WithParam(u"P", value);
    };
    // The chains and the cycle below use the name P throughout, so one text fits every refusal.
    const std::string tooDeep =
        "The property 'P' is nested more than 256 elements deep; an XML request cannot carry it.";
    // A character not allowed in names, a colon that would read as a prefix, a leading digit, and
    // no name at all.
    for (const char16_t* name : {u"COUNT(*)", u"a:b", u"1st", u""}) {
        const std::string expected =
            "The name of '" + KelmarTest::Narrow(Textura::StringT<char>(Textura::StringT<char16_t>(name))) +
            "' is no XML element name; an XML request cannot carry it.";
        EXPECT_EQ(expected, RaisedText([&] { soap(WithParam(name, 1)); }));
    }
    // The request's own name becomes an element as well and is held to the same rule.
    EXPECT_EQ("The name of 'Get Keys' is no XML element name; an XML request cannot carry it.",
              RaisedText([&] { soap(NewRequest(u"Get Keys")); }));
    // Letters beyond ASCII may start a name; hyphen, digit and dot may follow.
    EXPECT_TRUE(WellFormed(soap(WithParam(u"\u00c9t\u00e9-1.x", 1))));
    // Envelope, body and request element stand above the parameter.
    EXPECT_TRUE(WellFormed(soap(chain(252))));
    // chain(252) is 253 elements, and with the three above it exactly 256; one more set makes 257.
    EXPECT_EQ(tooDeep, RaisedText([&] { soap(chain(253)); }));
    // Request and parameters stand above it.
    EXPECT_TRUE(WellFormed(mosk(chain(253))));
    // Here 254 elements and two above make 256, so the limit counts the depth of the whole
    // document, not the sets.
    EXPECT_EQ(tooDeep, RaisedText([&] { mosk(chain(254)); }));

    const Props self = ZEPT::CreateEditProperties();
    // A set that holds itself has no innermost level, so the writers descend until the depth limit
    // refuses it, with the same text as for a long chain.
    self->SetProperty(u"P", QueryValue(Holdwell::CoPtr<ZEPT::IProperties>(self)));
    EXPECT_EQ(tooDeep, RaisedText([&] {
                  soap(WithParam(u"P", QueryValue(Holdwell::CoPtr<ZEPT::IProperties>(self))));
              }));
    EXPECT_EQ(tooDeep, RaisedText([&] {
                  mosk(WithParam(u"P", QueryValue(Holdwell::CoPtr<ZEPT::IProperties>(self))));
              }));
    // While the set holds a reference to itself its count cannot fall to zero, and it would
    // outlive the test.
    self->RemoveProperty(u"P"); // breaks the cycle
}

} // namespace
