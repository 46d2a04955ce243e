/*
 * Checks the debug text an object gives through ITextDebugStreamable, both as a string from
 * GetTextDebug and written into a caller's stream by dbg_WriteTo. Node supplies the text and can
 * also keep the stream or throw, so that one class covers normal use, a stream that outlives the
 * call, and failure. Reference counts are compared with 1 at the end, which shows that the calls
 * gave back what they took.
 */
#include "Streams_TestSupport.h"

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_TextDebug.h>

#include <Holdwell_ComObj.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Streams;
using StreamsTest::RaisedText;

// Describes itself in two lines; can keep the stream it was given, or fail.
class Node : public Holdwell::UnknownImplBase, public ITextDebugStreamable
{
public:
    bool m_bKeep = false;
    bool m_bFail = false;
    mutable ITextWriteStreamAPtr m_pKept;

    void dbg_WriteTo(ITextWriteStreamAPtr stream) const override
    {
        // Throws before the first write and before m_pKept is set, so a failing node holds no
        // stream.
        if (m_bFail)
            Faulter::ThrowException("node failed");
        stream->WriteString("node 7\n");
        stream->WriteString("  2 children\n");
        if (m_bKeep)
            m_pKept = stream;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // Another iid gets E_NOINTERFACE from here.
        return Holdwell::AnswerInterface<ITextDebugStreamable>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }
};

Holdwell::CoPtr<Holdwell::UnknownImplT<Node>> MakeNode()
{
    return Holdwell::CoPtr<Holdwell::UnknownImplT<Node>>(new Holdwell::UnknownImplT<Node>);
}

constexpr char kNotSupported[] = "[ITextDebugStreamable not supported]";

TEST(TextDebug, ObjectsWithoutTheInterfaceAndEmptyPointersAreNotSupported)
{
    DynamicMemWriteStreamPtr plain = DynamicMemWriteStream::Create();
    EXPECT_EQ(kNotSupported, std::string(GetTextDebug(Holdwell::CoPtrC<IUnknown>(plain)).c_str()));
    EXPECT_EQ(kNotSupported, std::string(GetTextDebug(nullptr).c_str()));
    // The temporary CoPtrC is gone by now, so only the reference held by plain may be left.
    EXPECT_EQ(1, plain->GetRefCount());
}

TEST(TextDebug, GetTextDebugReturnsTheLinesWithCrLf)
{
    auto node = MakeNode();
    // Node writes bare LF; the CR in the expected text is added by the text stream.
    EXPECT_EQ("node 7\r\n  2 children\r\n", std::string(GetTextDebug(node->GetUnknown()).c_str()));
    EXPECT_EQ(1, node->GetRefCount());
}

TEST(TextDebug, AnObjectMayKeepTheStreamItWasGiven)
{
    auto node = MakeNode();
    node->m_bKeep = true;
    EXPECT_EQ("node 7\r\n  2 children\r\n", std::string(GetTextDebug(node->GetUnknown()).c_str()));
    ASSERT_TRUE(node->m_pKept);
    node->m_pKept->WriteString("later"); // still a live stream
    // Drops the reference the node took during the call.
    node->m_pKept = nullptr;
}

TEST(TextDebug, WritesFollowOneAnotherAtTheStreamsPosition)
{
    auto node = MakeNode();
    DynamicMemTextWriteStreamAPtr text = DynamicMemTextWriteStreamA::Create();
    text->WriteString("> ");
    dbg_WriteTo(ITextWriteStreamAPtr(text), node->GetUnknown());
    // A null object adds the notice at the current position, with no line end of its own.
    dbg_WriteTo(ITextWriteStreamAPtr(text), nullptr);
    EXPECT_EQ(std::string("> node 7\r\n  2 children\r\n") + kNotSupported,
              std::string(text->GetString().c_str()));
    EXPECT_EQ(1, text->GetRefCount());
}

TEST(TextDebug, FailuresPassToTheCallerWithEveryReferenceReleased)
{
    auto node = MakeNode();
    node->m_bFail = true;
    EXPECT_EQ("node failed", RaisedText([&] { GetTextDebug(node->GetUnknown()); }));
    EXPECT_EQ(1, node->GetRefCount());

    DynamicMemWriteStreamPtr plain = DynamicMemWriteStream::Create();
    // The stream is null here and plain lacks the interface, so writing the notice is what raises.
    const std::string text = RaisedText([&] { dbg_WriteTo(nullptr, Holdwell::CoPtrC<IUnknown>(plain)); });
    EXPECT_EQ(0u, text.find("Attempt to dereference null pointer")) << text;
    EXPECT_EQ(1, plain->GetRefCount());
}

} // namespace
