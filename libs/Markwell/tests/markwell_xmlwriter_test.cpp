/*
 * Pins the text that WriteToXML_T gives for property sets, and the output, events and errors of
 * XMLWriter. OldWriter supplies the marshalers: a Begin call obtains one from the matching factory
 * method, text then passes through it to the stream, and EndWrite reports the end. Before a Begin
 * call there is no marshaler, so EndWrite and WriteText raise. File tests drop the writer before
 * reading, since it holds the file stream.
 */
#include "markwell_TestSupport.h"

#include <markwell_xmlwriter.h>

#include <Holdwell_Errors.h>
#include <ZEPT_Properties.h>

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace MarkwellTest;

// ---- property sets -------------------------------------------------------------------------

TEST(WriteToXML, APropertySetIsOneElementAnEntry)
{
    const ZEPT::IEditPropertiesPtr set = ZEPT::CreateEditProperties();
    set->SetProperty(u"A", ZEPT::VariantValue(1));
    // A value that was never set still gets its entry, with an empty Value attribute.
    set->SetProperty(u"B", ZEPT::VariantValue());
    set->SetProperty(u"C", ZEPT::VariantValue(Textura::StringT<char16_t>(u"x<y")));
    Utf8Doc doc;
    Markwell::WriteToXML_T<Holdwell::CoPtrC<ZEPT::IProperties>>::WriteToXML(set, doc.xml);
    EXPECT_EQ("<Properties>\r\n"
              "  <Property Name=\"A\" Value=\"1\"/>\r\n"
              "  <Property Name=\"B\" Value=\"\"/>\r\n"
              "  <Property Name=\"C\" Value=\"x&lt;y\"/>\r\n"
              "</Properties>",
              doc.Text());

    Utf8Doc empty;
    Markwell::WriteToXML_T<Holdwell::CoPtrC<ZEPT::IProperties>>::WriteToXML(ZEPT::CreateProperties(),
                                                                            empty.xml);
    EXPECT_EQ("<Properties/>", empty.Text());

    // A value without a text form raises the conversion error.
    const ZEPT::IEditPropertiesPtr nested = ZEPT::CreateEditProperties();
    nested->SetProperty(u"Set", ZEPT::VariantValue(ZEPT::IPropertiesPtr(set)));
    Utf8Doc failing;
    // A result of 0 means the message begins with this text; what follows it, such as the type
    // name, is not compared.
    EXPECT_EQ(0u, Raised([&] {
                      Markwell::WriteToXML_T<Holdwell::CoPtrC<ZEPT::IProperties>>::WriteToXML(nested,
                                                                                              failing.xml);
                  }).find("Could not convert value of type "));
}

// ---- the older writer ----------------------------------------------------------------------

// A writer whose marshalers are of the kind asked for, or both UTF-8 ones when `wrongKind`.
class OldWriter : public Markwell::XMLWriter
{
public:
    bool wrongKind = false;
    std::vector<std::string> events;

    // The handlers capture this and are stored in the same object, so a writer must stay where it
    // was built. A begin event that carries some other writer is recorded as "begin?" and fails
    // the comparison.
    OldWriter()
    {
        OnBeginWrite = [this](Markwell::XMLWriter& w) { events.push_back(&w == this ? "begin" : "begin?"); };
        OnEndWrite = [this](Markwell::XMLWriter&) { events.push_back("end"); };
        OnProgress = [this](Markwell::XMLWriter&, long long p, long long lo, long long hi) {
            events.push_back("progress " + std::to_string(p) + " " + std::to_string(lo) + " " +
                             std::to_string(hi));
        };
    }
    Markwell::XMLMarshaler& Out() { return Marshaler(); }

protected:
    Holdwell::AutoPtr<Markwell::XMLMarshaler> CreateMarshalerUTF8() override
    {
        // The writer passes itself along because the marshaler fires its events; a marshaler built
        // with null raises at EndWrite.
        return Holdwell::AutoPtr<Markwell::XMLMarshaler>(
            new Holdwell::AutoObject<Markwell::XMLMarshalerUTF8>(this));
    }
    Holdwell::AutoPtr<Markwell::XMLMarshaler> CreateMarshalerUnicode() override
    {
        // Gives BeginWriteUnicode a marshaler of the wrong type, so that its typecast fails.
        if (wrongKind)
            return CreateMarshalerUTF8();
        return Holdwell::AutoPtr<Markwell::XMLMarshaler>(
            new Holdwell::AutoObject<Markwell::XMLMarshalerUnicode>(this));
    }
};
using OldWriterObject = Holdwell::AutoObject<OldWriter>;

TEST(XMLWriter, MarshalersWriteEscapedOrPlainTextAndFireTheWritersEvents)
{
    Holdwell::AutoPtr<OldWriter> writer(new OldWriterObject());
    auto narrow = NarrowMemory();
    writer->BeginWriteUTF8(Narrow(narrow), true);
    // The flag decides about spaces: with true the space becomes a reference, while markup
    // characters are escaped under either value, as the ampersand in the next call is. WriteText
    // lets markup through and just converts to the stream's encoding, so U+00E9 gives the bytes C3
    // A9.
    writer->Out().WriteEncoded(u"a b<\"", true);
    writer->Out().WriteEncoded(u'&', false);
    writer->WriteText(u"<x/>\u00E9");
    // Only the second call shows up in the events, as the first has a range of zero length.
    writer->Out().DoProgress(5, 0, 0);
    writer->Out().DoProgress(5, 0, 10);
    writer->EndWrite();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\na&#x20;b&lt;&quot;&amp;<x/>\xC3\xA9",
              Text(narrow));
    EXPECT_EQ((std::vector<std::string>{"begin", "progress 5 0 10", "end"}), writer->events);

    auto wide = WideMemory();
    writer->SetIgnoreIndents(true);
    writer->BeginWriteUnicode(Wide(wide), false);
    EXPECT_TRUE(wide->GetNoIndent()); // the stored setting reaches the new stream
    writer->Out().WriteEncoded(u"a b", false);
    writer->WriteText(u"\u00E9");
    // Both texts are in the stream without an EndWrite.
    EXPECT_EQ(u"a b\u00E9", Text(wide));
}

TEST(XMLWriter, FilesStartWithTheMarkOnlyInUtf16)
{
    const KelmarTest::TemporaryFolder folder("markwell");
    Holdwell::AutoPtr<OldWriter> writer(new OldWriterObject());
    const std::string utf16 = folder.Path("w.xml").string();
    writer->BeginWriteFile(Textura::StringT<char16_t>(std::u16string(utf16.begin(), utf16.end()).c_str()),
                           Markwell::XMLUTF16, true);
    writer->WriteText(u"<r/>");
    writer->EndWrite();
    writer = Holdwell::AutoPtr<OldWriter>(); // the last holder of the file stream
    const std::u16string expected = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<r/>";
    // The mark is part of the expected units, and the length counts bytes, two for each unit.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2),
              KelmarTest::ReadFile(utf16));

    Holdwell::AutoPtr<OldWriter> narrow(new OldWriterObject());
    const std::string utf8 = folder.Path("n.xml").string();
    narrow->BeginWriteFile(Textura::StringT<char16_t>(std::u16string(utf8.begin(), utf8.end()).c_str()),
                           Markwell::XMLUTF8, false);
    // There is no EndWrite in this half; dropping the writer is enough to bring the text to the
    // file. Neither mark nor declaration is written, so the file is just these four characters.
    narrow->WriteText(u"<r/>");
    narrow = Holdwell::AutoPtr<OldWriter>();
    EXPECT_EQ("<r/>", KelmarTest::ReadFile(utf8));
}

TEST(XMLWriter, MisuseRaises)
{
    Holdwell::AutoPtr<OldWriter> writer(new OldWriterObject());
    EXPECT_EQ("Attempt to dereference null pointer Markwell::XMLMarshaler.",
              Raised([&] { writer->EndWrite(); }));
    EXPECT_EQ("Attempt to dereference null pointer Markwell::XMLMarshaler.",
              Raised([&] { writer->WriteText(u"x"); }));
    writer->wrongKind = true;
    EXPECT_EQ(0u, Raised([&] {
                      writer->BeginWriteUnicode(Wide(WideMemory()), false);
                  }).find("Invalid typecast from "));
    EXPECT_EQ("encoding == XMLUTF8", KelmarTest::AssertedCondition(Raised([&] {
                  writer->BeginWriteFile(u"never.xml", static_cast<Markwell::XMLEncoding>(7), false);
              })));

    // A marshaler can be built without a writer; the null is found when EndWrite needs it.
    Holdwell::AutoPtr<Markwell::XMLMarshalerUTF8> orphan(
        new Holdwell::AutoObject<Markwell::XMLMarshalerUTF8>(nullptr));
    EXPECT_EQ("m_pWriter != NULL", KelmarTest::AssertedCondition(Raised([&] { orphan->EndWrite(); })));
}

} // namespace
