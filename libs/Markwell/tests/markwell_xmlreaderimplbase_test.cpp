/*
 * Checks how XMLReaderImplBase sends parse events either to handlers registered by name or to its
 * virtual fallback hooks, with short checks of the attribute list, token and spec types. Read
 * parses a literal document; the parser's events go through Feed, which turns string views into
 * XMLView and calls the implementation, and Recorder writes a log line for the hook or handler
 * that ran. The dispatch tests set up handlers first, then read and compare the whole log, so both
 * the receiver and the order of events count.
 */
#include "markwell_TestSupport.h"

#include <markwell_xmlreaderimplbase.h>
#include <markwell_xmltoken.h>

#include <platform/xmlsax.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Markwell::XMLView;

std::string Narrow(const XMLView& text)
{
    return std::string(text.c_str(), text.c_str() + text.Length());
}

// Records what reaches the fallback hooks and the handlers.
class Recorder : public Markwell::XMLReaderImplBase
{
public:
    Recorder()
    {
        // Only the exact name "Document" gets handlers here, and they write the word handler where
        // the overrides below write fallback; that word tells which route an event took.
        RegisterStartElementHandler(
            u"Document", [](Markwell::XMLReaderImplBase* self, const auto& attributes) {
                auto* me = static_cast<Recorder*>(self);
                std::string line = "handler <Document";
                for (int i = 0; i < attributes->Count(); ++i)
                    line += " " + Narrow(attributes->GetQName(i)) + "=" + Narrow(attributes->GetValue(i));
                me->log.push_back(line);
            });
        RegisterEndElementHandler(u"Document", [](Markwell::XMLReaderImplBase* self) {
            static_cast<Recorder*>(self)->log.push_back("handler </Document>");
        });
    }

    void DoCharacters(const XMLView& text) override { log.push_back("text " + Narrow(text)); }
    void DoEndDocument() override {}
    void DoStartDocument() override {}
    void DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                        Markwell::XMLAttributesPtr) override
    {
        log.push_back("fallback <" + Narrow(qName));
    }
    void DoEndElement(const XMLView&, const XMLView&, const XMLView& qName) override
    {
        log.push_back("fallback </" + Narrow(qName) + ">");
    }

    std::vector<std::string> log;
};

// Feeds a parse to an implementation as a front reader does.
class Feed : public platform::xml::ISaxHandler
{
public:
    explicit Feed(Markwell::XMLReaderImplBase& impl) : m_Impl(impl) {}

    void StartElement(std::u16string_view uri, std::u16string_view localName, std::u16string_view qName,
                      const platform::xml::Attributes& attributes) override
    {
        // The list is a local over a pointer to the parser's attributes, so a handler may use what
        // it is given only until StartElement returns.
        Markwell::XMLElementAttributes list(&attributes);
        m_Impl.StartElement(View(uri), View(localName), View(qName), list.Self());
    }
    void EndElement(std::u16string_view uri, std::u16string_view localName,
                    std::u16string_view qName) override
    {
        m_Impl.EndElement(View(uri), View(localName), View(qName));
    }
    void Characters(std::u16string_view text) override
    {
        // Text made only of blanks is dropped whole, while other text keeps its outer blanks: "
        // \n" never reaches DoCharacters, " x " arrives unchanged.
        if (text.find_first_not_of(u" \r\n\t") != std::u16string_view::npos)
            m_Impl.DoCharacters(View(text));
    }

private:
    static XMLView View(std::u16string_view text)
    {
        return XMLView(text.data(), static_cast<int>(text.size()));
    }
    Markwell::XMLReaderImplBase& m_Impl;
};

std::vector<std::string> Read(Recorder& recorder, const char* xml)
{
    Feed feed(recorder);
    platform::xml::SaxReader reader(feed);
    // EXPECT_EQ does not stop the test, so the log comes back after a failed parse too. Nothing
    // clears the log, so a second read with the same recorder would append to it.
    EXPECT_EQ(platform::xml::ParseStatus::Ok, reader.ParseMemory(xml).status);
    return recorder.log;
}

TEST(XMLReaderImplBase, DispatchesByTheQualifiedNameAsWritten)
{
    // The prefix is part of the key: kx:Document has the local name Document yet finds no handler.
    // The namespace declaration is listed among the attributes, as xmlns:kx=urn:k.
    Recorder recorder;
    EXPECT_EQ((std::vector<std::string>{"handler <Document xmlns:kx=urn:k a=1", "fallback <kx:Document",
                                        "text t", "fallback </kx:Document>", "handler </Document>"}),
              Read(recorder, "<Document xmlns:kx='urn:k' a='1'><kx:Document>t</kx:Document></Document>"));
}

TEST(XMLReaderImplBase, ReplacingAndUnregisteringHandlers)
{
    Recorder recorder;
    // The constructor already registered this name, so this replaces that handler and the log
    // holds one start line, not two. Start and end handlers are kept apart, which is why only the
    // end falls back.
    recorder.RegisterStartElementHandler(u"Document", [](Markwell::XMLReaderImplBase* self, const auto&) {
        static_cast<Recorder*>(self)->log.push_back("second handler");
    });
    EXPECT_TRUE(recorder.UnregisterEndElementHandler(u"Document"));
    EXPECT_FALSE(recorder.UnregisterEndElementHandler(u"Document"));
    EXPECT_FALSE(recorder.UnregisterStartElementHandler(u"document"));
    EXPECT_EQ((std::vector<std::string>{"second handler", "fallback </Document>"}),
              Read(recorder, "<Document/>"));
}

// Names of one length and last letter ("Block", "Black", "Brick") look alike to the
// test that passes over elements without a handler: each still finds its own, also
// after another of them is unregistered.
TEST(XMLReaderImplBase, NamesThatLookAlikeKeepTheirOwnHandlers)
{
    Recorder recorder;
    for (const char16_t* name : {u"Block", u"Brick"}) {
        // The lambdas copy text, since this string is gone after each turn of the loop while the
        // handlers run later, in Read.
        const std::string text = name[1] == u'l' ? "Block" : "Brick";
        recorder.RegisterStartElementHandler(name, [text](Markwell::XMLReaderImplBase* self, const auto&) {
            static_cast<Recorder*>(self)->log.push_back("handler <" + text);
        });
        recorder.RegisterEndElementHandler(name, [text](Markwell::XMLReaderImplBase* self) {
            static_cast<Recorder*>(self)->log.push_back("handler </" + text + ">");
        });
    }
    // Block loses its start handler and Brick its end handler, so each has one handler line and
    // one fallback line in the log; Black was never registered and falls back twice.
    EXPECT_TRUE(recorder.UnregisterStartElementHandler(u"Block"));
    EXPECT_TRUE(recorder.UnregisterEndElementHandler(u"Brick"));
    EXPECT_EQ((std::vector<std::string>{"handler <Document", "fallback <Block", "handler </Block>",
                                        "fallback <Black", "fallback </Black>", "handler <Brick",
                                        "fallback </Brick>", "handler </Document>"}),
              Read(recorder, "<Document><Block/><Black/><Brick/></Document>"));
}

TEST(XMLReaderImplBase, AttributesAreFoundByQualifiedName)
{
    Recorder recorder;
    recorder.RegisterStartElementHandler(u"e", [](Markwell::XMLReaderImplBase* self, const auto& attributes) {
        XMLView name, value;
        attributes->Get(attributes->Find(u"p:b"), name, value);
        // Find compares the full qualified name: "p:b" is found and gives 2, while plain "b" gives
        // -1 although it is that attribute's local name.
        static_cast<Recorder*>(self)->log.push_back(Narrow(name) + "=" + Narrow(value) + " " +
                                                    std::to_string(attributes->Find(u"b")));
    });
    EXPECT_EQ((std::vector<std::string>{"p:b=2 -1", "fallback </e>"}),
              Read(recorder, "<e xmlns:p='urn:p' a='1' p:b='2'/>"));
}

TEST(XMLReaderImplBase, ResetReturnsTheCompletionStatusToZero)
{
    class Done : public Recorder
    {
    public:
        Done()
        {
            // Recorder's constructor has run by now, so this replaces its end handler. Feed never
            // looks at the status, so the 2 stays until Reset.
            RegisterEndElementHandler(u"Document", [](Markwell::XMLReaderImplBase* self) {
                static_cast<Done*>(self)->m_nCompletionStatus = 2;
            });
        }
    } done;
    Read(done, "<Document/>");
    EXPECT_EQ(2, done.GetCompletionStatus());
    done.Reset();
    EXPECT_EQ(0, done.GetCompletionStatus());
}

TEST(XMLElementAttributes, AnUnboundListIsABrokenInvariant)
{
    // Building a list over a null pointer is allowed; using it raises, and the message carries the
    // failed condition as text.
    Markwell::XMLElementAttributes unbound(nullptr);
    EXPECT_NE(std::string::npos,
              MarkwellTest::Raised([&] { unbound.Count(); }).find("m_pAttributes.IsBound()"));
}

TEST(XMLToken, CopiesShareTheValueAndCompareNamesExactly)
{
    const Markwell::XMLToken token(u"kx:Doc", ZEPT::IValuePtr(new ZEPT::Value<int>(7)));
    const Markwell::XMLToken copy = token;
    EXPECT_EQ(token.GetValue().GetValue().Get(), copy.GetValue().GetValue().Get());
    EXPECT_TRUE(copy == XMLView(u"kx:Doc"));
    EXPECT_FALSE(copy == XMLView(u"Doc"));
    EXPECT_TRUE(Markwell::XMLToken(u"e").GetValue().IsNull());
}

TEST(XMLSpec, TypesAndValues)
{
    EXPECT_EQ(Markwell::XMLSpec::tFileName, Markwell::XMLSpec::FileName(u"a.xml").GetType());
    EXPECT_EQ(Textura::StringT<char16_t>(u"a.xml"), Markwell::XMLSpec::FileName(u"a.xml").GetValue());
    EXPECT_EQ(Markwell::XMLSpec::tString, Markwell::XMLSpec::String(u"<a/>").GetType());
    EXPECT_EQ(Textura::StringT<char16_t>(u"<a/>"), Markwell::XMLSpec::String(u"<a/>").GetValue());
}

} // namespace
