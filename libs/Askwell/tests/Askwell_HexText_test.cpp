#include <Askwell_HexText.h>
#include <Askwell_MoskXML.h>
#include <Askwell_SOAP.h>

#include "Askwell_TestSupport.h"

#include <ZEPT_TextUtils.h>

#include <kelmar/testing/FakeRequestService.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace AskwellTest;
using Askwell::IDynamicRequest;
using Askwell::QueryValue;

// The results of a request answered with "Chunk" = `chunk` and "EndOfFile", written by
// both encodings: the MoskXML text, then the SOAP text.
std::pair<std::string, std::string> WrittenAnswer(const QueryValue& chunk)
{
    const Props results = ZEPT::CreateEditProperties();
    results->SetProperty(u"Chunk", chunk);
    results->SetProperty(u"EndOfFile", QueryValue(true));
    const auto service = KelmarTest::FakeRequestService::Create();
    service->SetResults(u"", u"Continue", results);
    const Request request = service->CreateRequest();
    request->SetName(u"Continue");
    request->Execute();
    const Holdwell::CoPtrC<IDynamicRequest> answered(request);
    return {Written([&](const vosk::IXMLWriteStreamPtr& stream) {
                Askwell::MoskXML::WriteDynamicRequestResultsToXML(stream, answered);
            }),
            Written([&](const vosk::IXMLWriteStreamPtr& stream) {
                Askwell::SOAP::WriteDynamicRequestResultsToXML(stream, answered);
            })};
}

} // namespace

// A hexadecimal text value is written byte for byte as the String of its text: every
// byte value, at lengths around the blocks of the encoder and its line ends (odd ones
// among them), in both encodings; null bytes as the empty text.
TEST(HexText, IsWrittenAsTheStringOfItsText)
{
    for (const int length :
         {-1, 0, 1, 15, 16, 17, 69, 70, 71, 139, 141, 255, 256, 257, 1001, 70 * 300 + 33}) {
        SCOPED_TRACE(length);
        ZEPT::ByteArrayValuePtr bytes;
        if (length >= 0) {
            bytes = ZEPT::ByteArrayValuePtr(new ZEPT::ByteArrayValue());
            for (int i = 0; i < length; ++i)
                bytes->GetValue().Add(static_cast<unsigned char>(i * 11 + length));
        }
        Textura::StringT<char16_t> hex;
        if (bytes)
            ZEPT::EncodeHex(bytes->GetValue(), hex);
        const QueryValue value = Askwell::CreateHexTextValue(bytes);
        const auto expected = WrittenAnswer(QueryValue(hex));
        const auto written = WrittenAnswer(value);
        EXPECT_EQ(expected.first, written.first);
        EXPECT_EQ(expected.second, written.second);
        const Holdwell::CoPtr<Askwell::IHexText> text = Askwell::ValueInterface<Askwell::IHexText>(value);
        ASSERT_TRUE(text);
        EXPECT_EQ(KelmarTest::Narrow(Textura::StringT<char>(hex)),
                  KelmarTest::Narrow(Textura::StringT<char>(Askwell::HexTextOf(*text))));
    }
}
