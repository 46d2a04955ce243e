/*
 * Checks ClientErrorInfo from the side of its holders: how it copies and writes its message, how
 * it counts references, and what the forms of ThrowClientError raise. Collector takes the place of
 * a stream and Resurrecting counts its own destructions. The raising test catches through
 * KelmarTest::Raised and then examines the caught object.
 */
#include <kelmar/testing/Raised.h>
#include <kelmarnetcli_clienterrorinfo.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace KelmarNetCli;
using Str = Textura::StringT<char>;

// Collects what Write writes.
class Collector : public Faulter::CountedImplT<Faulter::_IWriteStream>
{
public:
    void Write(const char* data, int length) override
    {
        // The length decides how much is taken, so data need not end with a null character.
        text.append(data, static_cast<std::size_t>(length));
        ++writes;
    }
    std::string text;
    int writes = 0;
};

TEST(KelmarNetCliClientErrorInfo, MessageIntoASmallBufferIsCutAndTerminated)
{
    const Faulter::ExceptionInfoPtr info(new ClientErrorInfo(4, "abcdefg", Str()));
    // Filled with x, so the terminator the test finds at index 4 must come from GetMessage.
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    // Five bytes hold four characters and the terminator; the return value counts the characters
    // copied, while GetMessageLength stays at 7.
    EXPECT_EQ(4, info->GetMessage(buffer, 5));
    EXPECT_STREQ("abcd", buffer);
    EXPECT_EQ(7, info->GetMessageLength());
    EXPECT_STREQ("abcdefg", info->GetMessage());
    EXPECT_FALSE(info->IsAbortException());
}

TEST(KelmarNetCliClientErrorInfo, WriteGivesTypeCodeMessageAndContextQuotedInOneText)
{
    const Faulter::ExceptionInfoPtr info(new ClientErrorInfo(12, "m", Str()));
    const zunt::Pointers::RefPtr<Collector> sink(new Collector);
    info->Write(Faulter::WriteStreamPtr(sink.Get(), true));
    EXPECT_EQ("KelmarNetCli::ClientErrorInfo: ErrCode='12' Msg='m' Context=''", sink->text);
    EXPECT_EQ(1, sink->writes);

    const Faulter::ExceptionInfoPtr quoted(new ClientErrorInfo(4, "it's", "at 'x'"));
    const zunt::Pointers::RefPtr<Collector> second(new Collector);
    quoted->Write(Faulter::WriteStreamPtr(second.Get(), true));
    // Quotes inside a value are doubled: it's becomes it''s, and at 'x' ends in three quotes, two
    // for its own and one closing.
    EXPECT_EQ("KelmarNetCli::ClientErrorInfo: ErrCode='4' Msg='it''s' Context='at ''x'''", second->text);
}

// A destructor that takes and drops a reference must not destroy the object again.
class Resurrecting : public ClientErrorInfo
{
public:
    explicit Resurrecting(int* destroyed) : ClientErrorInfo(1, "r", Str()), m_pDestroyed(destroyed) {}
    ~Resurrecting() override
    {
        // If this Release deleted again, the destructor would run twice and destroyed would pass
        // 1.
        AddRef();
        Release();
        ++*m_pDestroyed;
    }

private:
    int* m_pDestroyed;
};

TEST(KelmarNetCliClientErrorInfo, LastReleaseDestroysOnceEvenWithAReleaseDuringDestruction)
{
    int destroyed = 0;
    auto* info = new Resurrecting(&destroyed);
    // A new object starts with a count of one, so AddRef gives 2.
    EXPECT_EQ(2, info->AddRef());
    EXPECT_EQ(1, info->Release());
    EXPECT_EQ(0, destroyed);
    // The pointer dangles from here on; only the outer counter may be read.
    EXPECT_EQ(0, info->Release());
    EXPECT_EQ(1, destroyed);
}

TEST(KelmarNetCliClientErrorInfo, ThrowClientErrorFormsAndTheDocumentKey)
{
    // The plain form never formats: outside text may hold percent signs.
    Faulter::ExceptionInfoPtr plain = KelmarTest::Raised([] { ThrowClientError(18, Str("100% %s")); });
    EXPECT_EQ(18, KelmarTest::CodeOf(plain));
    EXPECT_STREQ("100% %s", plain->GetMessage());

    Faulter::ExceptionInfoPtr formatted =
        KelmarTest::Raised([] { ThrowClientError(11, "a %s b %d", "x", 7); });
    EXPECT_EQ(11, KelmarTest::CodeOf(formatted));
    EXPECT_STREQ("a x b 7", formatted->GetMessage());

    Faulter::ExceptionInfoPtr withContext =
        KelmarTest::Raised([] { ThrowClientError(4, Str("the source"), "%s!", "m"); });
    auto* client = dynamic_cast<ClientErrorInfo*>(withContext.Get());
    ASSERT_NE(nullptr, client);
    EXPECT_EQ("m!", std::string(client->GetMessage_().c_str()));
    EXPECT_EQ("the source", std::string(client->GetContext().c_str()));

    EXPECT_TRUE(client->GetDocKey().IsEmpty());
    client->SetDocKey(KelmarDef::DocKey(u"D-1"));
    EXPECT_TRUE(client->GetDocKey() == KelmarDef::DocKey(u"D-1"));
    EXPECT_FALSE(client->GetDocKey().IsEmpty());
}

} // namespace
