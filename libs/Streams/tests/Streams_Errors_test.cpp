/*
 * Checks the exact text of the stream errors by raising them through RaisedText and comparing the
 * whole message.
 */
#include "Streams_TestSupport.h"

#include <Streams_Errors.h>

#include <gtest/gtest.h>

namespace {

using StreamsTest::RaisedText;

// The count is the number of missing bytes, not the number asked for.
TEST(StreamErrors, MessagesAreTheFormatsFilledWithTheArguments)
{
    EXPECT_EQ("MemStreamCore::CheckCanReadBytes failed - attempt to read 6 bytes beyond end of stream",
              RaisedText([] { Streams::ErrReadBeyondEndOfStream("MemStreamCore::CheckCanReadBytes", 6); }));
    EXPECT_EQ("MemStreamCore::CheckCanWriteBytes failed - attempt to write 2 bytes beyond end of stream",
              RaisedText([] { Streams::ErrWriteBeyondEndOfStream("MemStreamCore::CheckCanWriteBytes", 2); }));
    EXPECT_EQ(
        "Streams::operator >> <Base> failed to read [sint32] from stream - data format is not valid",
        RaisedText([] { Streams::ErrFailedToReadFromStream("Streams::operator >> <Base>", "sint32"); }));
}

TEST(StreamErrors, OperationTextIsNeverReadAsAFormat)
{
    // The operation name must come out as typed. Read as a format, its %s and %d would look for
    // arguments of their own.
    EXPECT_EQ("%s%d failed - attempt to read 1 bytes beyond end of stream",
              RaisedText([] { Streams::ErrReadBeyondEndOfStream("%s%d", 1); }));
}

} // namespace
