// The key-range requests at the protocol level, against the scripted server over HTTP
// on loopback: what "GetKeyRange", "ReturnKeyRanges" and "MergeUserKeyRanges" write,
// the return request's assertions, and every path of the two readers.
#include "kelmarnetcli_TestSupport.h"

#include <kelmarnetcli_request_getkeyrange.h>
#include <kelmarnetcli_request_mergeuserkeyranges.h>
#include <kelmarnetcli_request_returnkeyrange.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
using BlockKey = KelmarDef::KeyT<KelmarDef::BlockKeyTraits>;
using RangePtr = Holdwell::RefPtr<KelmarDoc::KeyRange>;
using UserRangePtr = Holdwell::RefPtr<KelmarDoc::UserKeyRange>;

// Forwards the arguments to the constructor of Holdwell::AutoObject, which joins the request class
// to RefObject, so one helper can build all three kinds of request although their constructors
// differ.
template <class Kind, class... A>
Holdwell::AutoPtr<Kind> MakeKind(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// An empty key comes out as an empty string, which is how the tables below write "no key".
std::string KeyText(const BlockKey& key)
{
    return Text(Str(key.GetText()));
}

// What Execute(true) raised; empty when it returned.
std::string Executed(ClientRequest& request, std::optional<bool>& result)
{
    // Clearing first matters because the lambda assigns only when Execute returns. After a raise
    // the optional stays empty, so a value left by an earlier call cannot pass for this one's.
    result.reset();
    return KelmarTest::RaisedTextOr([&] { result = request.Execute(true); }, "");
}

class KeyRangeRequests : public ::testing::Test
{
protected:
    // The order counts: the logon script must be in place before OpenAt connects, and the
    // answering object is set up on the server only once the connection exists.
    KeyRangeRequests()
    {
        server.SetScript(LogonScript());
        connection = OpenAt(server);
        answer.emplace(server);
    }
    // The body lines of the last request the server received.
    std::string LastBody() const { return BodyLines(server.Received().back()); }

    // Declared first and so destroyed last: the answering object and then the connection go while
    // the server still exists.
    ScriptedKelmarServer server;
    NetConnectionPtr connection;
    // Optional so that it can be built in the constructor body, after the connection is opened,
    // and not during member initialisation.
    std::optional<Answering> answer;
};

TEST_F(KeyRangeRequests, GetKeyRangeAlwaysWritesTypeAndCountInDecimal)
{
    const struct
    {
        const char* type; // null: SetType not called
        int count;
        std::string body;
    } cases[] = {
        {"DOC", 10, "  <GetKeyRange Type=\"DOC\" Count=\"10\"/>\r\n"},
        {nullptr, 10, "  <GetKeyRange Type=\"\" Count=\"10\"/>\r\n"},
        {"DOC", 0, "  <GetKeyRange Type=\"DOC\" Count=\"0\"/>\r\n"},
        {"DOC", -3, "  <GetKeyRange Type=\"DOC\" Count=\"-3\"/>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto request = MakeKind<R::GetKeyRange::Request>(connection.Get(), c.count);
        EXPECT_EQ("GetKeyRange", Text(request->GetRequestType()));
        // Without SetType the attribute is still expected, as Type="". Zero and negative counts
        // are likewise written as given, not refused.
        if (c.type)
            request->SetType(Wide(c.type));
        request->Execute(false);
        // The comparison is exact, so the two-space indent, the order of the attributes and the
        // closing CRLF are all pinned.
        EXPECT_EQ(c.body, LastBody());
    }
}

// Keys are normalised on reading: " DOC     7" loses its leading blank and is padded to "DOC
// 00000007". Unknown attributes are ignored, unknown elements raise. When one KeyRange is nested
// in another, the inner one's keys win, 5 to 6 over the outer 1 to 2.
TEST_F(KeyRangeRequests, GetKeyRangeReadsBothKeysWhereverTheRangeStands)
{
    const struct
    {
        std::string inner;
        // Value is missed before Value2, so an element with neither attribute names Value.
        std::string raised;
        // Counts only in rows that raise nothing; in the others it is a filler. An empty answer is
        // no error: Execute returns false and the keys stay empty.
        bool result;
        std::string first;
        std::string last;
    } cases[] = {
        {"<KeyRange Value=\"DOC     00000001\" Value2=\"DOC     00000010\" Other=\"x\"/>", "", true,
         "DOC     00000001", "DOC     00000010"},
        {"<KeyRange Value=\" DOC     7\" Value2=\"DOC     9\"/>", "", true, "DOC     00000007",
         "DOC     00000009"},
        {"<KeyRange Value=\"DOC     00000001\" Value2=\"DOC     00000002\"><KeyRange Value=\"DOC     "
         "00000005\" "
         "Value2=\"DOC     00000006\"/></KeyRange>",
         "", true, "DOC     00000005", "DOC     00000006"},
        {"<KeyRange Value2=\"DOC     00000010\"/>", "Missing attribute 'Value' for element 'KeyRange'.",
         false, "", ""},
        {"<KeyRange/>", "Missing attribute 'Value' for element 'KeyRange'.", false, "", ""},
        {"<KeyRange Value=\"DOC     00000001\"/>", "Missing attribute 'Value2' for element 'KeyRange'.",
         false, "", ""},
        {"<Range Value=\"DOC     00000001\" Value2=\"DOC     00000002\"/>", "Unrecognized element 'Range'.",
         false, "", ""},
        {"", "", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        answer->Set(c.inner);
        const auto request = MakeKind<R::GetKeyRange::Request>(connection.Get(), 10);
        request->SetType(u"DOC");
        std::optional<bool> result;
        EXPECT_EQ(c.raised, Executed(*request, result));
        if (c.raised.empty()) {
            // Compares a bool with an optional, and an empty optional equals neither true nor
            // false, so this also proves that Execute returned.
            EXPECT_EQ(c.result, result);
        }
        BlockKey first;
        BlockKey last;
        // Read after failures too: an answer with Value but no Value2 must leave both keys empty,
        // not just the last.
        request->GetKeys(first, last);
        EXPECT_EQ(c.first, KeyText(first));
        EXPECT_EQ(c.last, KeyText(last));
    }
    // All rows share one connection, so an answer that cannot be read must not close it.
    EXPECT_TRUE(connection->IsOpen());
}

TEST_F(KeyRangeRequests, ReturnKeyRangesWritesTheRangesInTheOrderAdded)
{
    const auto request = MakeKind<R::ReturnKeyRange::Request>(connection.Get());
    EXPECT_EQ("ReturnKeyRanges", Text(request->GetRequestType()));
    EXPECT_FALSE(request->RequestOutputExpected());
    // The higher range, 21 to 30, is added before 1 to 10, so a request that sorted its ranges
    // would fail the body check below.
    request->AddRange(
        RangePtr(new KelmarDoc::KeyRange(BlockKey(u"DOC     00000021"), BlockKey(u"DOC     00000030"))));
    request->AddRange(
        RangePtr(new KelmarDoc::KeyRange(BlockKey(u"DOC     00000001"), BlockKey(u"DOC     00000010"))));
    EXPECT_EQ(2, request->GetRangeCount());
    // An empty answer is a success here, whereas GetKeyRange returns false for one.
    answer->Set("");
    EXPECT_TRUE(request->Execute(true));
    EXPECT_EQ("  <KeyRanges>\r\n"
              "    <KeyRange Value=\"DOC     00000021\" Value2=\"DOC     00000030\"/>\r\n"
              "    <KeyRange Value=\"DOC     00000001\" Value2=\"DOC     00000010\"/>\r\n"
              "  </KeyRanges>\r\n",
              LastBody());

    RangePtr reversed(new KelmarDoc::KeyRange);
    // SetRange takes the keys in the wrong order without raising, which leaves the refusal to
    // AddRange.
    reversed->SetRange(BlockKey(u"DOC     00000030"), BlockKey(u"DOC     00000021"));
    const struct
    {
        const char* name;
        RangePtr range;
        // The text of the asserted expression as it appears in the message. A null range and an
        // empty one fail the same assertion, a reversed one gets past it and fails the next.
        std::string condition;
    } refused[] = {
        {"no range", RangePtr(), "!pRange.IsEmpty() && !pRange->IsEmpty()"},
        {"an empty range", RangePtr(new KelmarDoc::KeyRange), "!pRange.IsEmpty() && !pRange->IsEmpty()"},
        {"first after last", reversed, "pRange->IsValidRange()"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string raised = KelmarTest::RaisedText([&] { request->AddRange(c.range); });
        // Searches for a part of the message, since it carries the source file's name as well as
        // the condition.
        EXPECT_NE(std::string::npos, raised.find(c.condition)) << raised;
        EXPECT_NE(std::string::npos, raised.find("kelmarnetcli_request_returnkeyrange")) << raised;
    }
    // Still the two ranges from above: a refused range is not added.
    EXPECT_EQ(2, request->GetRangeCount());
}

TEST_F(KeyRangeRequests, MergeUserKeyRangesWritesEveryRangeButNotTheUser)
{
    R::MergeUserKeyRanges::Request::RangeArray ranges;
    ranges.Add(
        UserRangePtr(new KelmarDoc::UserKeyRange(KelmarUser::UserID(u"U-KIM"), BlockKey(u"DOC     00000001"),
                                                 BlockKey(u"DOC     00000010"), BlockKey(), false)));
    ranges.Add(UserRangePtr(
        new KelmarDoc::UserKeyRange(KelmarUser::UserID(u"U-KIM"), BlockKey(u"DOC     00000011"),
                                    BlockKey(u"DOC     00000020"), BlockKey(u"DOC     00000012"), true)));
    // The user goes in beside the ranges, and each range holds the same user again, yet the body
    // names neither.
    const auto request =
        MakeKind<R::MergeUserKeyRanges::Request>(connection.Get(), KelmarUser::UserID(u"U-KIM"), ranges);
    EXPECT_EQ("MergeUserKeyRanges", Text(request->GetRequestType()));
    request->Execute(false);
    // The first range has no current key, and the attribute is still written, as CurrentKey="".
    EXPECT_EQ(
        "  <MergeUserKeyRanges>\r\n"
        "    <Range MinKey=\"DOC     00000001\" MaxKey=\"DOC     00000010\" CurrentKey=\"\" "
        "Active=\"false\"/>\r\n"
        "    <Range MinKey=\"DOC     00000011\" MaxKey=\"DOC     00000020\" CurrentKey=\"DOC     00000012\" "
        "Active=\"true\"/>\r\n"
        "  </MergeUserKeyRanges>\r\n",
        LastBody());
}

TEST_F(KeyRangeRequests, MergeUserKeyRangesReadsTheResultAndTheServersRanges)
{
    // Left open on purpose: each row appends its own further attributes and closes the element.
    const std::string range = "<Range MinKey=\"DOC     00000001\" MaxKey=\"DOC     00000010\" ";
    const struct
    {
        std::string inner;
        std::string raised;
        // What Execute returns, which is not the server's verdict: for Result="false" Execute
        // returns true and GetResult false.
        bool executed;
        // Checked after a raise as well. Result is taken before the child elements are read, so a
        // bad Range inside Result="true" raises and still leaves true.
        bool result;
        std::string ranges; // "min-max-current-active;" a range
    } cases[] = {
        {"<MergeUserKeyRanges Result=\"true\"/>", "", true, true, ""},
        {"<MergeUserKeyRanges Result=\"yes\"/>", "", true, true, ""},
        {"<MergeUserKeyRanges Result=\"1\"/>", "", true, true, ""},
        {"<MergeUserKeyRanges Result=\"false\"/>", "", true, false, ""},
        {"<MergeUserKeyRanges Result=\"true\" Other=\"x\">" + range +
             "CurrentKey=\"DOC     3\" Active=\"true\" Other=\"y\"/></MergeUserKeyRanges>",
         "", true, true, "DOC     00000001-DOC     00000010-DOC     00000003-1;"},
        {"<MergeUserKeyRanges Result=\"true\">" + range + "Active=\"false\"/></MergeUserKeyRanges>", "", true,
         true, "DOC     00000001-DOC     00000010--0;"},
        {"<MergeUserKeyRanges Result=\"true\"><Group>" + range +
             "Active=\"no\"/></Group></MergeUserKeyRanges>",
         "Unrecognized element 'Group'.", false, true, ""},
        {"<MergeUserKeyRanges Result=\"true\">" + range + "/></MergeUserKeyRanges>",
         "Missing attribute 'Active' for element 'Range'.", false, true, ""},
        {"<MergeUserKeyRanges Result=\"true\"><Range MaxKey=\"DOC     00000010\"/></MergeUserKeyRanges>",
         "Missing attribute 'MinKey' for element 'Range'.", false, true, ""},
        {"<MergeUserKeyRanges Result=\"true\">" + range + "Active=\"maybe\"/></MergeUserKeyRanges>",
         "Attribute 'Active' of element 'Range' may not have value 'maybe'.", false, true, ""},
        {"<MergeUserKeyRanges/>", "Missing attribute 'Result' for element 'MergeUserKeyRanges'.", false,
         false, ""},
        {"<MergeUserKeyRanges Result=\"maybe\"/>",
         "Attribute 'Result' of element 'MergeUserKeyRanges' may not have value 'maybe'.", false, false, ""},
        {range + "Active=\"true\"/>", "Element 'Range' is not valid as root element.", false, false, ""},
        {"<MergeUserKeyRanges Result=\"true\"><MergeUserKeyRanges Result=\"true\"/></MergeUserKeyRanges>",
         "Element 'MergeUserKeyRanges' must be a root element.", false, true, ""},
        {"", "", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        answer->Set(c.inner);
        // Built with no ranges of its own, so whatever is read back below came from the answer.
        const auto request = MakeKind<R::MergeUserKeyRanges::Request>(
            connection.Get(), KelmarUser::UserID(u"U-KIM"), R::MergeUserKeyRanges::Request::RangeArray());
        std::optional<bool> executed;
        EXPECT_EQ(c.raised, Executed(*request, executed));
        if (c.raised.empty()) {
            EXPECT_EQ(c.executed, executed);
        }
        EXPECT_EQ(c.result, request->GetResult());
        std::string read;
        const auto ranges = request->GetUserKeyRanges();
        for (int i = 0; i < ranges.Count(); ++i) {
            // The answer carries no user, so the ranges must get theirs from the request.
            EXPECT_EQ("U-KIM", Text(Str(ranges[i]->GetUserID().Get())));
            // A missing CurrentKey is allowed and leaves nothing between two dashes: 1 to 10,
            // inactive, reads "DOC     00000001-DOC     00000010--0;".
            read += KeyText(ranges[i]->GetMinKey()) + "-" + KeyText(ranges[i]->GetMaxKey()) + "-" +
                    KeyText(ranges[i]->GetCurrentKey()) + "-" + (ranges[i]->IsActive() ? "1" : "0") + ";";
        }
        // After a raise the ranges read so far are not compared.
        if (c.raised.empty()) {
            EXPECT_EQ(c.ranges, read);
        }
    }
    EXPECT_TRUE(connection->IsOpen());
}

} // namespace
