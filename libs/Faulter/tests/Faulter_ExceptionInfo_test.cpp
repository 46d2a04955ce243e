/*
 * Checks the information objects that carry an error's text, code and abort flag, the counted
 * pointers that hold them and the exception classes that share them. Tables of cases drive the
 * text checks, comparing the plain message with the longer form that Written returns. The lifetime
 * tests keep a raw pointer beside the counted ones to read the reference count, which is valid
 * only while some counted pointer still holds the object.
 */
#include "Faulter_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace Faulter;
using FaulterTest::Written;
using zunt::Pointers::RefPtr;

// The raw pointer is taken over, not shared, so a caller can pass a bare new expression and has
// nothing left to release.
ExceptionInfoPtr Local(IExceptionInfo* inner)
{
    return ExceptionInfoPtr(new LocalExceptionInfo(ExceptionInfoPtr(inner)));
}

TEST(ExceptionInfo, EachClassWritesItsFormAndAnswersAbortAsDefined)
{
    struct Case
    {
        ExceptionInfoPtr info;
        const char* message;
        const char* written;
        // The wrapper answers false whatever it holds: bare AbortExceptionInfo expects true here,
        // the same object inside Local expects false.
        bool abort;
    } cases[] = {
        {ExceptionInfoPtr(new GenericExceptionInfo("disk full")), "disk full", "disk full", false},
        {ExceptionInfoPtr(new BadAllocExceptionInfo("std::bad_alloc")), "std::bad_alloc", "std::bad_alloc",
         true},
        {ExceptionInfoPtr(new GenericExceptionWithCodeInfo(-5, "x")), "x", "ErrCode=-5, ErrMsg=x", false},
        {ExceptionInfoPtr(new GenericExceptionWithCodeInfo(2, "")), "", "ErrCode=2, ErrMsg=", false},
        {ExceptionInfoPtr(new AbortExceptionInfo), "Operation aborted", "Operation aborted", true},
        {ExceptionInfoPtr(new UnknownExceptionInfo), "Unknown exception", "Unknown exception", false},
        {Local(new AbortExceptionInfo), "Operation aborted", "Exception: Operation aborted", false},
        {Local(new GenericExceptionWithCodeInfo(7, "y")), "y", "Exception: ErrCode=7, ErrMsg=y", false},
        {Local(new BadAllocExceptionInfo("oom")), "oom", "Exception: oom", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_STREQ(c.message, c.info->GetMessage());
        EXPECT_EQ(static_cast<int>(std::strlen(c.message)), c.info->GetMessageLength());
        EXPECT_EQ(c.written, Written(*c.info));
        EXPECT_EQ(c.abort, c.info->IsAbortException());
    }
}

TEST(ExceptionInfo, GetMessageIntoABufferCopiesWhatFitsAndTerminates)
{
    const ExceptionInfoPtr infos[] = {
        ExceptionInfoPtr(new GenericExceptionInfo("0123456789")),
        ExceptionInfoPtr(new GenericExceptionWithCodeInfo(1, "0123456789")),
        Local(new GenericExceptionInfo("0123456789")),
        ExceptionInfoPtr(new AbortExceptionInfo), // its own static text
    };
    // For the ten-digit text, size 11 is the exact fit with the terminator, 6 keeps "01234" and 1
    // leaves room for the terminator alone. The abort text has 17 characters, so 11 cuts it too.
    struct Case
    {
        bool nullBuffer;
        int size;
    } cases[] = {{false, 0}, {false, -3}, {true, 20}, {false, 1}, {false, 6}, {false, 11}, {false, 40}};
    for (const auto& info : infos) {
        const std::string text = info->GetMessage();
        for (const auto& c : cases) {
            SCOPED_TRACE(text + " into " + std::to_string(c.size));
            // Larger than the biggest size in the table, so the check one place past the
            // terminator stays inside the array.
            char buffer[48];
            std::memset(buffer, '#', sizeof buffer);
            const int copied = info->GetMessage(c.nullBuffer ? nullptr : buffer, c.size);
            // min(length, size - 1) characters, none without a usable buffer
            const int length = static_cast<int>(text.size());
            const int expected = c.nullBuffer || c.size <= 0 ? 0 : std::min(length, c.size - 1);
            EXPECT_EQ(expected, copied);
            if (c.nullBuffer || c.size <= 0) {
                EXPECT_EQ('#', buffer[0]); // nothing written
                continue;
            }
            EXPECT_EQ(text.substr(0, static_cast<std::size_t>(expected)), std::string(buffer));
            // The terminator sits at buffer[expected] and the byte after it must still be the
            // fill, even when size leaves room: ten characters into 40 touch only bytes 0 to 10,
            // with no padding.
            EXPECT_EQ('#', buffer[expected + 1]);
        }
    }
}

TEST(ExceptionInfo, ALengthBoundsTheTextAsStrncpyWould)
{
    struct Case
    {
        const char* text;
        int length;
        // The recorded length is the one asked for, not the one found: "ab\0cd" with 5 records 5,
        // although its text ends after two characters. Null text or a length of zero or less
        // records 0.
        int recorded;
        std::string written;
    } cases[] = {
        {"abc", 0, 0, ""},
        {"abc", -1, 0, ""},
        {nullptr, 5, 0, ""},
        {"abcdef", 3, 3, "abc"},
        {"ab\0cd", 5, 5, std::string("ab\0\0\0", 5)}, // the NUL ends the copy, the rest is NUL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        GenericExceptionInfo* info = new GenericExceptionInfo(c.text, c.length);
        ExceptionInfoPtr held(info);
        EXPECT_EQ(c.recorded, info->GetMessageLength());
        EXPECT_EQ(c.written, Written(*info));
        // GetMessage returns a C string, so the expectation is cut at its first NUL: five written
        // bytes compare as "ab" here, while Written above sees all five.
        EXPECT_EQ(std::string(c.written.c_str()), info->GetMessage());
    }
    EXPECT_EQ(0, ExceptionInfoPtr(new GenericExceptionInfo(nullptr))->GetMessageLength());
    EXPECT_STREQ("", ExceptionInfoPtr(new GenericExceptionInfo(nullptr))->GetMessage());
}

// Destroyed once although its destructor takes and drops a reference.
class Probe : public GenericExceptionInfo
{
public:
    explicit Probe(int& destroyed) : GenericExceptionInfo("probe"), m_destroyed(destroyed) {}
    // The count has already reached zero when this runs. The pair takes it up and back down, and a
    // Release that simply deleted at zero would destroy the object a second time.
    ~Probe() override
    {
        AddRef();
        Release();
        ++m_destroyed;
    }

private:
    int& m_destroyed;
};

TEST(ExceptionInfo, TheLastReleaseDestroysOnceEvenWhenDestructionCountsAgain)
{
    int destroyed = 0;
    Probe* probe = new Probe(destroyed);
    // A new object starts with a count of one, held by its creator. The third call below therefore
    // returns 0 and ends the object, so only the outside counter may be read afterwards.
    EXPECT_EQ(2, probe->AddRef());
    EXPECT_EQ(1, probe->Release());
    EXPECT_EQ(0, probe->Release());
    EXPECT_EQ(1, destroyed);
}

TEST(ZuntRefPtr, CrossCastFindsTheCodeInterfaceOfTheSameObjectOnly)
{
    GenericExceptionWithCodeInfo* coded = new GenericExceptionWithCodeInfo(32, "busy");
    ExceptionInfoPtr info(coded);
    RefPtr<IExceptionWithCodeInfo> code(info);
    ASSERT_FALSE(code.IsNull());
    EXPECT_EQ(32, code->GetErrorCode());
    // The cast pointer takes its own reference on the same object, so info and code together make
    // two.
    EXPECT_EQ(2, coded->GetRefCount_());

    ExceptionInfoPtr plain(new GenericExceptionInfo("no code"));
    EXPECT_TRUE(RefPtr<IExceptionWithCodeInfo>(plain).IsNull());
    EXPECT_TRUE(RefPtr<IExceptionWithCodeInfo>(ExceptionInfoPtr()).IsNull());
}

TEST(ZuntRefPtr, CopiesCountAndSelfAssignmentChangesNothing)
{
    int destroyed = 0;
    Probe* probe = new Probe(destroyed);
    {
        ExceptionInfoPtr a(probe);
        {
            ExceptionInfoPtr b = a;
            EXPECT_EQ(2, probe->GetRefCount_());
            ExceptionInfoPtr& same = b; // assigning to itself
            b = same;
            // Both assignments store the object already held, so the count must come back to two,
            // one each for a and b.
            a = b;
            EXPECT_EQ(2, probe->GetRefCount_());
            b.Reset();
            EXPECT_EQ(1, probe->GetRefCount_());
            EXPECT_TRUE(b.IsNull());
        }
        // Without the flag the constructor takes over an existing reference, as a did above. A
        // second owner needs one of its own, or the two destructors would release a single
        // reference twice.
        ExceptionInfoPtr c(probe, true); // with a new reference
        EXPECT_EQ(2, probe->GetRefCount_());
        EXPECT_TRUE(c == a);
        EXPECT_EQ(0, destroyed);
    }
    EXPECT_EQ(1, destroyed);
}

TEST(Exceptions, CopiesShareTheInformation)
{
    GenericExceptionInfo* raw = new GenericExceptionInfo("shared");
    // The braces matter: with parentheses the line would declare a function instead of an object.
    InformativeException original{ExceptionInfoPtr(raw)};
    EXPECT_EQ(1, raw->GetRefCount_());
    {
        InformativeException copy = original;
        EXPECT_EQ(2, raw->GetRefCount_());
        EXPECT_STREQ("shared", copy.what());
        EXPECT_EQ(raw, copy.GetExceptionInfo().Get());
        InformativeException assigned;
        assigned = copy;
        // One reference each for original, copy and assigned; the last two go at the end of the
        // block, which leaves one.
        EXPECT_EQ(3, raw->GetRefCount_());
    }
    EXPECT_EQ(1, raw->GetRefCount_());
}

TEST(Exceptions, DefaultsAndDerivedClasses)
{
    InformativeException empty;
    // Without information, what() still gives an empty string rather than null.
    EXPECT_STREQ("", empty.what());
    EXPECT_TRUE(empty.GetExceptionInfo().IsNull());

    AbortException abort;
    ASSERT_FALSE(abort.GetExceptionInfo().IsNull());
    EXPECT_TRUE(abort.GetExceptionInfo()->IsAbortException());
    EXPECT_STREQ("Operation aborted", abort.what());

    const AppException app{ExceptionInfoPtr(new GenericExceptionInfo("app"))};
    const InformativeException& base = app;
    EXPECT_STREQ("app", base.what());
    EXPECT_FALSE(base.GetExceptionInfo()->IsAbortException());
}

} // namespace
