/*
 * Checks the functions that decide whether a user, or everyone, may read, write, delete or change
 * the permissions of a document. The fixture offers a fake definition set and a security service
 * through one environment; the service takes owners and lists from a recording store that the
 * tests fill. A test sets up the store, discards the service's cache, asks for access and compares
 * both the answer and the reason left in AccessInfo. The cache has to be discarded whenever the
 * store changes, or an answer may come from the preceding case.
 */
#include "KelmarSecurity_TestSupport.h"

#include <Actwell_ScriptableObject.h>
#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_EnumTypeDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>
#include <KelmarSecurity_Functions.h>
#include <kelmar/testing/InertDefinitions.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>

#include <map>

// The definition set of these tests answers one document type, "AKTE", labelled
// "Akte" in the set's language; every other member of the interface is inert.
namespace KelmarSecurityTest {
namespace {

using namespace KelmarSecurity;
using namespace KelmarDef;

// The document type "AKTE": a real document definition, labelled "Akte" in German
// and "File" in English.
struct Akte
{
    Holdwell::CoPtr<IDocumentDef> def = CreateDocumentDef(false);
    Holdwell::CoPtr<IBlockDef> root = CreateBlockDef(false);

    Akte()
    {
        // This id is what FindDocumentDef matches and what messages fall back to when the label is
        // empty.
        root->SetID(StringW(u"AKTE"));
        root->SetDisplayLabel(1031, StringW(u"Akte"));
        root->SetDisplayLabel(1033, StringW(u"File"));
        // The table name differs from the type id on purpose of the lookups below:
        // GetDefaultTableAccessType is given "AKTE", GetDefaultAccessTypeForTable is given
        // "AKTEN".
        def->SetSqlDest(StringW(u"AKTEN"));
        def->SetRootBlockDef(root);
    }
    void SetLabel(const StringW& label) { root->SetDisplayLabel(1031, label); }
};

class FakeDefinitionSet : public KelmarTest::InertDefinitionSet
{
public:
    Akte akte;
    // 1031 is the German locale id, so messages name the type "Akte" even while their own text is
    // English.
    unsigned long language = 1031;

    using KelmarTest::InertDefinitionSet::FindDocumentDef;
    // The using declaration above keeps the base's other overloads visible, which this override
    // would otherwise hide. When the id is not "AKTE", out is left untouched.
    bool FindDocumentDef(const LightString& id, Holdwell::CoPtrC<IDocumentDef>& out) const override
    {
        if (StringW(id) != StringW(u"AKTE"))
            return false;
        out = akte.def;
        return true;
    }
    unsigned long GetLanguage() const override { return language; }
};

// A recording store that answers owners and lists from maps.
class AccessStore : public Holdwell::UnknownImplBase, public ISecurityServiceImpl
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    std::map<std::u16string, std::u16string> owners;
    std::map<std::u16string, DACLPtrC> lists;
    // Counts owner and list queries only; the other members do not touch it. Tests read it to tell
    // whether a check got as far as the store.
    int calls = 0;

    void CheckDACLTablesFormat(vosk::IteratorT_<StringW>, vosk::InserterT_<const StringW&>) override {}
    bool FindDocumentDACL(const DocKey&, DACLPtrC&) override { return false; }
    DACLPtrC GetDocumentDACL(const DocKey& key) override
    {
        ++calls;
        auto found = lists.find(KelmarTest::Wide(key.GetText()));
        // A document without a list in the map gets a new empty list, not a null pointer, so it
        // reads as a list that names nobody.
        return found == lists.end() ? DACLPtrC(CreateDACL()) : found->second;
    }
    KelmarUser::UserID GetDocumentOwner(const DocKey& key) override
    {
        ++calls;
        // For an unknown key, operator[] inserts an empty string, and the result is an empty user
        // id. The checks take an empty owner to mean that the document is not stored, which is how
        // "AKTE    00000009" comes to be reported as not found.
        return KelmarUser::UserID(StringW(owners[KelmarTest::Wide(key.GetText())].c_str()));
    }
    DACLPtrC GetTableDACL(const StringW&) override { return DACLPtrC(CreateDACL()); }
    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID&) override {}
    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID&, vosk::IteratorT_<StringW>) override {}
    void UpdateEffectiveUserDocumentPermissions(const KelmarUser::UserID&, const DocKey&) override {}
    void UpdateSecurity(vosk::IteratorT_<vosk::PairT<DocKey, KelmarUser::UserID>>, vosk::IteratorT_<StringW>,
                        vosk::IteratorT_<StringW>, vosk::IteratorT_<vosk::PairT<DocKey, DACLPtrC>>,
                        vosk::IteratorT_<vosk::PairT<StringW, DACLPtrC>>,
                        vosk::IteratorT_<vosk::PairT<StringW, StringW>>) override
    {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // A request for another interface ends with a null out pointer and E_NOINTERFACE.
        if (Holdwell::AnswerInterface<ISecurityServiceImpl>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// The users of UsersFixture, the definition set above and the security service
// over the store, all offered by one environment.
class AccessTest : public UsersFixture
{
protected:
    AccessTest()
    {
        env_->SetUserService(users_);
        env_->Offer(uuidT<IDefinitionSet>::uuid(), set_->GetUnknown_());
        security_ =
            Create_SecurityService(env_.Get(), Holdwell::CoPtr<ISecurityServiceImpl>(store_.Get(), true));
        env_->Offer(uuidT<ISecurityService>::uuid(), security_.Get());
        // Only this document has an owner. Tests use number 00000009 for one that is not in the
        // database.
        store_->owners[u"AKTE    00000001"] = u"u1";
    }
    // The environment belongs to the base fixture and outlives the members below. Its offers are
    // withdrawn here, while the definition set and the security service still exist, since members
    // are destroyed after this body has run.
    ~AccessTest() override
    {
        env_->SetUserService(nullptr);
        env_->ClearOffers();
    }

    Holdwell::CoPtr<FakeDefinitionSet> set_{new Holdwell::UnknownImplT<FakeDefinitionSet>};
    // Hides the store_ of UsersFixture, which holds the users. Code in this class that means the
    // user store must write UsersFixture::store_.
    Holdwell::CoPtr<AccessStore> store_{new Holdwell::UnknownImplT<AccessStore>};
    Holdwell::CoPtr<ISecurityService> security_;
    const DocKey stored_{StringW(u"AKTE    00000001")};
};

// Lives at namespace scope so that a case table can hold its address, as it does with the other
// keys.
const DocKey kEmptyKey;

KelmarUser::UserID U(const char16_t* id)
{
    return KelmarUser::UserID(StringW(id));
}

// Folds non-ASCII code units into '?', so a text whose exact characters matter has to be compared
// through Wide, as the German one is.
std::string Reason(const AccessInfo& info)
{
    std::string out;
    for (char16_t c : KelmarTest::Wide(info.GetReason()))
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

TEST_F(AccessTest, MissingUserKeyOrDefinition)
{
    AccessInfo info;
    // The key is valid here and the user is empty; the next call turns this round. Each refusal
    // therefore has one cause, and its text shows which check fired.
    EXPECT_FALSE(HasAccess(env_.Get(), atRead, stored_, false, KelmarUser::UserID(), &info));
    EXPECT_EQ(Reason(info),
              "Could not determine access permissions for the document because the user identifier "
              "is not specified");
    EXPECT_FALSE(HasAccess(env_.Get(), atRead, DocKey(), false, U(u"u1"), &info));
    EXPECT_EQ(Reason(info),
              "Could not determine access permissions for the document because the document key is "
              "empty");
    EXPECT_EQ(store_->calls, 0) << "no service was asked";
    // The definition set does not know the type "OTHER", and access is then granted, even to
    // change permissions. The call also shows that the info pointer may be null.
    EXPECT_TRUE(HasAccess(env_.Get(), atChangePermissions, DocKey(StringW(u"OTHER   00000001")), false,
                          U(u"u6"), nullptr));
}

// A client agent that names no user and counts its client as an administrator is the
// client of a store without users: an empty id passes every check but the key's, and
// nothing is looked up for it. Every other empty id, and every named user, takes the
// checks as before.
TEST_F(AccessTest, TheAdministratorOfAStoreWithoutUsers)
{
    enum AgentKind
    {
        kNone,
        kAdmin,
        kNotAdmin,
        kAdminNamed
    };
    const DocKey missing(StringW(u"AKTE    00000009"));
    const struct
    {
        const char* what;
        AgentKind agent;
        // Points at stored_, the local missing or kEmptyKey, all of which outlive the table.
        const DocKey* key;
        const char16_t* user;
        bool granted;
        const char* reason;
        bool looksUp; // asks the security or the user service
    } cases[] = {
        {"the store's administrator", kAdmin, &stored_, u"", true, "", false},
        {"even for a document that is not stored", kAdmin, &missing, u"", true, "", false},
        {"but not without a key", kAdmin, &kEmptyKey, u"", false,
         "Could not determine access permissions for the document because the document key is empty", false},
        {"a client who is no administrator", kNotAdmin, &stored_, u"", false,
         "Could not determine access permissions for the document because the user identifier is not "
         "specified",
         false},
        {"an administrator agent that names its user", kAdminNamed, &stored_, u"", false,
         "Could not determine access permissions for the document because the user identifier is not "
         "specified",
         false},
        {"a named administrator whose document is not stored", kAdmin, &missing, u"u3", false,
         "Akte-document with key 'AKTE    00000009' is not found in database.", true},
        // Last: the agent does not come back.
        {"an environment without a client agent", kNone, &stored_, u"", false,
         "Could not determine access permissions for the document because the user identifier is not "
         "specified",
         false},
    };
    for (const auto& c : cases) {
        if (c.agent == kNone)
            env_->RemoveAgent();
        else {
            // The environment is shared by all cases, so both agent fields are written each time.
            // kAdminNamed also counts as an administrator and differs from kAdmin only in naming
            // user u3.
            env_->Agent().admin = c.agent != kNotAdmin;
            env_->Agent().userID = c.agent == kAdminNamed ? u"u3" : u"";
        }
        // Both stores are cleared of recorded calls and the cache is dropped, so that what is
        // counted afterwards comes from this case alone. A cached answer could otherwise hide a
        // lookup.
        store_->calls = 0;
        UsersFixture::store_->calls.clear();
        security_->DiscardCache();
        AccessInfo info;
        EXPECT_EQ(CanSaveDocument(env_.Get(), *c.key, false, U(c.user), &info), c.granted) << c.what;
        EXPECT_EQ(Reason(info), c.reason) << c.what;
        // Compares for equality, so a lookup that should not happen fails the case just as a
        // missing one does. Only the named administrator u3 is expected to cause one; the empty
        // ids must be settled before either store is asked.
        EXPECT_EQ(store_->calls > 0 || !UsersFixture::store_->calls.empty(), c.looksUp) << c.what;
    }
}

TEST_F(AccessTest, TheChecksInTheirOrder)
{
    const DocKey missing(StringW(u"AKTE    00000009"));
    struct Case
    {
        const char* what;
        AccessTypeEnum access;
        const DocKey* key;
        bool isNew;
        const char16_t* user;
        // Entries for the list of the stored document. The cases that use the missing key leave
        // them empty.
        std::vector<std::pair<SIDSpec, KelmarDef::AccessType>> entries;
        bool granted;
        const char* reason; // when refused
    };
    // User u1 owns the stored document, u3 is an administrator and u6, shown as 'fritz', is
    // neither. Ownership beats the list: u1 may delete despite a None entry. For u6 a Write entry
    // is enough to delete or change permissions, while a Read entry refuses both, the latter with
    // the text for writing. A list that names only u2 says nothing about u6, so the table default
    // decides and grants access.
    const Case cases[] = {
        {"a stored document without owner",
         atRead,
         &missing,
         false,
         u"u1",
         {},
         false,
         "Akte-document with key 'AKTE    00000009' is not found in database."},
        {"an administrator, new document, permissions",
         atChangePermissions,
         &missing,
         true,
         u"u3",
         {},
         true,
         ""},
        {"an unknown user", atRead, &stored_, false, u"x", {}, false, "User 'x' is not found in database."},
        {"a new document may be read", atRead, &missing, true, u"u6", {}, true, ""},
        {"a new document may be deleted", atDelete, &missing, true, u"u6", {}, true, ""},
        {"but not have its permissions changed", atChangePermissions, &missing, true, u"u6", {}, false, ""},
        {"the owner, whatever the list",
         atDelete,
         &stored_,
         false,
         u"u1",
         {{UserSID(u"u1"), KelmarDef::None}},
         true,
         ""},
        {"write grants delete",
         atDelete,
         &stored_,
         false,
         u"u6",
         {{UserSID(u"u6"), KelmarDef::Write}},
         true,
         ""},
        {"write grants permissions",
         atChangePermissions,
         &stored_,
         false,
         u"u6",
         {{UserSID(u"u6"), KelmarDef::Write}},
         true,
         ""},
        {"a denying list, read",
         atRead,
         &stored_,
         false,
         u"u6",
         {{UserSID(u"u6"), KelmarDef::None}},
         false,
         "User 'fritz' has no permissions to read Akte-document with key 'AKTE    00000001'."},
        {"a denying list, write",
         atWrite,
         &stored_,
         false,
         u"u6",
         {{UserSID(u"u6"), KelmarDef::Read}},
         false,
         "User 'fritz' has no permissions to write into Akte-document with key 'AKTE    00000001'."},
        {"a denying list, permissions",
         atChangePermissions,
         &stored_,
         false,
         u"u6",
         {{UserSID(u"u6"), KelmarDef::Read}},
         false,
         "User 'fritz' has no permissions to write into Akte-document with key 'AKTE    00000001'."},
        {"a denying list, delete",
         atDelete,
         &stored_,
         false,
         u"u6",
         {{UserSID(u"u6"), KelmarDef::Read}},
         false,
         "User 'fritz' has no permissions to delete Akte-document with key 'AKTE    00000001'."},
        {"a silent list leaves it to the table default",
         atChangePermissions,
         &stored_,
         false,
         u"u6",
         {{UserSID(u"u2"), KelmarDef::None}},
         true,
         ""},
    };
    for (const Case& c : cases) {
        const Holdwell::CoPtr<IDACL> dacl = CreateDACL();
        for (const auto& entry : c.entries)
            dacl->AddACE(entry.first, entry.second);
        store_->lists[u"AKTE    00000001"] = DACLPtrC(dacl);
        // Every case stores its list under the same key, so without this the service could still
        // answer with the list of the case before.
        security_->DiscardCache();
        AccessInfo info;
        // The reason is compared for granted cases too, and a refused permission change on a new
        // document is expected to leave it empty. Setting it first gives those comparisons a known
        // start.
        info.SetReason(u"");
        EXPECT_EQ(HasAccess(env_.Get(), c.access, *c.key, c.isNew, U(c.user), &info), c.granted) << c.what;
        EXPECT_EQ(Reason(info), c.reason) << c.what;
    }
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  // 7 is not one of the access types used here. User u6 is neither owner nor
                  // administrator, so no earlier grant cuts the call short before the access type
                  // is examined, and the assertion names the last type it accepts.
                  HasAccess(env_.Get(), static_cast<AccessTypeEnum>(7), stored_, false, U(u"u6"), nullptr);
              })),
              "accessType == atDelete");
}

TEST_F(AccessTest, TheLabelFallsBackToTheTypeAndTheTextsAreGermanToo)
{
    // Only the German label is emptied. The English "File" is still set, yet the message must use
    // the type id "AKTE" and not a label in another language.
    set_->akte.SetLabel(StringW(u""));
    AccessInfo info;
    EXPECT_FALSE(HasAccess(env_.Get(), atRead, DocKey(StringW(u"AKTE    00000009")), false, U(u"u1"), &info));
    EXPECT_EQ(Reason(info), "AKTE-document with key 'AKTE    00000009' is not found in database.");
    // Switches the language of the message texts, which is separate from the definition set's
    // language. The same info is used again, so the new refusal must replace the earlier reason.
    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_FALSE(HasAccess(env_.Get(), atRead, stored_, false, U(u"x"), &info));
    EXPECT_EQ(KelmarTest::Wide(info.GetReason()), u"Benutzer 'x' ist in der Datenbank nicht vorhanden.");
}

TEST_F(AccessTest, EveryoneAndTheTableDefaults)
{
    struct Case
    {
        std::vector<std::pair<SIDSpec, KelmarDef::AccessType>> entries;
        bool read, save;
    };
    // A Write entry for everyone covers reading as well, and a Read entry does not allow saving.
    // In the third case u1's None entry does not count for everyone, so the default of Full allows
    // both.
    const Case cases[] = {
        {{{SIDSpec::Everyone(), KelmarDef::Write}}, true, true},
        {{{SIDSpec::Everyone(), KelmarDef::Read}}, true, false},
        {{{UserSID(u"u1"), KelmarDef::None}}, true, true}, // no everyone entry: the table default
    };
    for (const Case& c : cases) {
        const Holdwell::CoPtr<IDACL> dacl = CreateDACL();
        for (const auto& entry : c.entries)
            dacl->AddACE(entry.first, entry.second);
        store_->lists[u"AKTE    00000001"] = DACLPtrC(dacl);
        security_->DiscardCache();
        EXPECT_EQ(CanEveryoneReadDocument(env_.Get(), stored_), c.read);
        EXPECT_EQ(CanEveryoneSaveDocument(env_.Get(), stored_), c.save);
    }
    // A known type, an unknown type and a table name all give Full; the last call needs no
    // environment.
    EXPECT_EQ(GetDefaultTableAccessType(env_.Get(), u"AKTE"), KelmarDef::Full);
    EXPECT_EQ(GetDefaultTableAccessType(env_.Get(), u"NONE"), KelmarDef::Full);
    EXPECT_EQ(GetDefaultAccessTypeForTable(u"AKTEN"), KelmarDef::Full);
    // An access value of 4 must end in an assertion. As above, the expected text is the asserted
    // expression, so it depends on how that check is spelled.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  GetAllowTableAccessByDefault(env_.Get(), u"AKTE", static_cast<AccessTypeEnum>(4));
              })),
              "access == KelmarSecurity::atChangePermissions");
}

} // namespace
} // namespace KelmarSecurityTest
