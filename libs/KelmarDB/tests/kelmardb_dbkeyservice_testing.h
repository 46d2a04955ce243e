// What the tests of the local key service share on SQLite and on the PostgreSQL test
// server: the key-range store of the session (client U-KIM; U-DEPUTY represents
// U-KIM) with the service offered as the session's key generator, every key range
// handed back recorded on the way to the generators, and the checks both databases
// run.
#pragma once

#include "kelmardb_keyranges_testing.h"

#include "history/kelmardb_dbkeyservice.h"

#include <kelmardb_dbkeyservice.h>

#include <kelmar/testing/Raised.h>

namespace KelmarDBTest {

// The service, recording "MINKEY-MAXKEY@user" of every range given back.
class ReturnRecordingKeyService : public KelmarDB::DBKeyService
{
public:
    explicit ReturnRecordingKeyService(vosk::IServiceEnvironment* environment)
        : KelmarDB::DBKeyService(environment)
    {}

    void ReturnKeyRange(const String& blockType, const String& sessionID, const KelmarUser::UserID& userID,
                        const KelmarDoc::KeyRange& range) override
    {
        returned.push_back(Text(range.GetMinKey().GetNumber()) + "-" + Text(range.GetMaxKey().GetNumber()) +
                           "@" + Text(userID.Get()));
        KelmarDB::DBKeyService::ReturnKeyRange(blockType, sessionID, userID, range);
    }

    Strings returned;
};

inline Holdwell::CoPtr<ReturnRecordingKeyService> MakeKeyService(DocEnvironment& environment)
{
    const Holdwell::CoPtr<ReturnRecordingKeyService> service(
        new Holdwell::UnknownImplT<ReturnRecordingKeyService>(&environment), false);
    // The service replaces the recording generator of the store fixture.
    environment.ClearOffers();
    environment.Offer(uuidT<KelmarDoc::IKeyGenerator>::uuid(),
                      static_cast<KelmarDoc::IKeyGenerator*>(service.Get()));
    environment.Offer(uuidT<KelmarDoc::ILocalKeyService>::uuid(),
                      static_cast<KelmarDoc::ILocalKeyService*>(service.Get()));
    return service;
}

// A KEY_RANGES row as another tool may have written it; " " stands for no current key.
inline void AddKeyRangeRow(Tablora::IConnection& connection, const char16_t* user, const char16_t* blockType,
                           const std::string& minKey, const std::string& maxKey,
                           const std::string& currentKey, int active, const char16_t* suffix)
{
    using Value = Tablora::IParameters::Value;
    const auto insert = connection.CreateCommand();
    insert->SetTemplateCommandText(String(u"INSERT INTO {KEY_RANGES} (USERID, BLOCKTYPE, MINKEY, MAXKEY, "
                                          u"CURRENTKEY, ACTIVE, SUFFIX) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    Tablora::IParameters* params = insert->GetParams_();
    params->CreateParam_(u"USERID", Value(String(user)));
    params->CreateParam_(u"BLOCKTYPE", Value(String(blockType)));
    params->CreateParam_(u"MINKEY", Value(Wide(minKey)));
    params->CreateParam_(u"MAXKEY", Value(Wide(maxKey)));
    params->CreateParam_(u"CURRENTKEY", Value(Wide(currentKey)));
    params->CreateParam_(u"ACTIVE", Value(active));
    params->CreateParam_(u"SUFFIX", Value(String(suffix)));
    insert->Execute();
}

// "USERID|BLOCKTYPE|MINKEY|MAXKEY|CURRENTKEY|SUFFIX|ACTIVE" of every KEY_RANGES row.
inline Strings AllKeyRangeRows(const Tablora::IConnection& connection)
{
    return Rows(connection, u"SELECT USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, SUFFIX, ACTIVE FROM "
                            u"KEY_RANGES ORDER BY USERID, MINKEY");
}

inline std::string Describe(const KelmarDoc::UserKeyRange& range)
{
    return Text(range.GetUserID().Get()) + "|" + Text(range.GetMinKey().GetText()) + "|" +
           Text(range.GetMaxKey().GetText()) + "|" + Text(range.GetCurrentKey().GetText()) + "|" +
           (range.IsActive() ? "1" : "0");
}

inline Strings Describe(const KelmarDoc::UserKeyRangePtrArray& ranges)
{
    Strings out;
    for (int i = 0; i < ranges.Count(); ++i)
        out.push_back(Describe(*ranges[i]));
    return out;
}

// SetUserKeyRanges replaces the user's rows: " " for no current key or suffix, the
// empty user as "Common"; a list whose second row fails leaves the earlier rows.
inline void CheckUserKeyRangeRows(Tablora::IConnection& connection, KelmarDB::DBKeyService& service)
{
    using KelmarDoc::UserKeyRange;
    using KelmarDoc::UserKeyRangePtr;
    AddKeyRangeRow(connection, u"U-ANNA", u"DOC", DocKeyText(900), DocKeyText(999), " ", 1, u" ");
    KelmarDoc::UserKeyRangePtrArray ranges;
    ranges.Add(UserKeyRangePtr(new UserKeyRange(Uid(u"U-KIM"), BKey(1), BKey(10))));
    ranges.Add(
        UserKeyRangePtr(new UserKeyRange(Uid(u"U-KIM"), BKey(20, "X"), BKey(30, "X"), BKey(25, "X"), true)));
    service.SetUserKeyRanges(Uid(u"U-KIM"), ranges);
    const std::string anna = "U-ANNA|DOC|" + DocKeyText(900) + "|" + DocKeyText(999) + "| | |1";
    const Strings written = {anna, "U-KIM|DOC|" + DocKeyText(1) + "|" + DocKeyText(10) + "| | |0",
                             "U-KIM|DOC|" + DocKeyText(20) + "X|" + DocKeyText(30) + "X|" + DocKeyText(25) +
                                 "X|X|1"};
    EXPECT_EQ(AllKeyRangeRows(connection), written);

    KelmarDoc::UserKeyRangePtrArray read;
    ASSERT_TRUE(service.FindUserKeyRanges(Uid(u"U-KIM"), read, false));
    EXPECT_EQ(Describe(read),
              (Strings{"U-KIM|" + DocKeyText(1) + "|" + DocKeyText(10) + "||0",
                       "U-KIM|" + DocKeyText(20) + "X|" + DocKeyText(30) + "X|" + DocKeyText(25) + "X|1"}));

    // Two ranges of one MINKEY: the second insert breaks the primary key.
    KelmarDoc::UserKeyRangePtrArray clash;
    clash.Add(UserKeyRangePtr(new UserKeyRange(Uid(u"U-KIM"), BKey(40), BKey(50))));
    clash.Add(UserKeyRangePtr(new UserKeyRange(Uid(u"U-KIM"), BKey(40), BKey(60))));
    EXPECT_FALSE(KelmarTest::RaisedText([&] { service.SetUserKeyRanges(Uid(u"U-KIM"), clash); }).empty());
    EXPECT_EQ(AllKeyRangeRows(connection), written);
    EXPECT_FALSE(connection.InTransaction());

    service.SetUserKeyRanges(Uid(u"U-KIM"), {});
    EXPECT_EQ(AllKeyRangeRows(connection), Strings{anna});
    KelmarDoc::UserKeyRangePtrArray common;
    common.Add(UserKeyRangePtr(new UserKeyRange(Uid(u""), BKey(100), BKey(200))));
    service.SetUserKeyRanges(Uid(u""), common);
    EXPECT_EQ(AllKeyRangeRows(connection).front(),
              "Common|DOC|" + DocKeyText(100) + "|" + DocKeyText(200) + "| | |0");
    ASSERT_TRUE(service.FindUserKeyRanges(Uid(u""), u"DOC", read, false));
    EXPECT_EQ(Describe(read), Strings{"Common|" + DocKeyText(100) + "|" + DocKeyText(200) + "||0"});
}

// Suffixes that differ in letter case: the database orders the key columns by code
// point ("B" before "a"), as KeyT::CompareOrdinal does, for the range look-up by
// document key and for the filter of ranges not used up.
inline void CheckKeysCompareByCodePoint(Tablora::IConnection& connection, KelmarDB::DBKeyService& service)
{
    const std::string upper = DocKeyText(5) + "B", lower = DocKeyText(5) + "a";
    ASSERT_LT(KelmarDoc::BlockKey(Wide(upper)).CompareOrdinal(KelmarDoc::BlockKey(Wide(lower))), 0);
    // Ranges up to each key, the current key at the other.
    AddKeyRangeRow(connection, u"U-ANNA", u"DOC", DocKeyText(1), lower, upper, 1, u" ");
    AddKeyRangeRow(connection, u"U-KIM", u"DOC", DocKeyText(2), upper, lower, 1, u" ");

    // Only Anna's range reaches up to the lower-case key.
    KelmarDoc::UserKeyRange found;
    ASSERT_TRUE(service.FindKeyRangeByDocKey(KelmarDef::DocKey(Wide(lower)), found, true));
    EXPECT_EQ(Text(found.GetUserID().Get()), "U-ANNA");
    EXPECT_FALSE(
        service.FindUserKeyRangeByDocKey(Uid(u"U-KIM"), KelmarDef::DocKey(Wide(lower)), found, true));
    EXPECT_TRUE(service.FindUserKeyRangeByDocKey(Uid(u"U-KIM"), KelmarDef::DocKey(Wide(upper)), found, true));

    // Anna's current key lies below her max key, Kim's above his.
    KelmarDoc::UserKeyRangePtrArray ranges;
    EXPECT_TRUE(service.FindUserKeyRanges(Uid(u"U-ANNA"), u"DOC", ranges, true));
    EXPECT_EQ(ranges.Count(), 1);
    EXPECT_FALSE(service.FindUserKeyRanges(Uid(u"U-KIM"), u"DOC", ranges, true));
    EXPECT_TRUE(ranges.IsEmpty());
}

// The store fixture on SQLite with the service on its environment.
class KeyServiceStore : public KeyRangeStore
{
protected:
    void SetUp() override
    {
        KeyRangeStore::SetUp();
        service = MakeKeyService(*session->environment);
    }
    void TearDown() override
    {
        service = nullptr;
        KeyRangeStore::TearDown();
    }

    Holdwell::CoPtr<ReturnRecordingKeyService> service;
};

} // namespace KelmarDBTest
