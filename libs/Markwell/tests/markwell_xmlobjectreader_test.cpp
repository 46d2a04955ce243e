/*
 * Drives XMLObjectReader with objects that log the calls they get, then checks the memory streams
 * that feed bytes to a reader. For each element the reader asks Root for an object by name, and
 * the Node it gets back judges its place and attributes and records what reaches it. Root and its
 * nodes write into one shared log, so the log shows the order of the calls across objects. The
 * stream tests read in small steps and check the count and the result code of each read.
 */
#include "markwell_TestSupport.h"

#include <markwell_memsequentialstream.h>
#include <markwell_xmlobjectreader.h>
#include <markwell_xmlspec.h>

#include <platform/oleerror.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Markwell::XMLView;
using MarkwellTest::Raised;

// Cuts each UTF-16 unit down to one char, which is right for the ASCII names and texts used here.
std::string Narrow(const XMLView& text)
{
    return std::string(text.c_str(), text.c_str() + text.Length());
}

using Log = std::vector<std::string>;

// An object that logs what reaches it. "a" may only be the root, "b" only stands in
// "a" or "c", "c" anywhere; each takes only the attribute "x".
class Node : public Holdwell::UnknownImplBase, public Markwell::IXMLObject
{
public:
    Node(const std::string& name, Log& log) : m_name(name), m_log(log) {}

    void AddCharacters(const XMLView& text) override { m_log.push_back(m_name + " text " + Narrow(text)); }
    void SetAttributes(const Markwell::XMLAttributeMap& attributes) override
    {
        std::string line = m_name + " attributes";
        // Walks a hash map, so several attributes need not come in document order. The test that
        // compares the log gives each element at most one.
        for (vosk::HashMapIteratorT<XMLView, XMLView,
                                    vosk::HashTableTraits_String<Textura::StringT<char16_t>>>
                 it(&attributes);
             !it.AtEnd(); it.Next())
            line += " " + Narrow(it.c_At().first) + "=" + Narrow(it.c_At().second);
        m_log.push_back(line);
    }
    bool IsValidAttribute(const XMLView& name) override { return Narrow(name) == "x"; }
    bool CanBeRoot() override { return m_name != "b"; }
    // The answer has two parts: false says the parent is wrong, and the list tells which ones
    // would do.
    bool IsValidParent(const XMLView& parent, vosk::ArrayT<Textura::StringT<char16_t>>& expected) override
    {
        // Leaves the list empty, which the reader reports as "must be a root element" instead of
        // naming parents.
        if (m_name == "a")
            return false;
        if (m_name == "b" && Narrow(parent) != "a" && Narrow(parent) != "c") {
            // These names end up in the message in this order, as 'a', 'c'.
            expected.Add(u"a");
            expected.Add(u"c");
            return false;
        }
        return true;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<Markwell::IXMLObject>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    std::string m_name;
    // A reference to the caller's log, which must therefore outlive the node.
    Log& m_log;
};

class Root : public Holdwell::UnknownImplBase, public Markwell::IXMLRootObject
{
public:
    explicit Root(Log& log) : m_log(log) {}

    void EndObject(const XMLView& name, Holdwell::CoPtr<Markwell::IXMLObject> object) override
    {
        // An end without an object gets a different entry, so it would break the comparison of the
        // log.
        m_log.push_back("end " + Narrow(name) + (object ? "" : " without object"));
    }
    Holdwell::CoPtr<Markwell::IXMLObject> CreateObject(const XMLView& name) override
    {
        const std::string n = Narrow(name);
        // An empty pointer means the name is unknown. For <z/> the reader turns it into
        // "Unrecognized element 'z'."
        if (n != "a" && n != "b" && n != "c")
            return Holdwell::CoPtr<Markwell::IXMLObject>();
        return Holdwell::CoPtr<Markwell::IXMLObject>(new Holdwell::UnknownImplT<Node>(n, m_log));
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<Markwell::IXMLRootObject>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    Log& m_log;
};

// The log is declared before the reader because the reader's initialiser hands it to Root. Members
// are destroyed in reverse order, so the log is also still there when the reader goes.
struct ObjectRead
{
    Log log;
    Holdwell::AutoPtr<Markwell::XMLObjectReader> reader{
        new Holdwell::AutoObjectBase<Markwell::XMLObjectReader>(
            Holdwell::CoPtr<Markwell::IXMLRootObject>(new Holdwell::UnknownImplT<Root>(log)))};
};

TEST(XMLObjectReader, CallsTheObjectsInDocumentOrder)
{
    ObjectRead read;
    EXPECT_TRUE(read.reader->ReadFromString(u"<a x='1'>t<b/><c x='2'><b>u</b></c></a>"));
    // The text t reaches a before b is started, and each end follows the ends of the elements
    // inside. The entries "b attributes" show that SetAttributes is called for elements without
    // attributes too.
    EXPECT_EQ((Log{"a attributes x=1", "a text t", "b attributes", "end b", "c attributes x=2",
                   "b attributes", "b text u", "end b", "end c", "end a"}),
              read.log);
}

TEST(XMLObjectReader, RaisesTheFormatErrors)
{
    // The rows fail in turn at CreateObject, CanBeRoot, IsValidParent without and with a list, and
    // IsValidAttribute. In the last row, b has already passed twice without attributes before y is
    // refused, so the check cannot be done just once per name.
    const struct
    {
        const char16_t* xml;
        const char* message;
    } cases[] = {
        {u"<z/>", "Unrecognized element 'z'."},
        {u"<b/>", "Element 'b' is not valid as root element."},
        {u"<c><a/></c>", "Element 'a' must be a root element."},
        {u"<c><b><b/></b></c>", "'b' element must have parent element of type 'a', 'c'."},
        {u"<a><b/><c/><c/><b/><b x='1' y='2'/></a>", "Unrecognized attribute 'y' of 'b' element."},
    };
    for (const auto& c : cases) {
        // A new reader and log for each case, so no state is left from the read that raised
        // before.
        ObjectRead read;
        EXPECT_EQ(c.message, Raised([&] { read.reader->ReadFromString(c.xml); })) << c.message;
    }
}

// ---- the sequential stream over memory -----------------------------------------------------

TEST(MemSequentialStream, Utf16DataGetsTheMarkAtTheFirstRead)
{
    const char data[] = "<\0a\0/\0>\0";
    const auto stream = Markwell::MemSequentialStream::Create(data, 8, false);
    unsigned char buffer[16];
    // Starts at a value no read here returns, so that the 0 expected below must have been stored
    // by Read.
    ULONG done = 99;
    EXPECT_EQ(S_FALSE, stream->Read(buffer, 2, &done)); // no room for the mark and a byte
    EXPECT_EQ(0u, done);
    // The short read above used nothing up: the mark still comes first, followed by the first two
    // of the eight data bytes.
    EXPECT_EQ(S_OK, stream->Read(buffer, 4, &done));
    EXPECT_EQ(4u, done);
    EXPECT_EQ(0, std::memcmp(buffer, "\xFF\xFE<\0", 4));
    // Six bytes are left of the 16 asked for. S_FALSE stands for fewer bytes than requested, not
    // for a failure, so the count has to be looked at as well.
    EXPECT_EQ(S_FALSE, stream->Read(buffer, 16, &done));
    EXPECT_EQ(6u, done);
    EXPECT_EQ(0, std::memcmp(buffer, "a\0/\0>\0", 6));
    EXPECT_EQ(S_FALSE, stream->Read(buffer, 16, &done));
    EXPECT_EQ(0u, done);

    EXPECT_EQ(STG_E_INVALIDPOINTER, stream->Read(nullptr, 4, &done));
    // Reading zero bytes succeeds, and the pointer for the count may be null.
    EXPECT_EQ(S_OK, stream->Read(buffer, 0, nullptr));
    EXPECT_EQ(STG_E_CANTSAVE, stream->Write(buffer, 1, &done));
    IStream* asStream = nullptr;
    EXPECT_EQ(E_NOINTERFACE, stream->QueryInterface(IID_IStream, reinterpret_cast<void**>(&asStream)));
}

TEST(MemSequentialStream, NarrowDataGoesUnchanged)
{
    const auto stream = Markwell::MemSequentialStream::Create("<a/>", 4, true);
    char buffer[8] = {};
    ULONG done = 0;
    // A read that is filled completely returns S_OK even though it takes the last byte. The end
    // shows only at the next read, with S_FALSE and a count of 0.
    EXPECT_EQ(S_OK, stream->Read(buffer, 4, &done));
    EXPECT_EQ("<a/>", std::string(buffer, done));
    EXPECT_EQ(S_FALSE, stream->Read(buffer, 4, &done));
    EXPECT_EQ(0u, done);
}

TEST(XMLSeqStreamSpec, IsAStreamOverTheCallersBytes)
{
    vosk::ArrayT<unsigned char> bytes;
    for (const char c : std::string("<r/>"))
        bytes.Add(static_cast<unsigned char>(c));
    const Markwell::XMLSeqStreamSpec spec(bytes, false);
    EXPECT_EQ(Markwell::XMLSpec::tSeqStream, spec.GetType());
    // The descriptor carries no text of its own, as the data comes through the stream.
    EXPECT_TRUE(spec.GetValue().IsEmpty());
    const Holdwell::CoPtr<ISequentialStream> stream(spec.GetStreamInterface());
    // Must stop the test on a null pointer, since the stream is used right below.
    ASSERT_TRUE(stream);
    bytes[1] = 'q'; // read in place, not copied
    char buffer[8] = {};
    ULONG done = 0;
    stream->Read(buffer, 8, &done);
    // Built from the count, because the buffer is larger than the four bytes read.
    EXPECT_EQ("<q/>", std::string(buffer, done));
    // Every stream starts at the first byte: the descriptor serves more than one read.
    Holdwell::CoPtr<ISequentialStream>(spec.GetStreamInterface())->Read(buffer, 8, &done);
    EXPECT_EQ("<q/>", std::string(buffer, done));
}

} // namespace
