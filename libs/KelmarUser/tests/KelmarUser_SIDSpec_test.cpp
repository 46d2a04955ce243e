/*
 * Checks the value type that names a trustee by a kind (user, group or everyone) and an id: its
 * order, its hash, its use as a key in a hash table, and the text forms of the kinds. The tests
 * hang together through one rule: for everyone the id does not count, so comparison, hash and
 * table look-up all have to ignore it. The last test stands apart and reads one message text in
 * two languages.
 */
#include <KelmarUser_SIDSpec.h>

#include "KelmarUser_Resources.h"

#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/Text.h>
#include <vosk_HashTables.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace {

using namespace KelmarUser;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using StringW = Textura::StringT<char16_t>;

// Reduces a comparison to -1, 0 or 1, so that the tests rest on its sign and not on its size: for
// -7 it is 0 - 1 = -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

SIDSpec User(const char16_t* id)
{
    return SIDSpec::UID(UserID(StringW(id)));
}
SIDSpec Group(const char16_t* id)
{
    return SIDSpec::GID(GroupID(StringW(id)));
}

TEST(SIDSpec, ComparisonOrdersUsersGroupsEveryone)
{
    struct Case
    {
        SIDSpec a, b;
        int sign;
    };
    const Case cases[] = {
        {User(u"x"), Group(u"x"), -1}, // one id text: the user first
        {Group(u"a"), SIDSpec::Everyone(), -1},
        {User(u"zzz"), Group(u"aaa"), -1}, // the kind decides before the value
        {User(u"a"), User(u"b"), -1},
        {User(u"Anna"), User(u"anna"), -1}, // letter case counts
        {User(u"anna"), User(u"anna"), 0},
        {SIDSpec::Everyone(), SIDSpec(tEveryone, TrusteeID(StringW(u"whatever"))), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(SIDSpec::Compare(c.a, c.b)), c.sign);
        // Swapping the operands must turn the sign, and operator== must agree with a result of 0;
        // a sorted table and a hash table would otherwise disagree about the same keys.
        EXPECT_EQ(Sign(SIDSpec::Compare(c.b, c.a)), -c.sign);
        EXPECT_EQ(c.a == c.b, c.sign == 0);
    }
}

TEST(SIDSpec, HashValues)
{
    EXPECT_EQ(SIDSpec::Everyone().GetHashValue(), 64); // rotl(2, 5)
    // Equal keys need equal hashes: the id is ignored here because comparison ignores it too.
    EXPECT_EQ(SIDSpec(tEveryone, TrusteeID(StringW(u"ignored"))).GetHashValue(), 64);
    EXPECT_EQ(User(u"").GetHashValue(), 0);
    // With an empty id only the kind is left: 1 rotated left by 5 is 32, and the user's 0 stays 0.
    EXPECT_EQ(Group(u"").GetHashValue(), 32);
    EXPECT_NE(User(u"x").GetHashValue(), Group(u"x").GetHashValue());

    // A fixed seed gives the same 1000 ids in each run. They have 0 to 11 units of any 16-bit
    // value, lone surrogates and zeros included, which is why the length is passed along instead
    // of being found from a terminator.
    std::mt19937 random(7);
    for (int i = 0; i < 1000; ++i) {
        std::u16string id;
        for (int n = random() % 12; n > 0; --n)
            id += static_cast<char16_t>(random() % 0x10000);
        const SIDSpec sid(static_cast<SIDSpecTypeEnum>(random() % 3),
                          TrusteeID(StringW(id.c_str(), int(id.size()))));
        // The hash is a signed number, so a mixed value with its top bit set would come out
        // negative.
        EXPECT_GE(sid.GetHashValue(), 0);
    }
}

TEST(SIDSpec, AccessControlTablesFindEntriesByTrustee)
{
    vosk::HashTableT<SIDSpec, Attribute_SIDSpec> table;
    table.Add(User(u"u1"));
    table.Add(Group(u"u1"));
    table.Add(SIDSpec::Everyone());
    EXPECT_FALSE(table.Add(Group(u"u1"))); // held once
    // Four additions leave three entries: user and group "u1" share their id text but are
    // different keys, and the second group "u1" is turned away.
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_TRUE(table.Contains(User(u"u1")));
    EXPECT_FALSE(table.Contains(User(u"U1")));
    // Found although the id differs from the stored entry, since neither hash nor comparison looks
    // at it for everyone.
    EXPECT_TRUE(table.Contains(SIDSpec(tEveryone, TrusteeID(StringW(u"x")))));
}

TEST(SIDSpecTypeEnum, TextForms)
{
    const struct
    {
        SIDSpecTypeEnum kind;
        const char* text;
    } forms[] = {{tUID, "tUID"}, {tGID, "tGID"}, {tEveryone, "tEveryone"}};
    for (const auto& form : forms) {
        EXPECT_EQ(Narrow(EnumToStringA(form.kind)), form.text);
        const StringW wide = EnumToStringW(form.kind);
        const std::string text(form.text);
        EXPECT_EQ(Wide(wide), std::u16string(text.begin(), text.end()));
        // Both start at a value that is no kind, so a conversion that reported success without
        // writing would be noticed.
        SIDSpecTypeEnum narrowOut = static_cast<SIDSpecTypeEnum>(-1), wideOut = narrowOut;
        EXPECT_TRUE(StringAToEnum(Textura::StringT<char>(form.text), narrowOut));
        EXPECT_TRUE(StringWToEnum(wide, wideOut));
        EXPECT_EQ(narrowOut, form.kind);
        EXPECT_EQ(wideOut, form.kind);
    }
    // Numbers on either side of the three kinds give an empty text and raise nothing.
    EXPECT_TRUE(EnumToStringW(static_cast<SIDSpecTypeEnum>(3)).IsEmpty());
    EXPECT_TRUE(EnumToStringA(static_cast<SIDSpecTypeEnum>(-1)).IsEmpty());

    // Only the exact spelling is read: other case, a trailing blank, an empty text and the name
    // without its "t" all fail, and the output keeps the value it had.
    for (const char16_t* text : {u"tuid", u"TUID", u"tUID ", u"", u"Everyone"}) {
        SIDSpecTypeEnum out = tGID;
        EXPECT_FALSE(StringWToEnum(StringW(text), out));
        EXPECT_EQ(out, tGID);
    }
}

TEST(SIDSpecTypeEnum, EnumerationsYieldEachFormOnce)
{
    // Multisets, because a set would hide a form that is delivered twice. The order of delivery
    // does not matter.
    std::multiset<std::string> narrow, wide;
    for (auto it = SIDSpecTypeEnum_GetEnumStringsA(); !it.AtEnd(); it.Next())
        narrow.insert(Narrow(it.c_At()));
    for (auto it = SIDSpecTypeEnum_GetEnumStringsW(); !it.AtEnd(); it.Next()) {
        const std::u16string text = Wide(it.c_At());
        wide.insert(std::string(text.begin(), text.end()));
    }
    const std::multiset<std::string> expected = {"tEveryone", "tGID", "tUID"};
    EXPECT_EQ(narrow, expected);
    EXPECT_EQ(wide, expected);
}

TEST(KelmarUserStrings, FollowTheLanguageSetting)
{
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_EQ(Wide(Private::LoadStringW(Private::IDS_DUPLICATE_USER_NAME, "IDS_DUPLICATE_USER_NAME")),
              u"Benutzer mit doppeltem Namen %s konnte nicht angelegt werden");
    // The same id is read again after the switch, so a text kept from the first call would fail
    // here. The %s is still in both texts: loading does not fill it in.
    KelmarTest::SetResourceLanguage(u"ENU");
    EXPECT_EQ(Wide(Private::LoadStringW(Private::IDS_DUPLICATE_USER_NAME, "IDS_DUPLICATE_USER_NAME")),
              u"Could not create user with duplicate name %s");
}

} // namespace
