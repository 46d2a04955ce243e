/*
 * Pins down how a reader hands on errors, warnings, progress and aborts, and how its error
 * information presents itself. A test declares a fresh reader, binds a Sink method where a handler
 * is wanted, calls the reader and then looks at either the recorded calls or the raised
 * information. The two routes exclude each other for errors and warnings: a bound handler takes
 * the report, and raising depends on flags when no handler is bound. The later tests skip handlers
 * and check the information object itself: its written form, its copy into a buffer and its
 * narrowed message.
 */
#include "Lexmoor_TestSupport.h"

#include "Lexmoor_Reader.h"

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_RefObject.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Lexmoor;
using LexmoorTest::MessageOf;
using LexmoorTest::Raised;
using LexmoorTest::S;

class TestReader : public Holdwell::AutoObject<ReaderBase>
{};

// Records what the handlers receive.
struct Sink
{
    // One entry per callback in order of arrival, so comparing the whole vector also catches a
    // missing, repeated or extra call.
    std::vector<std::string> calls;

    void Error(ReaderBase*, int line, int pos, const ReaderBase::InfoPtr& info)
    {
        calls.push_back("error " + std::to_string(line) + "," + std::to_string(pos) + " " +
                        info->GetMessage());
    }
    void Warning(ReaderBase*, int line, int pos, const Textura::StringT<char16_t>& message)
    {
        calls.push_back("warning " + std::to_string(line) + "," + std::to_string(pos) + " " +
                        LexmoorTest::A(message));
    }
    void Progress(ReaderBase*, long long position, long long minimum, long long maximum)
    {
        calls.push_back("progress " + std::to_string(position) + "," + std::to_string(minimum) + "," +
                        std::to_string(maximum));
    }
};

// Lives on the stack: AddRef and Release return fixed numbers and free nothing, so the sink must
// outlast the stream pointer that refers to it.
struct StringSink final : Faulter::_IWriteStream
{
    std::string text;
    int AddRef() override { return 2; }
    int Release() override { return 1; }
    void Write(const char* data, int length) override { text.append(data, length); }
};

// The rows cover all eight combinations. A handler wins in its four rows whatever the flags say;
// without one, an error is raised when throwing is on and quiet is off, and otherwise disappears.
TEST(ReaderBase, ErrorPolicyFollowsHandlerQuietAndThrowFlag)
{
    struct Case
    {
        bool handler;
        bool throwErrors;
        bool quiet;
        const char* expected; // "raise", "handler" or "nothing"
    };
    const Case cases[] = {
        {false, true, false, "raise"},   {false, true, true, "nothing"}, {false, false, false, "nothing"},
        {false, false, true, "nothing"}, {true, true, false, "handler"}, {true, true, true, "handler"},
        {true, false, false, "handler"}, {true, false, true, "handler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("handler ") + (c.handler ? "set" : "empty") + ", throw " +
                     (c.throwErrors ? "on" : "off") + ", quiet " + (c.quiet ? "on" : "off"));
        TestReader reader;
        Sink sink;
        if (c.handler)
            reader.OnError.Bind<Sink, &Sink::Error>(&sink);
        reader.m_bThrowErrors = c.throwErrors;
        // Stays "nothing" when DoError returns and the sink is empty, which tells a dropped error
        // from the other two outcomes.
        std::string outcome = "nothing";
        try {
            reader.DoError(4, 5, 6, S<char16_t>("bad"), S<char16_t>("ctx"), c.quiet);
            if (!sink.calls.empty())
                outcome = "handler";
        } catch (const Faulter::InformativeException& e) {
            outcome = "raise";
            const zunt::Pointers::RefPtr<ReaderExceptionInfo> info(e.GetExceptionInfo());
            // Guards the calls below, which would go through a null pointer if the exception
            // carried no reader information.
            ASSERT_TRUE(info);
            EXPECT_EQ(4, info->GetErrorCode());
            EXPECT_EQ(5, info->GetLine());
            EXPECT_EQ(6, info->GetPos());
            EXPECT_EQ("ctx", LexmoorTest::A(info->GetContext()));
        }
        EXPECT_EQ(c.expected, outcome);
        if (c.handler) {
            EXPECT_EQ(std::vector<std::string>{"error 5,6 bad"}, sink.calls);
        }
    }
}

TEST(ReaderBase, ErrorFormatsTheMessageAndRaisesWithLineAndPosition)
{
    TestReader reader;
    // The first 5 is the reported line, the second fills %d; the 7 appears in the position and not
    // in the message.
    const auto info = Raised([&] { reader.Error(5, 7, u"line %d: %s", 5, u"oops"); });
    const zunt::Pointers::RefPtr<ReaderExceptionInfo> reader_info(info);
    ASSERT_TRUE(reader_info);
    EXPECT_EQ(5, reader_info->GetLine());
    EXPECT_EQ(7, reader_info->GetPos());
    EXPECT_EQ(0, reader_info->GetErrorCode());
    EXPECT_STREQ("line 5: oops", info->GetMessage());
    // Without line and position.
    const zunt::Pointers::RefPtr<ReaderExceptionInfo> bare(
        Raised([&] { reader.DoError(S<char16_t>("m"), S<char16_t>(""), false); }));
    ASSERT_TRUE(bare);
    // Stands for an unknown line, as this overload is given none.
    EXPECT_EQ(-1, bare->GetLine());
    EXPECT_EQ(-1, bare->GetPos());
}

TEST(ReaderBase, ReadyInformationIsHandedOnOrRaisedAsItIs)
{
    TestReader reader;
    ReaderBase::InfoPtr info(new ReaderExceptionInfo(1, 2, "ready", ""));
    // Compares addresses: the very object passed in is raised, not a copy with the same contents.
    EXPECT_EQ(info.Get(), Raised([&] { reader.Error(1, 2, info); }).Get());
    Sink sink;
    reader.OnError.Bind<Sink, &Sink::Error>(&sink);
    // The information was built with 1 and 2, yet the handler gets 8 and 9, so the arguments of
    // the call count and not the values stored inside.
    reader.Error(8, 9, info);
    EXPECT_EQ(std::vector<std::string>{"error 8,9 ready"}, sink.calls);
}

// The steps share one reader and build on each other: no handler and the flag at its default, then
// the flag on, then a handler added.
TEST(ReaderBase, WarningsGoToTheHandlerOrAreDroppedOrRaised)
{
    TestReader reader;
    reader.Warning(1, 2, u"dropped");
    reader.m_bThrowWarnings = true;
    const zunt::Pointers::RefPtr<ReaderExceptionInfo> raised(
        Raised([&] { reader.Warning(3, 4, u"w%d", 1); }));
    ASSERT_TRUE(raised);
    EXPECT_STREQ("w1", raised->GetMessage());
    EXPECT_EQ(3, raised->GetLine());
    EXPECT_EQ("", LexmoorTest::A(raised->GetContext()));
    Sink sink;
    // m_bThrowWarnings is still on here, so the next call shows that a handler takes precedence
    // over raising.
    reader.OnWarning.Bind<Sink, &Sink::Warning>(&sink);
    reader.Warning(5, 6, u"handled");
    EXPECT_EQ(std::vector<std::string>{"warning 5,6 handled"}, sink.calls);
}

TEST(ReaderBase, ProgressIsReportedOnlyForARange)
{
    TestReader reader;
    Sink sink;
    reader.OnProgress.Bind<Sink, &Sink::Progress>(&sink);
    // Minimum and maximum are equal, so there is no range and no entry is recorded; the single
    // entry expected below comes from the second call.
    reader.DoProgress(10, 0, 0);
    reader.DoProgress(10, 0, 100);
    EXPECT_EQ(std::vector<std::string>{"progress 10,0,100"}, sink.calls);
}

TEST(ReaderBase, AbortParsingRaisesTheAbort)
{
    TestReader reader;
    const auto info = Raised([&] { reader.AbortParsing(); });
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->IsAbortException());
}

// Quotes inside a value are doubled: a 'b' is written as 'a ''b''', where the last three quotes
// are the doubled inner one and the closing one. The position 99 does not appear in the text.
TEST(ReaderExceptionInfo, WritesItsTextFormWithQuotedValues)
{
    struct Case
    {
        int code, line;
        const char *message, *context, *expected;
    };
    const Case cases[] = {
        {0, 3, "x", "", "ErrCode='0' Line='3' Msg='x' Context=''"},
        {-2, -1, "it's", "a 'b'", "ErrCode='-2' Line='-1' Msg='it''s' Context='a ''b'''"},
    };
    for (const Case& c : cases) {
        ReaderBase::InfoPtr info(new ReaderExceptionInfo(c.code, c.line, 99, c.message, c.context));
        StringSink sink;
        info->Write(Faulter::WriteStreamPtr(&sink, true));
        EXPECT_EQ(c.expected, sink.text);
    }
}

TEST(ReaderExceptionInfo, CopiesTheMessageIntoABuffer)
{
    ReaderExceptionInfo* info = new ReaderExceptionInfo(1, 1, "hello", "");
    ReaderBase::InfoPtr held(info);
    // Filled with '?' so that a terminator found later must have been written by the call.
    char buffer[4] = {'?', '?', '?', '?'};
    // The size counts the terminator: 1 leaves room for no character, and 4 further down yields
    // the three of "hel". The result is the number of characters copied without it.
    EXPECT_EQ(0, held->GetMessage(buffer, 1));
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_EQ(0, held->GetMessage(nullptr, 10));
    EXPECT_EQ(3, held->GetMessage(buffer, 4));
    EXPECT_STREQ("hel", buffer);
    EXPECT_EQ(5, held->GetMessageLength());
    EXPECT_FALSE(held->IsAbortException());
}

TEST(ReaderExceptionInfo, NarrowsTheMessageToTheAnsiCodePage)
{
    TestReader reader;
    // Windows-1252 has the euro sign (0x80) but no Greek alpha.
    const auto info = Raised([&] { reader.Error(1, 1, u"\u20ac\u03b1"); });
    ASSERT_TRUE(info);
    // The euro sign becomes the single byte 0x80, and the alpha, which has no place in the code
    // page, becomes '?'.
    EXPECT_EQ(std::string("\x80?"), info->GetMessage());
}

} // namespace
