// The save scenarios, run on SQLite and on the PostgreSQL test server: each case
// saves one set of changes on a fresh fixture and reads the tables back.
#pragma once

#include "kelmaruserbackend_storetesting.h"

#include <kelmar/testing/Raised.h>

#include <functional>

namespace KelmarUserBackendTest {

using Select = std::function<Strings(const std::string&)>;

// Every row of the tables a save writes, for "nothing changed".
inline Strings Everything(const Select& select)
{
    // The table name in front of each row keeps equal rows of different tables apart. The queries
    // have no ORDER BY, so `select` has to return rows in a repeatable order for two snapshots to
    // compare equal.
    Strings all;
    for (const char* table :
         {"USERS", "GROUPS", "USERS_GROUPS", "TRUSTED_USERS", "REPRESENTED_USERS", "USERSESSIONS",
          "DOCUMENT_PERMISSIONS2", "TABLE_PERMISSIONS2", "EFFECTIVE_USER_PERMISSION", "PERMISSION_LOG"})
        for (const std::string& row : select(std::string("SELECT * FROM ") + table))
            all.push_back(std::string(table) + ":" + row);
    return all;
}

// Reads the whole log, not just what the last save added, so comparing it with a case's lines
// relies on a fixture whose log starts empty.
inline Strings LogLines(const Select& select)
{
    return select("SELECT USERID || ': ' || USERACTION FROM PERMISSION_LOG");
}

using ChangesPtr = Holdwell::CoPtr<Changes>;

// One scenario: who saves, what the save holds and what must come of it. Leaving `error`, `rows`
// and `log` all empty describes a save that is accepted and changes nothing.
struct SaveCase
{
    const char* name;
    const char* client;
    const char* session;
    // Fills a newly made, empty change set; sets it does not touch stay as they were created.
    std::function<void(Changes&)> build;
    std::string error;                                 // empty: accepted
    std::vector<std::pair<std::string, Strings>> rows; // read after the save
    Strings log;                                       // the new lines; with an error nothing changes
};

// The digest carol has before a save; the update that brings no password expects to read it back.
inline const std::string kCarolDigest = Digest("carol", "pw");

inline std::vector<SaveCase> SaveCases()
{
    // The lambdas that use this copy it, because they run after this function has returned.
    const std::string bobNew = Digest("bob", "new");
    // Expected rows are absolute, not differences, so they hold only on a fresh fixture. Columns
    // are joined by '|', and '~' is what reads back for a password that was never given and for an
    // empty description, which the log still writes as Descr=''.
    return {
        {"an administrator deletes bob",
         "admin",
         "S-admin",
         [](Changes& c) {
             // The change set names just the membership and the user, yet the expected rows also
             // show bob gone from the trust, representation, session and permission tables, while
             // the entries of group G1 stay.
             c.deletedMemberships = {Membership("bob", "G1")};
             c.deletedUsers = {StringW(u"bob")};
         },
         "",
         {{"SELECT ID FROM USERS", {"admin", "carol", "dave"}},
          {"SELECT * FROM USERS_GROUPS", {"admin|GA"}},
          {"SELECT * FROM TRUSTED_USERS", {}},
          {"SELECT * FROM REPRESENTED_USERS", {}},
          {"SELECT ID FROM USERSESSIONS", {"S-admin"}},
          {"SELECT * FROM DOCUMENT_PERMISSIONS2", {"D1|1|G1|2"}},
          {"SELECT * FROM TABLE_PERMISSIONS2", {"T1|1|G1|1"}},
          {"SELECT * FROM EFFECTIVE_USER_PERMISSION", {}}},
         {"admin: User 'bob' removed", "admin: User 'bob' removed from group 'G1'"}},
        {"a new user with a password",
         "admin",
         "S-admin",
         [](Changes& c) {
             // The pair holds the old password, then the new digest. A user being created has no
             // old one, so it is empty, and the save logs the password and the user as two lines.
             c.dirtyUsers = {UserRow("erin", "erin", "Erin", true, {{"", Digest("erin", "pw")}})};
         },
         "",
         {{"SELECT ID, NAME, DESCR, PASSWD FROM USERS WHERE ID='erin'",
           {"erin|erin|Erin|" + Digest("erin", "pw")}}},
         {"admin: Password changed: UserID='erin'",
          "admin: User added: UserID='erin', Name='erin', Descr='Erin'"}},
        {"a new user without a password",
         "admin",
         "S-admin",
         [](Changes& c) { c.dirtyUsers = {UserRow("erin", "erin", "", true)}; },
         "",
         {{"SELECT ID, NAME, DESCR, PASSWD FROM USERS WHERE ID='erin'", {"erin|erin|~|~"}}},
         {"admin: User added: UserID='erin', Name='erin', Descr=''"}},
        {"an update without a password keeps it",
         "admin",
         "S-admin",
         [](Changes& c) { c.dirtyUsers = {UserRow("carol", "carol", "Carol K.", false)}; },
         "",
         {{"SELECT NAME, DESCR, PASSWD FROM USERS WHERE ID='carol'", {"carol|Carol K.|" + kCarolDigest}}},
         {"admin: User updated: UserID='carol', Name='carol', Descr='Carol K.'"}},
        {"a wrong old password in the third row undoes everything",
         "admin",
         "S-admin",
         [](Changes& c) {
             // These deletions and the rows of dave and frank are valid by themselves. They share
             // the save with carol's bad row so that the unchanged tables prove the whole save is
             // one transaction, not a row-by-row one.
             c.deletedMemberships = {Membership("bob", "G1")};
             c.deletedGroups = {StringW(u"G1")};
             c.dirtyUsers = {UserRow("dave", "dave", "D.", false), UserRow("frank", "frank", "", true),
                             UserRow("carol", "carol", "Carol", false, {{"bad", Digest("carol", "x")}})};
         },
         "Could not change password for user ID='carol' because an old password was not correctly specified",
         {},
         {}},
        {"a save with no sets", "admin", "S-admin", [](Changes&) {}, "", {}, {}},
        {"bob renames himself",
         "bob",
         "S-bob",
         [](Changes& c) { c.dirtyUsers = {UserRow("bob", "robert", "Bob", false)}; },
         "User 'bob' may not change users and groups: only members of the group ADMINISTRATOR may.",
         {},
         {}},
        {"bob creates a user",
         "bob",
         "S-bob",
         [](Changes& c) { c.dirtyUsers = {UserRow("mallory", "mallory", "", true)}; },
         "User 'bob' may not change users and groups: only members of the group ADMINISTRATOR may.",
         {},
         {}},
        {"bob makes himself an administrator",
         "bob",
         "S-bob",
         [](Changes& c) { c.insertedMemberships = {Membership("bob", "GA")}; },
         "User 'bob' may not change users and groups: only members of the group ADMINISTRATOR may.",
         {},
         {}},
        {"bob changes his password with the old one",
         "bob",
         "S-bob",
         [bobNew](Changes& c) {
             // Name and description equal the stored ones, so the password is all that changes;
             // with the old digest given, bob needs no administrator rights. The renaming case
             // above differs in the name and is refused.
             c.dirtyUsers = {UserRow("bob", "bob", "Bob", false, {{Digest("bob", "pw"), bobNew}})};
         },
         "",
         {{"SELECT PASSWD FROM USERS WHERE ID='bob'", {bobNew}}},
         {"bob: Password changed: UserID='bob'", "bob: User updated: UserID='bob', Name='bob', Descr='Bob'"}},
        {"bob's session proof does not replace his old password",
         "bob",
         "S-bob",
         [bobNew](Changes& c) {
             // The proof joins the session id with the new digest. It is accepted from an
             // administrator below, but from bob it counts as no old password, and the refusal is
             // the one about administrator rights, not the one about a wrong old password.
             c.dirtyUsers = {
                 UserRow("bob", "bob", "Bob", false,
                         {{U8(KelmarUser::EncryptUserNamePassword(W("S-bob"), W(bobNew))), bobNew}})};
         },
         "User 'bob' may not change users and groups: only members of the group ADMINISTRATOR may.",
         {},
         {}},
        {"the administrator's session proof sets carol's password",
         "admin",
         "S-admin",
         [](Changes& c) {
             // The same digest goes into the proof and into the row as the new password; carol's
             // old digest appears nowhere, so the administrator need not know it.
             const std::string digest = Digest("carol", "new");
             c.dirtyUsers = {
                 UserRow("carol", "carol", "Carol", false,
                         {{U8(KelmarUser::EncryptUserNamePassword(W("S-admin"), W(digest))), digest}})};
         },
         "",
         {{"SELECT PASSWD FROM USERS WHERE ID='carol'", {Digest("carol", "new")}}},
         {"admin: Password changed: UserID='carol'",
          "admin: User updated: UserID='carol', Name='carol', Descr='Carol'"}},
        {"a row without a user id",
         "admin",
         "S-admin",
         [](Changes& c) { c.dirtyUsers = {UserRow("", "ghost", "", true)}; },
         "Could not save users and groups: 'UserID' is empty in a row of 'DirtyUsers'.",
         {},
         {}},
        {"a new group without a name",
         "admin",
         "S-admin",
         [](Changes& c) { c.dirtyGroups = {GroupRow("G9", "", true)}; },
         "Could not save users and groups: 'Name' is empty in a row of 'DirtyGroups'.",
         {},
         {}},
    };
}

// Runs one case against a fixture that no other case has used, with `select` reading the same
// database the fixture saves to.
inline void RunSaveCase(const SaveCase& c, StoreFixture& fixture, const Select& select)
{
    // Comes before the snapshot, so anything that signing on writes is not taken for a change made
    // by the save.
    fixture.Client(c.client, c.session);
    const Strings before = Everything(select);
    const ChangesPtr changes = StoreFixture::NewChanges();
    c.build(*changes);
    // A save that raises nothing yields the empty text, which is how `error` marks an accepted
    // case; one comparison therefore covers both outcomes.
    const std::string error = KelmarTest::RaisedTextOr([&] { fixture.Save(changes); }, "");
    EXPECT_EQ(error, c.error);
    // The branch follows what the case expects, not what happened. The save with no sets has no
    // error, rows or log and so lands here too: it must succeed and still leave each listed table
    // as it was.
    if (!c.error.empty() || (c.rows.empty() && c.log.empty())) {
        EXPECT_EQ(Everything(select), before);
        return;
    }
    // The query is added to the message because one case may read several tables; deleting bob
    // reads eight.
    for (const auto& [sql, rows] : c.rows)
        EXPECT_EQ(select(sql), rows) << sql;
    EXPECT_EQ(LogLines(select), c.log);
}

} // namespace KelmarUserBackendTest
