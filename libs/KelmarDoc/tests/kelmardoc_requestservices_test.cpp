// The key and transaction services as clients of named requests: what each method
// sends, how they fail in an environment without a dynamic-request service, and
// how the transaction service keeps its requests one at a time.
#include "kelmardoc_RequestServiceSupport.h"

#include <kelmardoc_keyservice.h>
#include <kelmardoc_transactionservice.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace KelmarDocTest {
namespace {

using KelmarDef::BlockKey;
using KelmarDef::DocKey;
using KelmarDoc::IKeyService;
using KelmarDoc::ITransactionService;
using KelmarDoc::UserKeyRange;
using KelmarUser::UserID;

// Fetches the services from the session on each use, so a test can change the environment first
// and then call them.
class RequestServices : public RequestServiceFixture
{
protected:
    Holdwell::CoPtr<IKeyService> KeyService() const { return session->GetService<IKeyService>(); }
    Holdwell::CoPtr<ITransactionService> Transactions() const
    {
        return session->GetService<ITransactionService>();
    }
    // The arguments after the user are the lowest, highest and current key, and a flag. The
    // current key 4 and the flag are there to be left out: SetCurrentKeyForKeyRange sends the new
    // key 12 instead, and either of them would show up in the logged request.
    static UserKeyRange Range()
    {
        return UserKeyRange(UserID(String(u"u7")), BlockKey(String(u"BESTAND 00000001")),
                            BlockKey(String(u"BESTAND 00000099")), BlockKey(String(u"BESTAND 00000004")),
                            true);
    }
};

// Both services are addressed by a URI and a namespace; a wrong one of either would send the
// request to another place under the same method name.
const char kKeyURI[] = "Kelmar/KeyService";
const char kKeyNS[] = "http://www.kelmar.org/Kelmar/KeyService/XMLSchema";
const char kTransactionURI[] = "Kelmar/TransactionService";
const char kTransactionNS[] = "http://www.kelmar.org/Kelmar/TransactionService/XMLSchema";

TEST_F(RequestServices, EachMethodSendsOneRequestOfItsServiceWithExactlyItsParameters)
{
    // Needed just as an output argument; the table checks what is sent, not what comes back.
    UserKeyRange answer;
    const struct
    {
        const char* uri;
        const char* ns;
        std::function<void()> call;
        // The whole request as text, so an extra, missing or renamed parameter fails the
        // comparison. Spelling counts: SetCurrentKeyForKeyRange sends UserID, the two owner
        // updates send UserId. The key with the suffix "x" goes out uncut together with
        // IgnoreSuffix=true.
        const char* sent;
    } cases[] = {
        {kKeyURI, kKeyNS,
         [&] { KeyService()->FindKeyRangeByDocKey(DocKey(String(u"BESTAND 00000012x")), answer, true); },
         "FindKeyRangeByDocKey(Key=BESTAND 00000012x, IgnoreSuffix=true)"},
        {kKeyURI, kKeyNS,
         [&] { KeyService()->SetCurrentKeyForKeyRange(Range(), DocKey(String(u"BESTAND 00000012"))); },
         "SetCurrentKeyForKeyRange(UserID=u7, MinKey=BESTAND 00000001, MaxKey=BESTAND 00000099, "
         "Key=BESTAND 00000012)"},
        {kKeyURI, kKeyNS, [&] { KeyService()->SetIgnoreKeySuffixes(true); },
         "SetIgnoreKeySuffixes(Value=true)"},
        {kKeyURI, kKeyNS, [&] { KeyService()->UpdateAllDocumentsOwnerFromKeyRange(UserID(String(u"u7"))); },
         "UpdateAllDocumentsOwnerFromKeyRange(UserId=u7)"},
        {kKeyURI, kKeyNS,
         [&] { KeyService()->UpdateDocumentsOwnerFromKeyRange(UserID(String(u"u7")), String(u"BESTAND")); },
         "UpdateDocumentsOwnerFromKeyRange(UserId=u7, DocumentDefID=BESTAND)"},
        {kTransactionURI, kTransactionNS, [&] { Transactions()->BeginTransaction(); }, "BeginTransaction()"},
        {kTransactionURI, kTransactionNS, [&] { Transactions()->CommitTransaction(); },
         "CommitTransaction()"},
        {kTransactionURI, kTransactionNS, [&] { Transactions()->InTransaction(); }, "InTransaction()"},
        {kTransactionURI, kTransactionNS, [&] { Transactions()->RollbackTransaction(); },
         "RollbackTransaction()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // Drops the requests of the previous row; without this the count of one would fail from
        // the second row on.
        requests->ClearExecuted();
        c.call();
        // Stops the test before the first entry is read from an empty list.
        ASSERT_EQ(requests->GetExecuted().size(), 1u);
        EXPECT_EQ(Text(String(requests->GetExecuted()[0].uri.c_str())), c.uri);
        EXPECT_EQ(Text(String(requests->GetExecuted()[0].ns.c_str())), c.ns);
        EXPECT_EQ(Sent()[0], c.sent);
    }
}

TEST_F(RequestServices, WithoutADynamicRequestServiceEverySendingMethodRaisesTheUnsupportedServiceError)
{
    // Has to come before the calls below. Getting a service still works afterwards, as the last
    // line of the test shows; it is the sending that raises.
    TakeRequestServiceAway();
    const PersistentDocumentPtr document = NewFonds(1);
    // Covers the methods of the table above and also UpdateCurrentKeysFromDocument, which needs a
    // document and so is given one made here.
    const std::function<void()> calls[] = {
        [&] {
            UserKeyRange answer;
            KeyService()->FindKeyRangeByDocKey(Key(u"BESTAND", 1), answer, false);
        },
        [&] { KeyService()->SetCurrentKeyForKeyRange(Range(), Key(u"BESTAND", 5)); },
        [&] { KeyService()->SetIgnoreKeySuffixes(true); },
        [&] { KeyService()->UpdateAllDocumentsOwnerFromKeyRange(UserID(String(u"u7"))); },
        [&] { KeyService()->UpdateDocumentsOwnerFromKeyRange(UserID(String(u"u7")), String(u"BESTAND")); },
        [&] { KeyService()->UpdateCurrentKeysFromDocument(document); },
        [&] { Transactions()->BeginTransaction(); },
        [&] { Transactions()->CommitTransaction(); },
        [&] { Transactions()->InTransaction(); },
        [&] { Transactions()->RollbackTransaction(); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(RaisedText(call),
                  "Service 'Holdwell::CoPtr<Askwell::IDynamicRequestService>' is not supported.");
    // The flag was kept before its request failed, and reading it sends nothing.
    EXPECT_TRUE(KeyService()->GetIgnoreKeySuffixes());
}

TEST_F(RequestServices, InTransactionAnswersTheRepliesResultAndFalseWithoutOne)
{
    const auto transactions = Transactions();
    requests->SetResult(u"Kelmar/TransactionService", u"InTransaction", Askwell::QueryValue(true));
    EXPECT_TRUE(transactions->InTransaction());
    requests->SetResult(u"Kelmar/TransactionService", u"InTransaction", Askwell::QueryValue(false));
    EXPECT_FALSE(transactions->InTransaction());
    // A reply without a Result property, unlike the two before it: it must read as false and not
    // raise or keep an earlier answer.
    requests->SetResults(u"Kelmar/TransactionService", u"InTransaction", ZEPT::CreateEditProperties());
    EXPECT_FALSE(transactions->InTransaction());
}

TEST_F(RequestServices, AFailedTransactionRequestPassesItsErrorAndReleasesTheLock)
{
    const auto transactions = Transactions();
    requests->SetError(u"Kelmar/TransactionService", u"CommitTransaction", "no transaction is open");
    // The error text arrives as the request service gave it, with nothing added.
    EXPECT_EQ(RaisedText([&] { transactions->CommitTransaction(); }), "no transaction is open");
    // Another thread gets through: a lock left held would keep it waiting for good.
    std::atomic<bool> done{false};
    // The attempt is made from a second thread because a lock that its owner may take again would
    // let this thread through even while it was still held.
    std::thread other([&] {
        transactions->BeginTransaction();
        done = true;
    });
    // Bounds the wait, so a lock left held ends in a failure after ten seconds instead of a test
    // that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(done) << "the lock stayed held after the failed request";
    // The thread uses local variables by reference, so it has to end before they do. After the
    // join the log can also be read without a race.
    other.join();
    EXPECT_EQ(Sent().back(), "BeginTransaction()");
}

TEST_F(RequestServices, ConcurrencyTwoThreadsNeverHaveTwoTransactionRequestsInFlight)
{
    // Both threads share this one service object, whose lock is what the test is about.
    const auto transactions = Transactions();
    // Each answer takes a moment, so that unserialised requests would overlap.
    requests->SetAnswer(u"Kelmar/TransactionService", u"InTransaction",
                        [](const Askwell::IDynamicRequest&, Holdwell::CoPtr<ZEPT::IEditProperties>& results) {
                            std::this_thread::sleep_for(std::chrono::microseconds(200));
                            // Builds a new property set for each answer, so the replies to the two
                            // threads share no state.
                            results = ZEPT::CreateEditProperties();
                            results->SetProperty(u"Result", Askwell::QueryValue(true));
                        });
    constexpr int kCalls = 50;
    // Both threads add to it, so a plain int would be a data race and could lose counts.
    std::atomic<int> answeredTrue{0};
    auto run = [&] {
        for (int i = 0; i < kCalls; ++i)
            answeredTrue += transactions->InTransaction() ? 1 : 0;
    };
    std::thread first(run);
    std::thread second(run);
    first.join();
    second.join();
    // Two threads with 50 calls make 100, and 100 true answers show that no reply was lost or
    // swapped for an empty one.
    EXPECT_EQ(answeredTrue.load(), 2 * kCalls);
    EXPECT_EQ(requests->GetExecuted().size(), static_cast<size_t>(2 * kCalls));
    // The highest number of requests open at the same time. Two overlapping calls would raise it
    // to 2, and the delay in the answer makes such an overlap likely if nothing prevents it.
    EXPECT_EQ(requests->GetMaxInFlight(), 1);
}

// Interface ids are a binary contract: a client built with one id cannot get the interface from a
// component that knows it by another. The expected values are therefore written out here and must
// not be regenerated.
TEST(RequestServiceInterfaces, TheInterfaceIdsAreTheSystemsOwn)
{
    const struct
    {
        const GUID& id;
        GUID expected;
    } cases[] = {
        {uuidT<IKeyService>::uuid(),
         {0x145D037C, 0x0861, 0x4362, {0x86, 0xFB, 0xFD, 0x67, 0xAB, 0x13, 0xE2, 0xDA}}},
        {uuidT<ITransactionService>::uuid(),
         {0x0B1BF518, 0xA53A, 0x418E, {0xBE, 0x85, 0x57, 0x53, 0x64, 0xBE, 0x85, 0x21}}},
        {uuidT<vosk::IDynamicServices>::uuid(),
         {0x43EC1D7D, 0x8002, 0x44BE, {0x98, 0x1C, 0xEE, 0x64, 0xB2, 0x92, 0x57, 0x89}}},
    };
    // The comparison covers the full 16 bytes, while the failure message prints just the first
    // field in hex, enough to tell the rows apart.
    for (const auto& c : cases)
        EXPECT_TRUE(IsEqualGUID(c.id, c.expected)) << std::hex << c.expected.Data1;
}

} // namespace
} // namespace KelmarDocTest
