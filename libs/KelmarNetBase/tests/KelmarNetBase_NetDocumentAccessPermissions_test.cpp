/*
 * Checks what a document's permission record answers about reading, writing and changing
 * permissions, for the user and for everyone. Most records come from Make with explicit levels;
 * one comes from Default, and the last test looks at the key a record hands back.
 */
#include <KelmarNetBase_NetDocumentAccessPermissions.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using KelmarDef::AccessType;
using KelmarNet::NetDocumentAccessPermissions;

const NetDocumentAccessPermissions::Key kKey(u"DOC", u"7");

// The user's level comes before everyone's. Both have the same type, so swapped arguments would
// still compile.
Holdwell::AutoPtr<NetDocumentAccessPermissions> Make(const NetDocumentAccessPermissions::Key& key,
                                                     AccessType user, AccessType everyone, bool change)
{
    return Holdwell::AutoPtr<NetDocumentAccessPermissions>(
        new Holdwell::AutoObject<NetDocumentAccessPermissions, Holdwell::RefObject>(key, user, everyone,
                                                                                    change));
}

TEST(KelmarNetBaseNetDocumentAccessPermissions, AnswersFollowTheAccessLevels)
{
    const struct
    {
        AccessType user, everyone;
        // Serves as constructor argument and as the expected answer of CanChangePermission.
        bool change;
        bool read, write, everyoneRead, everyoneWrite;
    } cases[] = {
        {KelmarDef::None, KelmarDef::None, false, false, false, false, false},
        {KelmarDef::Read, KelmarDef::Read, true, true, false, true, false},
        {KelmarDef::Write, KelmarDef::Write, false, false, true, false, false},
        {KelmarDef::Full, KelmarDef::Full, true, true, true, true, true},
    };
    // Read and Write are separate rights, not steps on a scale: with Write, CanWrite is true and
    // CanRead false, and only Full grants both. The right to change permissions follows its own
    // flag, and everyone is refused it even at Full with the flag set.
    for (const auto& c : cases) {
        const auto record = Make(kKey, c.user, c.everyone, c.change);
        EXPECT_EQ(c.read, record->CanRead()) << c.user;
        EXPECT_EQ(c.write, record->CanWrite()) << c.user;
        EXPECT_EQ(c.everyoneRead, record->CanEveryoneRead()) << c.everyone;
        EXPECT_EQ(c.everyoneWrite, record->CanEveryoneWrite()) << c.everyone;
        EXPECT_EQ(c.change, record->CanChangePermission());
        EXPECT_FALSE(record->CanEveryoneChangePermission());
    }
}

TEST(KelmarNetBaseNetDocumentAccessPermissions, DefaultGivesOneAccessToAll)
{
    // The single level applies to the user and to everyone alike, and no right to change
    // permissions comes with it.
    const Holdwell::AutoPtr<NetDocumentAccessPermissions> record =
        NetDocumentAccessPermissions::Default(kKey, KelmarDef::Read);
    ASSERT_NE(nullptr, record.Get());
    EXPECT_TRUE(record->CanRead());
    EXPECT_TRUE(record->CanEveryoneRead());
    EXPECT_FALSE(record->CanWrite());
    EXPECT_FALSE(record->CanEveryoneWrite());
    EXPECT_FALSE(record->CanChangePermission());
    EXPECT_FALSE(record->CanEveryoneChangePermission());
}

TEST(KelmarNetBaseNetDocumentAccessPermissions, KeyComesBackInNormalForm)
{
    // The number is given without leading zeros. The record returns it filled to eight digits, 7
    // becoming 00000007, after DOC padded to eight characters, and the short form still compares
    // equal.
    const NetDocumentAccessPermissions::Key key(u"DOC     7");
    const auto record = Make(key, KelmarDef::Read, KelmarDef::None, false);
    EXPECT_EQ(std::u16string(u"DOC     00000007"), record->GetKey().GetText().c_str());
    EXPECT_TRUE(record->GetKey() == key);
}

} // namespace
