/*
 * Checks permission lists against a fixture of users and groups: how a list decides for a user,
 * which entries concern him, and how lists are edited, compared and stored. Most tests build a
 * list with List, pass it on as a read-only pointer through C and compare the result with a table
 * of expected values. The storage tests write a list as a data set or as XML and read it back; the
 * XML comes from two different writers and is also checked by an independent parser, libxml2.
 */
#include "KelmarSecurity_TestSupport.h"

#include <KelmarSecurity_DACLReader.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <kelmar/testing/Raised.h>
#include <markwell_xmlwritestream.h>
#include <vosk_XMLWriteStream.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <random>

namespace KelmarSecurityTest {
namespace {

using namespace KelmarSecurity;
using KelmarDef::AccessType;

using ACLTest = UsersFixture;

// Entries go in one by one through AddACE, so a trustee named twice ends up with a single entry,
// as ListOperations shows.
Holdwell::CoPtr<IDACL> List(std::initializer_list<std::pair<SIDSpec, AccessType>> entries)
{
    const Holdwell::CoPtr<IDACL> dacl = CreateDACL();
    for (const auto& entry : entries)
        dacl->AddACE(entry.first, entry.second);
    return dacl;
}

Holdwell::CoPtrC<IDACL> C(const Holdwell::CoPtr<IDACL>& dacl)
{
    // The same list behind a const pointer, not a copy: later changes through the original pointer
    // are seen here too.
    return Holdwell::CoPtrC<IDACL>(dacl.Get(), true);
}

TEST_F(ACLTest, EvaluationForAUser)
{
    const auto everyone = SIDSpec::Everyone();
    struct Case
    {
        const char* what;
        Holdwell::CoPtr<IDACL> dacl;
        const char16_t* user;
        // What DACL_QueryOperation returns: 1 allows, 0 refuses and -1 means that the list does
        // not decide, which leaves the answer to a default of the caller.
        int read, write;
        AccessType access;
        // False just where read and write are -1; a refusal counts as determined.
        bool determined;
    };
    // The cases rest on the fixture's users: u2 is in g1 and g2, u4 in g1, u3 is an administrator,
    // u5 represents u4, and nobody does not exist. Own entries go before group entries, and group
    // entries before Everyone. Several groups add up: Read and None stay Read, Read and Write
    // become Full. An unknown user is refused even by an empty list, where a known plain user is
    // left undecided.
    const Case cases[] = {
        {"own None beats group and Everyone",
         List({{UserSID(u"u4"), KelmarDef::None},
               {GroupSID(u"g1"), KelmarDef::Full},
               {everyone, KelmarDef::Full}}),
         u"u4", 0, 0, KelmarDef::None, true},
        {"groups Read and None",
         List({{GroupSID(u"g1"), KelmarDef::Read}, {GroupSID(u"g2"), KelmarDef::None}}), u"u2", 1, 0,
         KelmarDef::Read, true},
        {"a group entry hides Everyone",
         List({{GroupSID(u"g1"), KelmarDef::Read}, {everyone, KelmarDef::Write}}), u"u4", 1, 0,
         KelmarDef::Read, true},
        {"groups Read and Write give Full",
         List({{GroupSID(u"g1"), KelmarDef::Read}, {GroupSID(u"g2"), KelmarDef::Write}}), u"u2", 1, 1,
         KelmarDef::Full, true},
        {"empty list, plain user", List({}), u"u1", -1, -1, KelmarDef::None, false},
        {"empty list, administrator", List({}), u"u3", 1, 1, KelmarDef::Full, true},
        {"empty list, unknown user", List({}), u"nobody", 0, 0, KelmarDef::None, true},
        {"Everyone decides without other entries", List({{everyone, KelmarDef::Read}}), u"u6", 1, 0,
         KelmarDef::Read, true},
        {"a representative acts as the represented",
         List({{UserSID(u"u4"), KelmarDef::Write}, {UserSID(u"u5"), KelmarDef::None}}), u"u5", 1, 1,
         KelmarDef::Write, true},
    };
    for (const Case& c : cases) {
        const KelmarUser::UserID id{StringW(c.user)};
        EXPECT_EQ(DACL_QueryOperation(C(c.dacl), users_, id, opRead), c.read) << c.what;
        EXPECT_EQ(DACL_QueryOperation(C(c.dacl), users_, id, opWrite), c.write) << c.what;
        // Starts at a value other than None, so that a function leaving it untouched is noticed:
        // the undecided case expects None together with false.
        AccessType access = KelmarDef::Write;
        EXPECT_EQ(DACL_FindAccessType(C(c.dacl), users_, id, access), c.determined) << c.what;
        EXPECT_EQ(access, c.access) << c.what;
        // The share of the list shown to the user decides for him as the whole list.
        const Holdwell::CoPtrC<IDACL> shown = C(DACL_EntriesOfUser(C(c.dacl), users_, id));
        EXPECT_EQ(DACL_QueryOperation(shown, users_, id, opRead), c.read) << c.what;
        EXPECT_EQ(DACL_QueryOperation(shown, users_, id, opWrite), c.write) << c.what;
        access = KelmarDef::Write;
        EXPECT_EQ(DACL_FindAccessType(shown, users_, id, access), c.determined) << c.what;
        EXPECT_EQ(access, c.access) << c.what;
    }
    // A query for Everyone looks at the Everyone entry alone. Full for u1 leaves it undecided,
    // while an Everyone entry with Read does decide about writing and refuses it.
    EXPECT_EQ(DACL_QueryEveryoneOperation(C(List({{UserSID(u"u1"), KelmarDef::Full}})), opRead), -1);
    EXPECT_EQ(DACL_QueryEveryoneOperation(C(List({{everyone, KelmarDef::Read}})), opWrite), 0);
}

// u2 is in g1 and g2, u5 represents u4 (in g1); the other entries are nobody's
// business of theirs.
TEST_F(ACLTest, TheEntriesOfAUserAreItsOwnThoseOfWhomItActsForTheirGroupsAndEveryones)
{
    // Holds an entry for g9, a group none of the tested users is in, and one for u1, who is not
    // asked about, so a filter that lets too much through is caught.
    const Holdwell::CoPtr<IDACL> whole = List({{UserSID(u"u1"), KelmarDef::Full},
                                               {UserSID(u"u2"), KelmarDef::Read},
                                               {UserSID(u"u4"), KelmarDef::Write},
                                               {UserSID(u"u5"), KelmarDef::None},
                                               {GroupSID(u"g1"), KelmarDef::Read},
                                               {GroupSID(u"g2"), KelmarDef::None},
                                               {GroupSID(u"g9"), KelmarDef::Full},
                                               {SIDSpec::Everyone(), KelmarDef::Read}});
    // Set so that the check in the loop shows the flag being carried over to the share.
    whole->SetNew(true);
    const struct
    {
        const char16_t* user;
        // Written as type:trustee=access, with type 0 for a user, 1 for a group and 2 for
        // Everyone, whose trustee is empty. So "0:u4=2" is the user u4 with Write. For u5 the list
        // has u4's entry and u4's group g1 beside his own.
        std::vector<std::string> entries;
    } cases[] = {
        {u"u2", {"0:u2=1", "1:g1=1", "1:g2=0", "2:=1"}},
        {u"u5", {"0:u4=2", "0:u5=0", "1:g1=1", "2:=1"}},
        {u"u6", {"2:=1"}},
        {u"nobody", {"2:=1"}},
    };
    for (const auto& c : cases) {
        const Holdwell::CoPtr<IDACL> shown =
            DACL_EntriesOfUser(C(whole), users_, KelmarUser::UserID(StringW(c.user)));
        std::vector<std::string> entries;
        for (ACEIterator it = shown->GetACEs(); !it.AtEnd(); it.Next())
            entries.push_back(std::to_string(it.c_At()->GetSIDType()) + ":" +
                              U8(it.c_At()->GetTrusteeID().Get()) + "=" +
                              std::to_string(it.c_At()->GetAccessType()));
        // The order of entries in the share is not part of the test, so both sides are compared
        // sorted.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, c.entries) << U8(StringW(c.user));
        EXPECT_TRUE(shown->IsNew());
    }
    // Copies: changing the share leaves the list.
    const Holdwell::CoPtr<IDACL> shown =
        DACL_EntriesOfUser(C(whole), users_, KelmarUser::UserID(StringW(u"u2")));
    Holdwell::CoPtr<IACE> ace;
    ASSERT_TRUE(shown->FindACE(UserSID(u"u2"), ace));
    ace->SetAccessType(KelmarDef::Full);
    // The same pointer now takes the entry of the whole list, which must still have the Read it
    // was built with.
    ASSERT_TRUE(whole->FindACE(UserSID(u"u2"), ace));
    EXPECT_EQ(ace->GetAccessType(), KelmarDef::Read);
}

TEST_F(ACLTest, ListOperations)
{
    const Holdwell::CoPtr<IDACL> dacl =
        List({{UserSID(u"u1"), KelmarDef::Read}, {SIDSpec::Everyone(), KelmarDef::Read}});
    // u1 already has an entry, so the count checked below stays at 2.
    dacl->AddACE(UserSID(u"u1"), KelmarDef::Write);
    // For Everyone the trustee's id does not count: this entry with the id "other" meets the
    // existing Everyone entry and turns its access from Read to Full.
    dacl->AddACE(SIDSpec(KelmarUser::tEveryone, KelmarUser::TrusteeID(StringW(u"other"))), KelmarDef::Full);
    EXPECT_EQ(dacl->GetCount(), 2);
    Holdwell::CoPtr<IACE> ace;
    ASSERT_TRUE(dacl->FindACE(SIDSpec::Everyone(), ace));
    EXPECT_EQ(ace->GetAccessType(), KelmarDef::Full);
    EXPECT_EQ(
        KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { dacl->AddACE(Holdwell::CoPtr<IACE>()); })),
        "!pACE.IsEmpty()");
    // The value 2 is neither opRead nor opWrite and must raise an assertion instead of being
    // answered.
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { ace->AllowsOperation(static_cast<OperationEnum>(2)); })),
              "op == opWrite");

    // Tells Clone and CopyFrom apart: the clone takes over the cleared flag, while a list filled
    // by CopyFrom counts as new. Both have equal entries, so the flag plays no part in IsEqual.
    dacl->SetNew(false);
    const Holdwell::CoPtr<IDACL> clone = dacl->Clone();
    EXPECT_FALSE(clone->IsNew());
    EXPECT_TRUE(clone->IsEqual(C(dacl)));
    const Holdwell::CoPtr<IDACL> copy = CreateDACL();
    copy->CopyFrom(C(dacl));
    EXPECT_TRUE(copy->IsNew());
    EXPECT_TRUE(copy->IsEqual(C(dacl)));
    ASSERT_TRUE(copy->FindACE(UserSID(u"u1"), ace));
    ace->SetAccessType(KelmarDef::None); // a copy, not the original's entry
    EXPECT_FALSE(copy->IsEqual(C(dacl)));

    // Merging a list into itself must neither double its entries nor upset the walk over them.
    dacl->MergeEntries(C(dacl));
    EXPECT_EQ(dacl->GetCount(), 2);
    // Differs from the list by the missing Everyone entry; a null list in the next check is
    // unequal as well and raises nothing.
    EXPECT_FALSE(dacl->IsEqual(C(List({{UserSID(u"u1"), KelmarDef::Write}}))));
    EXPECT_FALSE(dacl->IsEqual(Holdwell::CoPtrC<IDACL>()));

    // The entry all others are compared with. The order goes by type, then access, then id: group
    // b with Read comes after user z, before group a with Write although b follows a, and after
    // group a with Read.
    const auto a = CreateACE(GroupSID(u"b"), KelmarDef::Read);
    struct Order
    {
        Holdwell::CoPtr<IACE> other;
        int sign;
    } orders[] = {{CreateACE(UserSID(u"z"), KelmarDef::Full), 1},
                  {CreateACE(GroupSID(u"a"), KelmarDef::Write), -1},
                  {CreateACE(GroupSID(u"a"), KelmarDef::Read), 1},
                  {CreateACE(GroupSID(u"b"), KelmarDef::Read), 0},
                  {CreateACE(SIDSpec::Everyone(), KelmarDef::None), -1}};
    for (const Order& o : orders) {
        const int compared = a->Compare(Holdwell::CoPtrC<IACE>(o.other.Get(), true));
        // Compare may return any positive or negative number, so only the sign is tested: 5 gives
        // 1 - 0 = 1 and -5 gives 0 - 1 = -1.
        EXPECT_EQ((compared > 0) - (compared < 0), o.sign);
    }
}

TEST_F(ACLTest, DataSetForm)
{
    const Holdwell::CoPtr<IDACL> dacl = List({{UserSID(u"u1"), KelmarDef::Write},
                                              {GroupSID(u"g1"), KelmarDef::Read},
                                              {SIDSpec::Everyone(), KelmarDef::None}});
    const Holdwell::CoPtr<IDACL> back = CreateDACL();
    // Reading must replace what the list held; if this entry survived, the comparison below would
    // fail.
    back->AddACE(UserSID(u"stale"), KelmarDef::Full);
    DACL_ReadEntriesFromDataset(back, CopyEntriesToDataset(C(dacl)));
    EXPECT_TRUE(back->IsEqual(C(dacl)));

    // A row without any columns gives a user entry with an empty id and no access, while a null
    // pointer in place of the row raises an assertion.
    const Holdwell::CoPtr<IACE> blank =
        CreateACE(Holdwell::CoPtrC<ZEPT::IProperties>(ZEPT::CreateEditProperties()));
    EXPECT_EQ(blank->GetSIDType(), KelmarUser::tUID);
    EXPECT_TRUE(blank->GetTrusteeID().Get().IsEmpty());
    EXPECT_EQ(blank->GetAccessType(), KelmarDef::None);
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([] { CreateACE(Holdwell::CoPtrC<ZEPT::IProperties>()); })),
              "!pProps.IsEmpty()");

    // Each row sets one column only. The other is missing and takes its default, as the blank row
    // above shows, so the error can come only from the value under test.
    for (const auto& [column, value, text] :
         {std::tuple{u"SID_TYPE", 5, "Column 'SID_TYPE' of an access-control entry may not have value 5."},
          std::tuple{u"ACCESS_TYPE", 7,
                     "Column 'ACCESS_TYPE' of an access-control entry may not have value 7."},
          std::tuple{u"ACCESS_TYPE", -1,
                     "Column 'ACCESS_TYPE' of an access-control entry may not have value -1."}}) {
        const ZEPT::IEditPropertiesPtr row = ZEPT::CreateEditProperties();
        row->SetProperty(column, ZEPT::VariantValue(value));
        EXPECT_EQ(KelmarTest::RaisedText([&] { CreateACE(Holdwell::CoPtrC<ZEPT::IProperties>(row)); }), text);
    }
}

// The elements and attributes of a document as libxml2 reads them: one line per
// element, attributes in document order.
std::vector<std::string> Parsed(const std::string& xml)
{
    std::vector<std::string> lines;
    xmlDocPtr doc =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    // EXPECT_NE reports the failure but does not leave the function, so the null document needs
    // its own return before the root is read.
    EXPECT_NE(doc, nullptr) << xml;
    if (!doc)
        return lines;
    const xmlNode* root = xmlDocGetRootElement(doc);
    lines.push_back(reinterpret_cast<const char*>(root->name));
    for (const xmlNode* node = root->children; node; node = node->next) {
        // Skips text nodes, such as line breaks and indentation, in which the two writers may
        // differ.
        if (node->type != XML_ELEMENT_NODE)
            continue;
        std::string line = reinterpret_cast<const char*>(node->name);
        for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
            // The returned string belongs to the caller and must be released with xmlFree. It can
            // be null where an attribute has no content, and is then taken as empty text.
            xmlChar* value = xmlNodeGetContent(attr->children);
            line += std::string(" ") + reinterpret_cast<const char*>(attr->name) + "=" +
                    (value ? reinterpret_cast<const char*>(value) : "");
            xmlFree(value);
        }
        lines.push_back(line);
    }
    xmlFreeDoc(doc);
    // Starts after the first line, so the root's name stays in front while the entries are put
    // into an order that does not depend on the writer.
    std::sort(lines.begin() + 1, lines.end());
    return lines;
}

std::string WrittenByVosk(const Holdwell::CoPtrC<IDACL>& dacl)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    const auto xml =
        vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), 65001);
    DACL_WriteToXML(dacl, xml);
    const Textura::StringT<char> text = memory->GetString();
    // The text pointer may be null for an empty text, and std::string must not be built from a
    // null pointer. The length is passed along, so the text is not cut at a null character.
    return std::string(text.c_str() ? text.c_str() : "", text.Length());
}

std::string WrittenByMarkwell(const Holdwell::CoPtrC<IDACL>& dacl)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    {
        // The inner block destroys the writer before the memory is read, so whatever it writes out
        // at its end is included.
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
        DACL_WriteToXML(dacl, xml);
    }
    const Textura::StringT<char> text = memory->GetString();
    return std::string(text.c_str() ? text.c_str() : "", text.Length());
}

TEST_F(ACLTest, XMLFormFromBothWriters)
{
    const auto dacl = C(List({{GroupSID(u"g1"), KelmarDef::Write},
                              {SIDSpec::Everyone(), KelmarDef::Read},
                              {UserSID(u""), KelmarDef::None}}));
    // In sorted order, as Parsed returns the entries. Everyone is written without a trustee
    // attribute, whereas a user with an empty id keeps the attribute with an empty value.
    const std::vector<std::string> expected = {"DACL", "ACE SIDType=tEveryone Permission=Read",
                                               "ACE SIDType=tGID SIDTrusteeID=g1 Permission=Write",
                                               "ACE SIDType=tUID SIDTrusteeID= Permission=None"};
    EXPECT_EQ(Parsed(WrittenByVosk(dacl)), expected);
    EXPECT_EQ(Parsed(WrittenByMarkwell(dacl)), expected);
}

TEST_F(ACLTest, RandomListsReadBackEqual)
{
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        const Holdwell::CoPtr<IDACL> dacl = CreateDACL();
        // Gives 0 to 7 entries, so the empty list is covered as well.
        for (int n = random() % 8; n > 0; --n) {
            std::u16string id;
            for (int k = 1 + random() % 6; k > 0; --k)
                id += static_cast<char16_t>(u"aZ09 <&\"'\u00e9\u20ac"[random() % 11]);
            // Takes one of 11 characters, among them those XML must escape and two that need two
            // and three bytes in UTF-8. Modulo 11 leaves out the literal's closing null.
            dacl->AddACE(SIDSpec(static_cast<KelmarUser::SIDSpecTypeEnum>(random() % 3),
                                 KelmarUser::TrusteeID(StringW(id.c_str(), static_cast<int>(id.size())))),
                         static_cast<AccessType>(random() % 4));
        }
        for (const std::string& xml : {WrittenByVosk(C(dacl)), WrittenByMarkwell(C(dacl))}) {
            vosk::ArrayT<unsigned char> bytes;
            for (char c : xml)
                bytes.Add(static_cast<unsigned char>(c));
            const Holdwell::CoPtr<IDACL> back = CreateDACL();
            back->CopyFrom(bytes);
            EXPECT_TRUE(back->IsEqual(C(dacl))) << xml;
        }
    }
}

} // namespace
} // namespace KelmarSecurityTest
