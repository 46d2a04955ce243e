/*
 * Checks tags through their public interface, and through TagImpl where that interface does not
 * show enough: defaults and identity, the fields holding a tag, the per-language tables, editing
 * rights and the written XML. Names and User supply the group lists for the rights checks, FullTag
 * supplies a tag with its attributes set for the XML checks, and Written turns a tag into text to
 * compare. Each test creates its own tags, so none depends on another having run. The last test
 * also needs a python3 that the shell can find.
 */
#include "KelmarDef_TestSupport.h"
#include "model/KelmarDef_TextTable.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <kelmar/testing/Files.h>

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Tag.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string_view>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

// Gives literals the iterator form that SetGroupsAllowedToEdit takes and GetUserGroups returns,
// keeping their order.
vosk::IteratorT_<Textura::StringT<char16_t>> Names(std::vector<std::u16string> names)
{
    std::vector<Textura::StringT<char16_t>> texts;
    for (const auto& n : names)
        texts.push_back(S(n));
    return Private::Snapshot(std::move(texts));
}

// A user who belongs to a fixed list of groups, which is what IsEditingAllowed has to match
// against the groups of the tag.
class User : public Holdwell::UnknownImplBase, public IUserInfoProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    explicit User(std::vector<std::u16string> groups) : m_Groups(std::move(groups)) {}
    vosk::IteratorT_<Textura::StringT<char16_t>> GetUserGroups() const override { return Names(m_Groups); }

protected:
    // IUserInfoProvider is the one interface added here; another one gets E_NOINTERFACE.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<IUserInfoProvider>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    std::vector<std::u16string> m_Groups;
};

Holdwell::CoPtrC<IUserInfoProvider> MakeUser(std::vector<std::u16string> groups)
{
    const Holdwell::CoPtr<User> user(new Holdwell::UnknownImplT<User>(std::move(groups)));
    // The local pointer lets go of the user on return, so the result needs a reference of its own.
    return Holdwell::CoPtrC<IUserInfoProvider>(static_cast<IUserInfoProvider*>(user.Get()), true);
}

TEST(Tag, NewTagDefaultsAndIdentity)
{
    const TagPtr tag = CreateTag(false);
    EXPECT_EQ(ttText, tag->GetType());
    EXPECT_EQ(0, tag->GetSize());
    EXPECT_EQ(etAllow, tag->GetAllowEditing());
    EXPECT_EQ(stDropDownList, tag->GetComboBoxStyle());
    EXPECT_EQ(dtUndefined, tag->GetDisplayType());
    EXPECT_EQ(Textura::StringT<char16_t>().GetHashValue(), tag->GetIDHashValue()); // the tag keeps it
    tag->SetID(u"Title");
    // Attributes still at their defaults are not written, so a tag with just an ID gives a single
    // empty element.
    EXPECT_EQ("<kx:Tag ID=\"Title\"/>", Written(*tag));
    EXPECT_EQ(S(u"Title").GetHashValue(), tag->GetIDHashValue());

    // The prefix comparison looks no further than the given text, so Tit matches Title, while the
    // full comparison puts the longer Title after Tit. Case counts: title is a different ID.
    EXPECT_EQ(0, tag->CompareIDPrefix(S(u"Tit")));
    EXPECT_GT(tag->CompareID(S(u"Tit")), 0);
    EXPECT_NE(0, tag->CompareID(u"title"));
    EXPECT_EQ(0, tag->CompareID(Textura::LightStringT<char16_t>(u"Title")));
    void* answer = nullptr;
    ASSERT_EQ(S_OK, tag->QueryInterface(uuidT<vosk::IObjectWithID>::uuid(), &answer));
    // QueryInterface has already added a reference for the caller, and this pointer takes it over
    // and releases it at the end.
    const Holdwell::CoPtr<vosk::IObjectWithID> identity(static_cast<vosk::IObjectWithID*>(answer));
    EXPECT_EQ(u"Title", Wide(identity->GetID()));
    EXPECT_EQ(tag->GetIDHashValue(), identity->GetIDHashValue());
    // A non-null start value makes the check below meaningful: the failed query itself has to
    // reset the pointer to null.
    answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, tag->QueryInterface(uuidT<IListSource>::uuid(), &answer));
    EXPECT_EQ(nullptr, answer);

    // The expected text holds the file and line of the assertion, so moving the check within the
    // tag's source changes it. The size read afterwards shows that a rejected value is not stored.
    EXPECT_EQ("ASSERTION FAILED:\r\n\r\nnewVal >= 0\r\n\r\nFILE=kelmardef_tagimpl\r\nLINE=410",
              KelmarTest::RaisedText([&] { tag->SetSize(-1); }));
    EXPECT_EQ(0, tag->GetSize());
}

// The hash of the folded ID that the tag keeps for the tables of its fields follows
// a new ID, with and without a field holding the tag.
TEST(Tag, FoldedIDHashFollowsTheID)
{
    const TagPtr tag = CreateTag(false);
    // The folded hash is not part of the tag interface, so the test reads it from the
    // implementation object.
    const TagImpl* const impl = TagImpl::Of(tag.Get());
    ASSERT_NE(nullptr, impl);
    // Hashes text as given, so the callers pass it in lower case: an ID of Title must yield the
    // hash of title.
    const auto folded = [](std::u16string_view text) { return TextTableT<FieldDef*>::Hash(text); };
    tag->SetID(u"Title");
    EXPECT_EQ(folded(u"title"), impl->GetFoldedIDHash_());
    tag->SetID(u"Other");
    EXPECT_EQ(folded(u"other"), impl->GetFoldedIDHash_());
    const FieldDefPtr field = FieldDef::Create(false);
    field->SetTag(tag);
    tag->SetID(u"ThirdOne");
    EXPECT_EQ(folded(u"thirdone"), impl->GetFoldedIDHash_());
}

// The field definitions holding a tag, as it knows them, are the ones still holding it
// in the order they took it, whatever order the others let it go in and however many
// there were; those that take it again come last. A field lets go by ending or by
// taking another tag; the tag outlives them.
TEST(Tag, HoldersInTheOrderTheyCameThroughRemovals)
{
    struct Case
    {
        const char* name;
        int count;
        std::vector<int> leave;  // by index of arrival, in this order
        std::vector<int> rejoin; // of those that left by another tag, in this order
    };
    std::vector<int> oldestFirst(40), newestFirst(40), allButEveryFifth, scattered;
    for (int i = 0; i < 40; ++i) {
        oldestFirst[i] = i;
        newestFirst[i] = 39 - i;
        if (i % 5 != 0)
            allButEveryFifth.push_back(i);
        // 17 and 40 have no common factor, so the products run through each index from 0 to 39
        // exactly once: 0, 17, 34, 11, 28 and so on.
        scattered.push_back(i * 17 % 40);
    }
    const std::vector<Case> cases = {
        {"the first of three", 3, {0}, {}},
        {"the middle one of three", 3, {1}, {}},
        {"the last of three", 3, {2}, {}},
        {"all of five, oldest first, two again", 5, {0, 1, 2, 3, 4}, {3, 1}},
        {"all of five, newest first", 5, {4, 3, 2, 1, 0}, {}},
        {"all of forty, oldest first, three again", 40, oldestFirst, {7, 30, 0}},
        {"all of forty, newest first", 40, newestFirst, {}},
        {"all of forty but every fifth, one again", 40, allButEveryFifth, {9}},
        {"all of forty, scattered, all again", 40, scattered, newestFirst},
        {"thirty of forty, newest first, two again",
         40,
         {newestFirst.begin(), newestFirst.begin() + 30},
         {12, 38}},
    };
    // The test keeps its own list of holders beside the tag's. In the last row 39 down to 10
    // leave, then 12 and 38 return, so the list ends as 0 to 9, 12, 38.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TagPtr tag = CreateTag(false), other = CreateTag(false);
        const TagImpl* const impl = TagImpl::Of(tag.Get());
        std::vector<FieldDefPtr> fields;
        for (int i = 0; i < c.count; ++i) {
            fields.push_back(FieldDef::Create(false));
            fields.back()->SetTag(tag);
        }
        std::vector<const FieldDef*> expected;
        for (const FieldDefPtr& field : fields)
            expected.push_back(field.Get());
        for (const int i : c.leave) {
            // The address has to be taken out before the field lets go, since after Reset the
            // pointer is null and would match no entry.
            std::erase(expected, fields[i].Get());
            // Even indices leave by taking another tag and stay alive; odd ones leave by ending.
            if (i % 2 == 0)
                fields[i]->SetTag(other);
            else
                fields[i].Reset(); // gone: the tag must not reach it
        }
        for (const int i : c.rejoin) {
            // A field that ended cannot take the tag again, so just the even indices can come
            // back.
            if (fields[i].IsNull())
                continue;
            fields[i]->SetTag(tag);
            expected.push_back(fields[i].Get());
        }
        const std::vector<FieldDef*> holders = impl->GetHolders_();
        // Vectors compare element by element, so a wrong order fails just as a missing or surplus
        // holder does.
        EXPECT_EQ(expected, std::vector<const FieldDef*>(holders.begin(), holders.end()));
    }
}

TEST(Tag, LabelsHintsAndListSourcesPerLanguage)
{
    const TagPtr tag = CreateTag(true);
    tag->SetDisplayLabel(0x409, u"Title");
    tag->SetDisplayLabel(0x407, u"Titel");
    EXPECT_EQ(2, tag->GetDisplayLabelCount());
    // An empty label removes the entry for its language instead of storing an empty text, so the
    // count falls from 2 to 1. Reading a language without an entry gives an empty text.
    tag->SetDisplayLabel(0x409, u"");
    EXPECT_EQ(1, tag->GetDisplayLabelCount());
    EXPECT_EQ(u"", Wide(tag->GetDisplayLabel(0x409)));
    tag->SetDisplayHint(0x407, u"Hinweis");
    EXPECT_EQ(u"Hinweis", Wide(tag->GetDisplayHint(0x407)));
    tag->SetListSource(0x407, ListSourcePtr(CreateNoneListSource(0x407, true)));
    EXPECT_EQ(1, tag->GetListSourceCount());
    EXPECT_TRUE(tag->GetListSource(0x409).IsNull());
    // A null list source removes its entry in the same way.
    tag->SetListSource(0x407, ListSourcePtr());
    EXPECT_EQ(0, tag->GetListSourceCount());
    auto labels = tag->GetDisplayLabelsIterator();
    ASSERT_FALSE(labels.AtEnd());
    EXPECT_EQ(0x407u, labels.c_At().first);
}

TEST(Tag, EditingRights)
{
    const TagPtr tag = CreateTag(false);
    // With etAllow even a missing user may edit, while a group list further down refuses one.
    EXPECT_TRUE(tag->IsEditingAllowed(Holdwell::CoPtrC<IUserInfoProvider>()));
    tag->SetAllowEditing(etForbid);
    EXPECT_FALSE(tag->IsEditingAllowed(MakeUser({u"Admin"})));
    tag->SetAllowEditing(etUndefined);
    // An undefined right refuses just as a forbidden one does.
    EXPECT_FALSE(tag->IsEditingAllowed(MakeUser({u"Admin"})));
    // Setting groups also switches the right to etGroupsAllowedToEdit, with no separate call to
    // SetAllowEditing.
    tag->SetGroupsAllowedToEdit(Names({u"Staff", u"Admin"}));
    EXPECT_EQ(etGroupsAllowedToEdit, tag->GetAllowEditing());
    EXPECT_FALSE(tag->IsEditingAllowed(Holdwell::CoPtrC<IUserInfoProvider>()));
    // One shared group is enough, but names must match in case: admin is not Admin.
    EXPECT_TRUE(tag->IsEditingAllowed(MakeUser({u"Guests", u"Admin"})));
    EXPECT_FALSE(tag->IsEditingAllowed(MakeUser({u"admin"})));
    tag->SetID(u"T");
    // The groups are written sorted, while the tag keeps them in the order given, which is why
    // Staff is still the first one below.
    EXPECT_EQ("<kx:Tag ID=\"T\" AllowEditing=\"GROUPS(Admin,Staff)\"/>", Written(*tag));
    void* answer = nullptr;
    ASSERT_EQ(S_OK, tag->QueryInterface(uuidT<TagImpl>::uuid(), &answer));
    const Holdwell::CoPtr<TagImpl> impl(static_cast<TagImpl*>(answer));
    EXPECT_EQ(u"Staff", Wide(impl->GetGroupsAllowedToEdit()[0]));
    // Choosing another right drops the group list, and with it the written attribute.
    tag->SetAllowEditing(etAllow);
    EXPECT_TRUE(impl->GetGroupsAllowedToEdit().empty());
    EXPECT_EQ("<kx:Tag ID=\"T\"/>", Written(*tag));
}

// Moves the attributes away from their defaults, since a default would be left out of the XML. The
// display type is a parameter because it decides whether the size is written.
TagPtr FullTag(const std::u16string& id, DisplayTypeEnum display)
{
    const TagPtr tag = CreateTag(false);
    tag->SetID(S(id));
    tag->SetType(ttInteger);
    tag->SetSize(12);
    tag->SetIgnoreCRLF(true);
    tag->SetThesaurusName(u"Places");
    tag->SetAllowEditing(etForbid);
    tag->SetDisplayType(display);
    tag->SetComboBoxStyle(stSimple);
    tag->SetDisplayLabel(0x409, u"Label");
    tag->SetDisplayHint(0x409, u"Hint");
    tag->SetListSource(0x409, ListSourcePtr(CreateNoneListSource(0x409, false)));
    return tag;
}

TEST(Tag, WritesEveryAttributeInOrder)
{
    EXPECT_EQ("<kx:Tag ID=\"N\" Type=\"Integer\" Size=\"12\" IgnoreCRLF=\"true\" ThesaurusName=\"Places\" "
              "AllowEditing=\"false\" DisplayType=\"ComboBox\" ComboBoxStyle=\"Simple\">\r\n"
              "  <kx:DisplayLabel Language=\"0x409\" Value=\"Label\"/>\r\n"
              "  <kx:DisplayHint Language=\"0x409\" Value=\"Hint\"/>\r\n"
              "  <kx:ListSource Language=\"0x409\" Type=\"None\"/>\r\n"
              "</kx:Tag>",
              Written(*FullTag(u"N", dtComboBox)));
    // No size for a memo.
    EXPECT_EQ(std::string::npos, Written(*FullTag(u"N", dtMemo)).find("Size="));
}

TEST(Tag, PythonReadsBackWhatATagWrites)
{
    // Holds both kinds of quote, the markup characters and CR, LF and tab. An XML parser turns raw
    // line breaks and tabs in an attribute into spaces, so they survive only if written as
    // character references.
    const std::u16string hostile = u"a\"b'c<d&e;f\r\ng\th";
    const TagPtr tag = FullTag(hostile, dtEdit);
    tag->SetThesaurusName(S(hostile));
    tag->SetDisplayLabel(0x409, S(hostile));
    // The tag writes the kx prefix without declaring it, so the root element has to, or the parser
    // would reject the text.
    const std::string xml = "<r xmlns:kx=\"urn:kx\">" +
                            WrittenXML([&](Markwell::XMLWriteStream& stream) { tag->WriteXML(stream); }) +
                            "</r>";
    const KelmarTest::TemporaryFolder folder("kelmardef-tag");
    const std::string file = folder.Path("tag.xml").string();
    KelmarTest::WriteFile(file, xml);
    // The shell gets the script in double quotes, so the Python code uses single quotes
    // throughout. It writes without a trailing newline, which lets the output be compared whole.
    const std::string command =
        "python3 -c \"import sys, xml.etree.ElementTree as E; t = E.parse(sys.argv[1]).getroot()[0]; "
        "l = t.find('{urn:kx}DisplayLabel'); "
        "sys.stdout.write(repr((t.get('ID'), t.get('ThesaurusName'), l.get('Value'))))\" " +
        file;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    char buffer[512] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    // Python's repr of a text holding both kinds of quote uses single quotes outside, escapes the
    // inner single one and shows CR, LF and tab as escapes.
    const std::string quoted = "'a\"b\\'c<d&e;f\\r\\ng\\th'";
    EXPECT_EQ("(" + quoted + ", " + quoted + ", " + quoted + ")", std::string(buffer, n));
}

} // namespace
