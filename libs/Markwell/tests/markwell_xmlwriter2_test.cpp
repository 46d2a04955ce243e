/*
 * Exact bytes are pinned for documents that XMLWriter2 and XMLWriterBase write to files and memory
 * streams. RootWriter hooks the begin and end steps: a Begin call puts the declaration, if asked
 * for, and an open Root tag on the stream, a test may add content, and EndWrite closes Root and
 * lets the stream go. One writer can serve several documents in turn, each between its own Begin
 * and End call.
 */
#include "markwell_TestSupport.h"

#include <markwell_xmlwriter2.h>

#include <gtest/gtest.h>

#include <kelmar/testing/Files.h>

namespace {

using namespace MarkwellTest;

// A writer with a root element, counting its events.
class RootWriter : public Markwell::XMLWriter2
{
public:
    int begun = 0;
    int ended = 0;

protected:
    void DoBeginWrite(bool writeDeclaration) override
    {
        // The base goes first, since the declaration must stand before the root element. The start
        // tag then stays open, so Root ends as an empty element unless a test adds content.
        XMLWriter2::DoBeginWrite(writeDeclaration);
        m_pXMLWriteStream->BeginWriteElement(u"Root", false);
        m_pXMLWriteStream->WriteAttribute(u"a", u"x y");
        ++begun;
    }
    void DoEndWrite() override
    {
        // A second EndWrite finds no stream, as the first one let it go.
        if (m_pXMLWriteStream)
            m_pXMLWriteStream->EndWriteElement(u"Root");
        ++ended;
        XMLWriter2::DoEndWrite();
    }
};

class ListWriter : public Markwell::XMLWriterBase, public Holdwell::RefObject
{
public:
    void Write(const Textura::LightStringT<char16_t>& name, Markwell::XMLEncoding encoding)
    {
        BeginWriteFile(name, encoding);
        m_pXMLWriteStream->BeginWriteElement(u"List", false);
        // No setting is made here, yet this space reaches the file as a character reference, while
        // RootWriter's value keeps its space by default.
        m_pXMLWriteStream->WriteAttribute(u"n", u"a b");
        m_pXMLWriteStream->EndWriteElement();
        // The test reads the file while the writer is still alive, so the stream is let go here
        // and not left to the destructor.
        m_pXMLWriteStream = Holdwell::RefPtr<Markwell::XMLWriteStream>();
    }
};

class XMLWriter2Test : public ::testing::Test
{
protected:
    // Widens the path char by char, which is right for ASCII paths only.
    Textura::StringT<char16_t> Name(const char* name) const
    {
        const std::string path = m_Folder.Path(name).string();
        return Textura::StringT<char16_t>(std::u16string(path.begin(), path.end()).c_str());
    }
    std::string Bytes(const char* name) const { return KelmarTest::ReadFile(m_Folder.Path(name)); }

    KelmarTest::TemporaryFolder m_Folder{"markwell"};
};

TEST_F(XMLWriter2Test, Utf8FileStartsWithTheByteOrderMarkAndTheDeclaration)
{
    Holdwell::AutoPtr<RootWriter> writer(new Holdwell::AutoObjectBase<RootWriter>());
    writer->BeginWriteFile(Name("a.xml"), Markwell::XMLUTF8, true);
    writer->EndWrite();
    writer->BeginWriteFile(Name("b.xml"), Markwell::XMLUTF8, false);
    writer->EndWrite();
    EXPECT_EQ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Root a=\"x y\"/>", Bytes("a.xml"));
    EXPECT_EQ("\xEF\xBB\xBF<Root a=\"x y\"/>", Bytes("b.xml"));
}

TEST_F(XMLWriter2Test, Utf16FileStartsWithFFFE)
{
    Holdwell::AutoPtr<RootWriter> writer(new Holdwell::AutoObjectBase<RootWriter>());
    writer->BeginWriteFile(Name("w.xml"), Markwell::XMLUTF16, true);
    EXPECT_EQ(Markwell::XMLUTF16, writer->GetEncoding());
    writer->EndWrite();
    const std::u16string expected = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Root a=\"x y\"/>";
    // The length is given in bytes, two a unit, because every second byte is zero and would end a
    // C string. Comparing the units as they lie in memory assumes a little-endian host.
    EXPECT_EQ("\xFF\xFE" + std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2),
              Bytes("w.xml"));
}

TEST_F(XMLWriter2Test, WriterBaseReplacesTheFileAndEncodesSpaces)
{
    KelmarTest::WriteFile(m_Folder.Path("l.xml"), "a much longer earlier content that must not survive");
    Holdwell::AutoPtr<ListWriter> writer(new ListWriter());
    writer->Write(Name("l.xml"), Markwell::XMLUTF8);
    EXPECT_EQ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<List n=\"a&#x20;b\"/>",
              Bytes("l.xml"));
}

TEST_F(XMLWriter2Test, AnUncreatableFileRaisesAndAWrongEncodingIsABrokenInvariant)
{
    Holdwell::AutoPtr<RootWriter> writer(new Holdwell::AutoObjectBase<RootWriter>());
    EXPECT_NE("<nothing raised>",
              Raised([&] { writer->BeginWriteFile(Name("missing/x.xml"), Markwell::XMLUTF8, true); }));
    EXPECT_NE(std::string::npos, Raised([&] {
                                     writer->BeginWriteFile(Name("y.xml"),
                                                            static_cast<Markwell::XMLEncoding>(2), true);
                                 }).find("encoding == XMLUTF8"));
}

TEST(XMLWriter2, EventsSettingsAndProgress)
{
    Holdwell::AutoPtr<RootWriter> writer(new Holdwell::AutoObjectBase<RootWriter>());
    std::vector<long long> progress;
    int endEvents = 0;
    writer->OnProgress = [&](Markwell::XMLWriter2& sender, long long position, long long minimum,
                             long long maximum) {
        EXPECT_EQ(writer.Get(), &sender);
        progress.insert(progress.end(), {position, minimum, maximum});
    };
    writer->OnEndWrite = [&](Markwell::XMLWriter2&) { ++endEvents; };
    // A range of zero length is not reported, so the list holds just the three numbers of the next
    // call.
    writer->DoProgress(5, 0, 0);
    writer->DoProgress(5, 0, 10);
    EXPECT_EQ((std::vector<long long>{5, 0, 10}), progress);

    // Both settings are made before there is a stream and must reach the one BeginWriteUTF8 sets
    // up: c stands without its two spaces, and the space in Root's value becomes a reference.
    writer->SetIgnoreIndents(true);
    writer->SetEncodeWhitespaces(true);
    auto memory = NarrowMemory();
    writer->BeginWriteUTF8(Narrow(memory), true);
    writer->GetStream()->BeginWriteElement(u"c", false);
    writer->WriteText(u"p q");
    writer->GetStream()->EndWriteElement();
    writer->EndWrite();
    // OnEndWrite fires again though nothing is open, hence the count of two.
    writer->EndWrite();
    EXPECT_EQ(2, endEvents);
    EXPECT_FALSE(writer->GetStream());
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Root "
              "a=\"x&#x20;y\">\r\n<c>p&#x20;q\r\n</c>\r\n</Root>",
              Text(memory));
    EXPECT_NE("<nothing raised>", Raised([&] { writer->WriteText(u"x"); }));
}

TEST(XMLWriter2, BeginWriteKeepsTheCallersStreamSettings)
{
    Holdwell::AutoPtr<RootWriter> writer(new Holdwell::AutoObjectBase<RootWriter>());
    auto memory = WideMemory();
    Markwell::XMLWriteStream xml(Wide(memory), false);
    writer->SetEncodeWhitespaces(true);
    // A stream handed in keeps its own flag: xml was built with false, so the value keeps its
    // space. The writer outlives xml, so EndWrite must drop its reference first.
    writer->BeginWrite(xml.Self(), false);
    writer->EndWrite();
    EXPECT_EQ(u"<Root a=\"x y\"/>", Text(memory));
}

} // namespace
