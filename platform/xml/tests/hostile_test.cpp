// Input from outside: no network, no file the input names, bounded expansion, and
// no character that XML 1.0 forbids ever written.
#include "recorder.h"

#include "platform/xmlchars.h"
#include "platform/xmldom.h"
#include "platform/xmlsax.h"
#include "platform/xslt.h"

#include <kelmar/testing/NestedEntities.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace platform::xml;
using namespace xmltest;

// Built as UTF-16 because ParseFile and LoadFile take their paths in that form. Where a path has
// to appear in XML or in an expected message, the tests turn it back with U8.
std::u16string Hostile(const char* name)
{
    return U16(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/hostile/" + name);
}

// Looks for the text inside each event, not for a whole event that equals it. Recorder joins
// adjacent text, so a word that the parser delivers in two pieces is still found.
bool Contains(const std::vector<std::string>& events, const std::string& text)
{
    for (const std::string& e : events)
        if (e.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(Hostile, BillionLaughsFailsCleanly)
{
    Recorder r;
    ParseResult result = SaxReader(r).ParseFile(Hostile("billion-laughs.xml"));
    EXPECT_EQ(result.status, ParseStatus::Failed);
    // An ASSERT, since the next lines read errors[0], which does not exist in an empty list.
    ASSERT_FALSE(result.errors.empty());
    EXPECT_EQ(result.errors[0].code, 89);
    EXPECT_EQ(U8(result.errors[0].message), "Detected an entity reference loop");

    Document doc;
    EXPECT_FALSE(doc.LoadFile(Hostile("billion-laughs.xml")));
    // The tree loader has to stop with the same error as the event reader above.
    EXPECT_EQ(doc.LastParseError().code, 89);

    // An undefined entity inside the expansion: libxml2 reports it and, with its
    // callbacks off, would go on expanding the rest for ever.
    Recorder broken;
    result = SaxReader(broken).ParseFile(Hostile("billion-laughs-broken.xml"));
    EXPECT_EQ(result.status, ParseStatus::Failed);
    ASSERT_FALSE(result.errors.empty());
    EXPECT_EQ(U8(result.errors[0].message), "Entity 'lol0' not defined");
    EXPECT_FALSE(doc.LoadFile(Hostile("billion-laughs-broken.xml")));
}

// An entity's first expansion runs in a parser context of its own that libxml2
// frees afterwards; a handler raising from the report of a later expansion's error
// must not touch it. Raising from the text inside an expansion ends the parse too.
TEST(Hostile, HandlerRaisingInsideNestedEntitiesEndsTheParse)
{
    // NestedEntities supplies the declarations that go before the root element; only a root with
    // one reference to l3 is added here.
    const std::string lols = KelmarTest::NestedEntities() + "<x>&l3;</x>";
    struct Raising : ISaxHandler
    {
        bool inText = false;
        int errors = 0;
        void Characters(std::u16string_view) override
        {
            if (inText)
                throw std::runtime_error("text refused");
        }
        void Error(const ErrorInfo& error) override
        {
            // Counted before the throw, so a second report after the first exception would show up
            // as 2 below.
            ++errors;
            throw std::runtime_error(U8(error.message));
        }
    };
    // One round raises from Error, the other from the first piece of text. In the text round the
    // parse ends before the loop is reported, hence the expected count of 0.
    for (bool inText : {false, true}) {
        Raising handler;
        handler.inText = inText;
        try {
            SaxReader(handler).ParseMemory(lols);
            // ADD_FAILURE records the problem and lets the loop go on; FAIL would return and skip
            // the second round.
            ADD_FAILURE() << "no exception";
        } catch (const HandlerException& e) {
            EXPECT_STREQ(e.what(), inText ? "text refused" : "Detected an entity reference loop");
            EXPECT_EQ(handler.errors, inText ? 0 : 1);
        }
    }

    // The error is placed at the reference in the document, not in the entity's text.
    Recorder r;
    ParseResult result = SaxReader(r).ParseMemory(KelmarTest::NestedEntities() + "\n<x>\n&l3;</x>");
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(U8(result.errors[0].message), "Detected an entity reference loop");
    EXPECT_EQ(result.errors[0].line, 3);
}

// Text that the handler takes none of counts towards the bound all the same, in the
// document and in entities, before and after the bound is computed again.
TEST(Hostile, TextTakenByNoneIsBoundedToo)
{
    // The source stays near 150 KB: an entity of 100,000 characters and 3000 repeats of 17 bytes.
    // Expanded, it would be over 300 million characters.
    std::string xml = "<!DOCTYPE r [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><r>";
    for (int i = 0; i < 3000; ++i)
        xml += "&big; plain text ";
    xml += "</r>";
    struct Blind : ISaxHandler
    {
        int ends = 0;
        void EndElement(std::u16string_view, std::u16string_view, std::u16string_view) override { ++ends; }
    } blind;
    // With no text delivered, the handler cannot notice the growth itself; the limit has to come
    // from the reader's own count.
    blind.SetTextDelivery(TextDelivery::None);
    ParseResult result = SaxReader(blind).ParseMemory(xml);
    EXPECT_EQ(result.status, ParseStatus::Failed);
    ASSERT_FALSE(result.errors.empty());
    EXPECT_EQ(result.errors[0].code, kErrorExpansionLimit);
    // Zero end tags show that the parse stopped before the end of the root, not after reading
    // everything.
    EXPECT_EQ(blind.ends, 0);

    // Below the bound the same handler reads to the end.
    Blind small;
    small.SetTextDelivery(TextDelivery::None);
    EXPECT_EQ(SaxReader(small).ParseMemory("<r>a<b>c</b>&amp;d</r>").status, ParseStatus::Ok);
    // The two end tags are those of b and r.
    EXPECT_EQ(small.ends, 2);
}

// One large entity referenced many times: each reference is small, the sum is not.
TEST(Hostile, RepeatedLargeEntityIsBounded)
{
    // 3000 references to 100,000 characters would give 300 million, while each single expansion is
    // modest.
    std::string xml = "<!DOCTYPE r [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><r>";
    for (int i = 0; i < 3000; ++i)
        xml += "&big;";
    xml += "</r>";

    struct Counter : ISaxHandler
    {
        std::size_t chars = 0;
        void Characters(std::u16string_view text) override { chars += text.size(); }
    } counter;
    ParseResult result = SaxReader(counter).ParseMemory(xml);
    EXPECT_EQ(result.status, ParseStatus::Failed);
    ASSERT_FALSE(result.errors.empty());
    EXPECT_EQ(result.errors[0].code, kErrorExpansionLimit);
    // 6u << 20 is 6,291,456, so at most 62 whole expansions (6,200,000 characters) may reach the
    // handler before the parse fails. Checking the status alone would also accept a reader that
    // delivers far more first.
    EXPECT_LT(counter.chars, 6u << 20);

    Document doc;
    EXPECT_FALSE(doc.LoadBytes(xml));

    // Ordinary use of entities stays well inside the bound.
    std::string modest = "<!DOCTYPE r [<!ENTITY org \"Landesarchiv Baden\">]><r>";
    // 1000 references to 18 characters give 18,000 characters of expanded text. The counter keeps
    // its earlier sum, which is not looked at again.
    for (int i = 0; i < 1000; ++i)
        modest += "<e>&org;</e>";
    EXPECT_EQ(SaxReader(counter).ParseMemory(modest + "</r>").status, ParseStatus::Ok);
}

TEST(Hostile, ExternalEntitiesOfOutsideInputAreRefused)
{
    Recorder r;
    ParseResult result = SaxReader(r).ParseFile(Hostile("xxe.xml"));
    EXPECT_EQ(result.status, ParseStatus::Failed);
    ASSERT_FALSE(result.errors.empty());
    EXPECT_EQ(result.errors[0].code, kErrorExternalRefused);
    // The message has to name the full path of the refused file, so the expected text is built
    // from the same helper as the input path.
    EXPECT_EQ(U8(result.errors[0].message),
              "External entity or DTD \"" + U8(Hostile("secret.txt")) +
                  "\" is not loaded: this input may not load external entities");
    // Checked apart from the status: a parse can fail and still have delivered text before the
    // error.
    EXPECT_FALSE(Contains(r.events, "TOP-SECRET"));

    // From memory, with an absolute file URL.
    std::string xml =
        "<!DOCTYPE r [<!ENTITY leak SYSTEM \"file://" + U8(Hostile("secret.txt")) + "\">]><r>&leak;</r>";
    Recorder fromMemory;
    EXPECT_EQ(SaxReader(fromMemory).ParseMemory(xml).status, ParseStatus::Failed);
    EXPECT_FALSE(Contains(fromMemory.events, "TOP-SECRET"));

    Document doc;
    EXPECT_FALSE(doc.LoadFile(Hostile("xxe.xml")));
    EXPECT_EQ(doc.LastParseError().code, kErrorExternalRefused);
    EXPECT_FALSE(doc.LoadBytes(xml));

    // The user's own files may use them when the caller says so.
    Recorder trusted;
    ReadOptions allow;
    // The permission belongs to one reader's options; the readers above, made without it, refuse
    // the same file.
    allow.allowExternals = true;
    EXPECT_EQ(SaxReader(trusted, allow).ParseFile(Hostile("xxe.xml")).status, ParseStatus::Ok);
    // The text before the reference, the file's content and the text after it form a single event,
    // because Recorder joins them.
    EXPECT_TRUE(Contains(trusted.events, "text:before TOP-SECRET after"));
    // The second member of LoadOptions plays the part of allowExternals for the tree loader.
    // ASSERT, because the next line dereferences the document element.
    ASSERT_TRUE(doc.LoadFile(Hostile("xxe.xml"), LoadOptions{false, true}));
    EXPECT_EQ(doc.DocumentElement()->Text(), u"before TOP-SECRET after");
}

TEST(Hostile, ExternalDtdIsLoadedOnlyForTrustedInput)
{
    Document doc;
    // Unlike a reference to an external entity, an external DTD that may not be loaded is no
    // error. The document loads and only lacks the attribute value that the DTD would supply.
    ASSERT_TRUE(doc.LoadFile(Hostile("external-dtd.xml")));
    EXPECT_EQ(doc.DocumentElement()->GetAttribute(u"status"), std::nullopt);
    ASSERT_TRUE(doc.LoadFile(Hostile("external-dtd.xml"), LoadOptions{false, true}));
    EXPECT_EQ(doc.DocumentElement()->GetAttribute(u"status"), std::optional<std::u16string>(u"from-dtd"));

    Recorder untrusted;
    EXPECT_EQ(SaxReader(untrusted).ParseFile(Hostile("external-dtd.xml")).status, ParseStatus::Ok);
    // events[0] is the "doc{" of StartDocument, so the root's start tag is at index 1.
    EXPECT_EQ(untrusted.events[1], "<r {}r");
    Recorder trusted;
    ReadOptions allow;
    allow.allowExternals = true;
    EXPECT_EQ(SaxReader(trusted, allow).ParseFile(Hostile("external-dtd.xml")).status, ParseStatus::Ok);
    EXPECT_EQ(trusted.events[1], "<r {}r status=from-dtd");
}

// A listening socket on the loopback interface: every reference to it, by any
// route into libxml2 or libxslt and with either policy, must leave it untouched.
TEST(Hostile, NothingGoesToTheNetwork)
{
    // Non-blocking, so that accept at the end returns at once when nobody has connected; a
    // blocking socket would hang the test just when it ought to pass.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays zero from the initialisation above, which lets the system choose a free one;
    // getsockname below reads back which.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Once the socket listens, the system completes connections by itself and queues them. An
    // attempt made during the parses therefore still waits for accept at the end.
    ASSERT_EQ(::listen(listener, 16), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";

    // Four ways to name an outside resource: the external DTD, a general entity, a parameter
    // entity and an XInclude element.
    const std::string documents[] = {
        "<!DOCTYPE r SYSTEM \"" + url + ".dtd\"><r/>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + url + ".ent\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + url + ".pe\"> %p;]><r/>",
        "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + url + ".xml\"/></r>",
    };
    // Status and load results are ignored on purpose, as they may differ between documents and
    // policies. What counts is whether a connection is waiting afterwards.
    for (bool allow : {false, true}) {
        for (const std::string& xml : documents) {
            ISaxHandler ignore;
            ReadOptions options;
            options.allowExternals = allow;
            SaxReader(ignore, options).ParseMemory(xml);
            Document doc;
            doc.LoadBytes(xml, LoadOptions{false, allow});
        }
    }
    Document input;
    ASSERT_TRUE(input.LoadXml(u"<r/>"));
    std::u16string stylesheet =
        u"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        u"<xsl:template match='/'><out n='{count(document(\"" +
        U16(url) + u".xml\")/*)}'/></xsl:template></xsl:stylesheet>";
    try {
        // document() is evaluated while the stylesheet runs, so the refusal comes from the
        // transformation; FromText accepts the stylesheet.
        XslTransformer::FromText(stylesheet).TransformToText(input);
        ADD_FAILURE() << "no exception";
    } catch (const XmlError& e) {
        EXPECT_EQ(U8(e.Info().message), "Network file read for " + url + ".xml refused");
    }
    std::u16string importing =
        u"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        u"<xsl:import href='" +
        U16(url) + u".xsl'/></xsl:stylesheet>";
    // An import is resolved while the stylesheet is compiled, so here FromText itself has to
    // throw.
    EXPECT_THROW(XslTransformer::FromText(importing), XmlError);

    // -1 alone could also mean that accept failed for another reason; EAGAIN or EWOULDBLOCK says
    // that the queue was empty.
    int connection = ::accept(listener, nullptr, nullptr);
    EXPECT_EQ(connection, -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    if (connection >= 0)
        ::close(connection);
    ::close(listener);
}

TEST(Hostile, ForbiddenCharactersReadGiveAnErrorWithPosition)
{
    Document doc;
    EXPECT_FALSE(doc.LoadBytes("<r>\n<a x='\x02'/></r>"));
    EXPECT_EQ(doc.LastParseError().line, 2);
    EXPECT_EQ(doc.LastParseError().column, 7);
    EXPECT_EQ(U8(doc.LastParseError().reason), "invalid character in attribute value");
}

TEST(Hostile, ForbiddenCharactersAreNeverWritten)
{
    // The strings are std::u16string so that an embedded null can be part of the input; such a
    // case needs its length given.
    struct Case
    {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"plain", u"plain"},
        {u"tab\tcr\rlf\n", u"tab\tcr\rlf\n"},
        {std::u16string(u"a\0b", 3), u"a\uFFFDb"},
        {u"\u0001\u001F\uFFFE\uFFFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {u"\xD800x", u"\uFFFDx"},                               // lone high surrogate
        {u"x\xDC00", u"x\uFFFD"},                               // lone low surrogate
        {u"\U0001D11E\uE000\uFFFD", u"\U0001D11E\uE000\uFFFD"}, // pairs and the rest of the planes stay
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceForbiddenChars(c.in), c.out) << U8(c.out);
        // The test for forbidden characters has to agree with the replacement: true exactly when
        // the replacement changes something. U+FFFD in the input is itself allowed and does not
        // count.
        EXPECT_EQ(HasForbiddenChars(c.in), c.in != c.out) << U8(c.out);
    }

    // The length of 6 is needed because the string holds a null: without it the text would end
    // after "b" and lose the null and the lone surrogate.
    std::u16string bad(u"a\u0001b\0c\xD800", 6);
    Document doc;
    Node root = doc.CreateElement(u"r");
    doc.SetDocumentElement(root);
    // The same bad text goes in through each kind of content: attribute, text, comment, CDATA
    // section and processing instruction, since each may take its own path to the output.
    root.SetAttribute(u"v", bad);
    root.AppendChild(doc.CreateTextNode(bad));
    root.AppendChild(doc.CreateComment(bad));
    root.AppendChild(doc.CreateCDataSection(bad));
    root.AppendChild(doc.CreateProcessingInstruction(u"pi", bad));
    std::string saved = doc.SaveToBytes();
    // Where char is signed, the bytes of characters beyond ASCII are negative; c >= 0 keeps them
    // from being taken for control characters.
    for (char c : saved)
        EXPECT_FALSE(c >= 0 && c < 0x20 && c != '\n' && c != '\t' && c != '\r') << saved;
    Document reread;
    // Reading the bytes back shows that they are well-formed. The value then has one U+FFFD for
    // each of the three forbidden characters, with a, b and c in place.
    ASSERT_TRUE(reread.LoadBytes(saved)) << saved;
    EXPECT_EQ(reread.DocumentElement()->GetAttribute(u"v"),
              std::optional<std::u16string>(u"a\uFFFDb\uFFFDc\uFFFD"));

    XslTransformer t = XslTransformer::FromText(
        u"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        u"<xsl:param name='p'/><xsl:template match='/'><out a='{$p}'><xsl:value-of select='$p'/></out>"
        u"</xsl:template></xsl:stylesheet>");
    // A parameter reaches the output without passing through a document built here, so it needs
    // its own check. The template reads nothing from its input, and reread merely serves as one.
    t.SetStringParameter(u"p", bad);
    Document result;
    ASSERT_TRUE(result.LoadBytes(t.TransformToBytes(reread)));
    EXPECT_EQ(result.DocumentElement()->Text(), u"a\uFFFDb\uFFFDc\uFFFD");
}

TEST(Hostile, DeepNestingFailsCleanly)
{
    // The tags are never closed, so a parser without a depth limit would fail as well, only later.
    // That is why the message is compared and not just the status.
    std::string xml;
    for (int i = 0; i < 100000; ++i)
        xml += "<a>";
    Recorder r;
    ParseResult result = SaxReader(r).ParseMemory(xml);
    EXPECT_EQ(result.status, ParseStatus::Failed);
    ASSERT_FALSE(result.errors.empty());
    EXPECT_NE(U8(result.errors[0].message).find("Excessive depth in document: 256"), std::string::npos)
        << U8(result.errors[0].message);
    Document doc;
    EXPECT_FALSE(doc.LoadBytes(xml));
}

// libxml2 and libxslt print to standard error unless told otherwise; every
// failure here must be collected instead.
TEST(Hostile, ErrorsNeverReachStandardError)
{
    // A writable array, because mkstemp puts the chosen name in place of the X characters.
    char name[] = "/tmp/kelmar-stderr-XXXXXX";
    int capture = ::mkstemp(name);
    ASSERT_GE(capture, 0);
    ::fflush(stderr);
    // Keeps the real standard error for later. Redirecting descriptor 2 itself also catches what
    // the C libraries print; the flush before it keeps earlier buffered output out of the file.
    int saved = ::dup(2);
    ::dup2(capture, 2);
    {
        // The block ends before standard error is restored, so whatever is printed while these
        // objects are destroyed is captured too.
        ISaxHandler ignore;
        SaxReader(ignore).ParseMemory("<a><b></a>");
        SaxReader(ignore).ParseMemory("<!DOCTYPE r SYSTEM 'missing.dtd'><r>&undefined;</r>");
        ReadOptions allow;
        allow.allowExternals = true;
        // Loading is permitted here and the file is absent, which takes the parser into its own
        // file error instead of the refusal.
        SaxReader(ignore, allow).ParseMemory("<!DOCTYPE r SYSTEM '/no/such/file.dtd'><r/>");
        Document doc;
        doc.LoadXml(u"<a xmlns:p='x'><p:b><c></p:b></a>");
        // A good document replaces the failed one, as input for the XPath expression and for the
        // transformation below.
        doc.LoadXml(u"<r/>");
        EXPECT_THROW(doc.SelectNodes(u"//*["), XmlError);
        EXPECT_THROW(XslTransformer::FromText(u"<xsl:stylesheet version='1.0' "
                                              u"xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                                              u"<xsl:template match='a['/></xsl:stylesheet>"),
                     XmlError);
        // This stylesheet compiles and fails only when run: xsl:message has text to print and the
        // function f does not exist. Hence FromText stands outside EXPECT_THROW.
        XslTransformer failing = XslTransformer::FromText(
            u"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            u"<xsl:template match='/'><xsl:message>note</xsl:message><xsl:value-of select='f(1)'/>"
            u"</xsl:template></xsl:stylesheet>");
        EXPECT_THROW(failing.TransformToText(doc), XmlError);
        SchemaCache cache;
        EXPECT_THROW(cache.Add(u"urn:x", Hostile("xxe.xml")), XmlError);
    }
    ::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The offset of the end is the size of the file, that is, the number of bytes printed
    // meanwhile.
    off_t written = ::lseek(capture, 0, SEEK_END);
    ::close(capture);
    std::remove(name);
    EXPECT_EQ(written, 0);
}

// Errors are collected per parse: parses on several threads at once each get
// exactly their own.
TEST(Hostile, ParsesOnThreadsKeepTheirOwnErrors)
{
    std::vector<std::thread> threads;
    // One counter per thread: each thread writes only its own element and the vector is not
    // resized, so no lock is needed. The values are read after the joins.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([t, &mismatches] {
            std::string element = "e" + std::to_string(t);
            std::string xml = "<" + element + ">\n<x>\n</" + element + ">";
            std::string expected = "Opening and ending tag mismatch: x line 2 and " + element;
            for (int i = 0; i < 200; ++i) {
                ISaxHandler ignore;
                ParseResult result = SaxReader(ignore).ParseMemory(xml);
                Document doc;
                bool loaded = doc.LoadBytes(xml);
                // Exactly one error is allowed, so an extra one from another thread counts as a
                // mismatch even if the first is right.
                if (result.errors.size() != 1 || U8(result.errors[0].message) != expected || loaded ||
                    U8(doc.LastParseError().reason) != expected)
                    ++mismatches[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches, (std::vector<int>{0, 0, 0, 0}));
}

} // namespace
