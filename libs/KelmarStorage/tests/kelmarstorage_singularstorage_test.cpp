/*
 * Checks one settings document per user and path, from its lookup in the store to the typed values
 * inside it. Tests create a storage through Env(), write to it by block path, then look at the
 * document or at what the fixture's store recorded: its rows, its calls and its last filter. A
 * created storage reaches the store through Save, so a test that searches for one saves it first.
 * Session and store are shared within a test, so recorded calls are cleared before a later
 * expectation lists them, and session parts that a test swaps out are put back.
 */
#include "kelmarstorage_TestSupport.h"

#include <Askwell_QueryParam.h>
#include <KelmarDef_DefinitionSet.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <functional>

namespace KelmarStorageTest {
namespace {

using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using KelmarTest::RaisedTextOr;

class SingularStorageTest : public StorageFixture
{
protected:
    // A saved storage of the user and path; its key.
    String Saved(const char16_t* path, const UserID& user)
    {
        // Create does not look for an existing document, so repeated calls with the same user and
        // path give separate documents. The pointer goes out of scope on return: the caller keeps
        // only the key, and a later Find has to load the document from the store.
        const SingularStoragePtr storage = SingularStorage::Create(Env(), String(path), user);
        storage->Save(Markwell::XMLUTF8);
        return storage->GetKey();
    }

    std::vector<std::string> Parameters() const
    {
        Askwell::QueryParamArray params;
        // Describes the latest query only, so the lookup under test has to run directly before
        // this helper is called.
        Store().lastFilter->GetParams(params);
        std::vector<std::string> out;
        for (int i = 0; i < params.Count(); ++i) {
            String value;
            ZEPT::Convert(value, params[i]->GetValue());
            // The quotes are added here to make blanks visible: a value of one blank prints as
            // PATH=' '. They are not part of the bound value.
            out.push_back(Text(params[i]->GetName()) + "='" + Text(value) + "'");
        }
        return out;
    }
};

TEST_F(SingularStorageTest, FindKeepsTheNewestDocumentAndDeletesTheOthersInSelectionOrder)
{
    // Three documents of the same user and path, the duplicate state that Find has to resolve.
    const String first = Saved(u"Grid", User(u"u1"));
    const String second = Saved(u"Grid", User(u"u1"));
    const String third = Saved(u"Grid", User(u"u1"));
    Saved(u"Grid", User(u"u2")); // another user's: left alone
    // Change dates rise second, third, first: the order of the keys is not the order.
    Store().store.at(KelmarTest::Wide(second)).changeDate = 1;
    Store().store.at(KelmarTest::Wide(third)).changeDate = 2;
    Store().store.at(KelmarTest::Wide(first)).changeDate = 3;
    // Drops what the four saves recorded, leaving only the calls made by Find.
    Store().calls.clear();

    const SingularStoragePtr found = SingularStorage::Find(Env(), String(u"Grid"), User(u"u1"), false);

    ASSERT_FALSE(found.IsNull());
    EXPECT_EQ(Text(found->GetKey()), Text(first));
    // With the dates second=1, third=2 and first=3, the two older documents are deleted in rising
    // date order, and only then is the survivor loaded.
    EXPECT_EQ(Store().calls, (std::vector<std::string>{"Delete " + Text(second), "Delete " + Text(third),
                                                       "Load " + Text(first)}));
    // The kept document and the one of u2.
    EXPECT_EQ(Store().store.size(), 2u);
    EXPECT_EQ(Text(Store().lastFilter->GetSQL()), "USERID=? AND PATH=?");
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"USERID='u1'", "PATH='Grid'"}));

    // While found is held, its document stays in the pool, so a second Find needs neither a delete
    // nor a load. The query itself is not listed in calls: the first Find set lastFilter without
    // adding an entry.
    Store().calls.clear();
    const SingularStoragePtr again = SingularStorage::Find(Env(), String(u"Grid"), User(u"u1"), false);
    EXPECT_EQ(Text(again->GetKey()), Text(first));
    EXPECT_TRUE(Store().calls.empty());
}

TEST_F(SingularStorageTest, EmptyUserAndPathAreLookedForAsOneBlank)
{
    const String key = Saved(u"", UserID());
    // Saving and searching have to replace an empty text in the same way. If one side wrote a
    // blank and the other bound an empty text, the saved document could not be found again.
    EXPECT_EQ(Column(key, u"PATH"), " ");
    EXPECT_EQ(Column(key, u"USERID"), " ");

    EXPECT_TRUE(SingularStorage::Exists(Env(), String(), UserID()));
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"USERID=' '", "PATH=' '"}));
    EXPECT_FALSE(SingularStorage::Find(Env(), String(), UserID(), false).IsNull());
}

TEST_F(SingularStorageTest, AUserIDOfSQLReachesTheStoreOnlyAsABoundValue)
{
    Saved(u"Grid", User(u"u1"));
    const UserID hostile = User(u"' OR 1=1 --");

    // Compared as one whole text, this user ID equals no stored one. Were it pasted into the
    // condition, its OR part would match the row of u1 and Exists would return true.
    EXPECT_FALSE(SingularStorage::Exists(Env(), String(u"Grid"), hostile));
    EXPECT_TRUE(SingularStorage::Find(Env(), String(u"Grid"), hostile, false).IsNull());
    EXPECT_EQ(Text(Store().lastFilter->GetSQL()), "USERID=? AND PATH=?");
    // Of the two quotes after USERID= the first comes from Parameters() and the second is the
    // first character of the user ID, which arrives unchanged.
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"USERID='' OR 1=1 --'", "PATH='Grid'"}));
}

TEST_F(SingularStorageTest, LoadOfAnUnknownStorageGivesAnUnsavedOneThatExistsOnceSaved)
{
    // Where Find returns null for a missing document, Load hands out a new storage that already
    // carries the path and user asked for.
    const SingularStoragePtr storage = SingularStorage::Load(Env(), String(u"Forms"), User(u"u2"), false);

    EXPECT_EQ(Text(storage->GetRootBlock()->GetChildFieldValue(u"Path")), "Forms");
    EXPECT_EQ(Text(storage->GetUserID()), "u2");
    // Nothing is written by Load itself; until Save, the new storage is invisible to a search.
    EXPECT_FALSE(SingularStorage::Exists(Env(), String(u"Forms"), User(u"u2")));
    EXPECT_TRUE(Store().store.empty());

    storage->Save(Markwell::XMLUTF8);
    EXPECT_TRUE(SingularStorage::Exists(Env(), String(u"Forms"), User(u"u2")));
    EXPECT_EQ(Column(storage->GetKey(), u"USERID"), "u2");
    EXPECT_EQ(Column(storage->GetKey(), u"PATH"), "Forms");
}

TEST_F(SingularStorageTest, ASessionWithoutTheSessionInterfaceOrTheDefinitionIsRefused)
{
    // Each entry point is run twice by the loop below, once for each missing part, and has to fail
    // with the same text as the others.
    const std::vector<std::function<void()>> calls = {
        [&] { SingularStorage::Exists(Env(), String(u"p"), UserID()); },
        [&] { SingularStorage::Find(Env(), String(u"p"), UserID(), false); },
        [&] { SingularStorage::Create(Env(), String(u"p"), UserID()); },
    };
    for (const auto& call : calls) {
        session->environment->offerSession = false;
        EXPECT_EQ(RaisedText(call), "Service 'Holdwell::CoPtr<KelmarDoc::ISession>' is not supported.");
        // Restored before the next check, so that the missing definition is the only possible
        // cause of the second error.
        session->environment->offerSession = true;
        // The set is kept here and put back at the end of the round, because the next entry point
        // uses the same session.
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> storageSet = session->environment->storageSet;
        // A newly created set holds no definition for SingularStorage.
        session->environment->storageSet = KelmarDef::CreateDefinitionSet(true);
        EXPECT_EQ(RaisedText(call), "Document definition for SingularStorage is not found.");
        session->environment->storageSet = storageSet;
    }
    // An empty environment is a caller's error and ends in an assertion, not in one of the
    // messages above.
    EXPECT_EQ(AssertedCondition(RaisedText([] { SingularStorage::Exists({}, String(), UserID()); })),
              "!pEnv.IsEmpty()");
}

TEST_F(SingularStorageTest, DeleteStorageRemovesTheStoredDocumentAndEmptiesTheStorage)
{
    const SingularStoragePtr saved = SingularStorage::Create(Env(), String(u"p"), User(u"u1"));
    saved->Save(Markwell::XMLUTF8);
    const SingularStoragePtr unsaved = SingularStorage::Create(Env(), String(u"q"), User(u"u1"));

    // Deleting a storage that was never saved must not touch the row of the other one, which has
    // the same user but another path.
    SingularStorage::DeleteStorage(unsaved);
    EXPECT_EQ(Store().store.size(), 1u);
    SingularStorage::DeleteStorage(saved);
    EXPECT_TRUE(Store().store.empty());

    // Saved or not, both end in the same state: the pointers stay usable and the getters return
    // null or empty values, but writing needs a document and asserts. The null block passed here
    // is not what is reported, so the document is checked first.
    for (const SingularStoragePtr& storage : {saved, unsaved}) {
        EXPECT_TRUE(storage->GetDocument().IsNull());
        EXPECT_TRUE(storage->GetServices().IsNull());
        EXPECT_TRUE(storage->GetCreationDate().IsEmpty());
        EXPECT_EQ(AssertedCondition(RaisedText([&] {
                      storage->SetProperty(String(u"x"), String(u"y"), SingularStorage::BlockPtr());
                  })),
                  "!m_pDocument.IsEmpty()");
    }
}

// ---- paths ----------------------------------------------------------------------------------

TEST_F(SingularStorageTest, PathsMakeAndFindBlocks)
{
    const SingularStoragePtr storage = SingularStorage::Create(Env(), String(u"p"), User(u"u1"));
    // Writing makes the missing blocks of the path, first A and then B below it.
    storage->SetProperty(String(u"A/B"), String(u"x"), 5);
    // The definition of a block follows from its depth: A on the first level gets Prop_1, B on the
    // second gets Prop_2.
    ASSERT_EQ(Tree(*storage), "A(RootProp.Prop_1) A(RootProp.Prop_1)/B(RootProp.Prop_2)");

    SingularStorage::BlockPtr b;
    // The last argument is the block where the search starts; an empty one means the root.
    ASSERT_TRUE(storage->FindBlockByPath(String(u"A/B"), b, {}));
    EXPECT_EQ(Groups(b), (std::vector<std::string>{"x=5"}));
    // The key field holds the block key from its ninth character on.
    EXPECT_EQ(Text(b->GetChildFieldValue(u"Key")), Text(b->GetKey().GetText().Substring(8, 47)));
    // Without this, the comparison above would also pass if both sides were empty.
    EXPECT_FALSE(b->GetChildFieldValue(u"Key").IsEmpty());

    int value = 0;
    storage->GetProperty(String(u"A/B"), String(u"x"), value, 0);
    EXPECT_EQ(value, 5);
    // Reading from a missing block gives the default and must not create the block; the unchanged
    // tree below shows that no C was added.
    storage->GetProperty(String(u"A/C"), String(u"x"), value, 7);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(Tree(*storage), "A(RootProp.Prop_1) A(RootProp.Prop_1)/B(RootProp.Prop_2)");

    // Creating reads blanks and empty components leniently; finding does not.
    EXPECT_EQ(storage->CreateBlock(String(u" A / B ")).Get(), b.Get());
    // Pointers are compared because both spellings have to lead to the existing A/B block. A new
    // block of the same name would fail here.
    EXPECT_EQ(storage->CreateBlock(String(u"/A//B/")).Get(), b.Get());
    SingularStorage::BlockPtr found;
    EXPECT_FALSE(storage->FindBlockByPath(String(u" A / B "), found, {}));
    EXPECT_TRUE(found.IsNull());

    // After an empty component (or a leading "/") the rest is looked for below the root.
    const SingularStorage::BlockPtr a = storage->CreateBlock(String(u"A"));
    // With one B below A and another below the root, the cases can tell which of the two a path
    // reached.
    const SingularStorage::BlockPtr rootB = storage->CreateBlock(String(u"B"));
    struct Case
    {
        const char16_t* path;
        SingularStorage::BlockPtr start;
        KelmarDoc::Block* expected;
    };
    // "A//B" finds A, returns to the root at the empty component and so ends at the root's B, not
    // at A's. A leading "/" drops the start block: "/A" from b gives A. Without it the path is
    // relative, so "B" from a gives A's B. An empty path gives the start block itself, and a
    // trailing "/" with nothing after it stays at A. "C" exists nowhere, which has to give false
    // and a null block.
    const Case cases[] = {
        {u"A//B", {}, rootB.Get()}, {u"/A", b, a.Get()},  {u"/B", a, rootB.Get()}, {u"B", a, b.Get()},
        {u"", a, a.Get()},          {u"A/", {}, a.Get()}, {u"C", {}, nullptr},
    };
    for (const Case& c : cases) {
        SingularStorage::BlockPtr block;
        EXPECT_EQ(storage->FindBlockByPath(String(c.path), block, c.start), c.expected != nullptr)
            << Text(String(c.path));
        EXPECT_EQ(block.Get(), c.expected) << Text(String(c.path));
    }
}

TEST_F(SingularStorageTest, BlocksGoFifteenLevelsDeepAndNoDeeper)
{
    const SingularStoragePtr storage = SingularStorage::Create(Env(), String(u"p"), User(u"u1"));
    String path;
    for (int i = 1; i <= 16; ++i) {
        String name;
        name.Format(u"L%d", i);
        // Builds "L1/L2/.../L16", one level more than the definitions allow.
        path += (i == 1 ? u"" : u"/") + name;
    }
    // The definition of level fifteen has no child definition, so the count is not 1 when the
    // sixteenth block is to be made. The fifteen blocks made before the assertion stay in the
    // document, as the search below shows.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { storage->CreateBlock(path); })),
              "pParentBlockDef->GetChildBlockDefsCount()==1");
    SingularStorage::BlockPtr deepest;
    // Cuts the four characters of "/L16", leaving the path of the fifteenth level.
    ASSERT_TRUE(storage->FindBlockByPath(path.Left(path.Length() - 4), deepest, {}));
    EXPECT_EQ(Text(deepest->GetBlockDefID()), "RootProp.Prop_15");
}

TEST_F(SingularStorageTest, DeletingBlocksAndSettingsLeavesTheRestAlone)
{
    const SingularStoragePtr storage = SingularStorage::Create(Env(), String(u"p"), User(u"u1"));
    // The name x is used in both A and its child B, so a deletion that reached into child blocks
    // would be noticed.
    storage->SetProperty(String(u"A/B"), String(u"x"), String(u"1"));
    storage->SetProperty(String(u"A"), String(u"x"), String(u"2"));
    storage->SetProperty(String(u"A"), String(u"y"), String(u"3"));

    storage->DeleteProperty(String(u"A"), String(u"x"));
    storage->DeleteProperty(String(u"Z"), String(u"x")); // no block: nothing happens
    EXPECT_FALSE(storage->ContainsProperty(String(u"A"), String(u"x")));
    EXPECT_TRUE(storage->ContainsProperty(String(u"A"), String(u"y")));
    EXPECT_TRUE(storage->ContainsProperty(String(u"A/B"), String(u"x")));

    SingularStorage::BlockArray children;
    storage->GetChildBlocks(String(u"A"), children);
    ASSERT_EQ(children.Count(), 1);
    EXPECT_EQ(Text(SingularStorage::GetBlockName(children[0])), "B");
    // The array still holds B from the call before; a missing path has to empty it.
    storage->GetChildBlocks(String(u"A/Z"), children);
    EXPECT_EQ(children.Count(), 0);

    storage->DeleteBlock(String(u"A/B"));
    // A missing block is passed over without an error, and its parent A stays.
    storage->DeleteBlock(String(u"A/Z"));
    EXPECT_EQ(Tree(*storage), "A(RootProp.Prop_1)");
    // The form with a start block, here empty and so the root. Deleting A leaves the tree empty.
    storage->DeleteBlock(String(u"A"), {});
    EXPECT_EQ(Tree(*storage), "");
}

// ---- values ---------------------------------------------------------------------------------

// Typed values through their stored text.
TEST_F(SingularStorageTest, TypedValuesAreStoredAsTextAndReadBack)
{
    const SingularStoragePtr storage = SingularStorage::Create(Env(), String(u"p"), User(u"u1"));
    const String path(u"V");
    const auto stored = [&](const char16_t* name) {
        String text;
        storage->GetProperty(path, String(name), text, String(u"<none>"));
        return Text(text);
    };
    // Writes a text directly, which lets the typed reads below meet contents that the typed writes
    // would not produce.
    const auto store = [&](const char16_t* name, const char16_t* text) {
        storage->SetProperty(path, String(name), String(text));
    };

    storage->SetProperty(path, String(u"int"), 12);
    EXPECT_EQ(stored(u"int"), "12");
    storage->SetProperty(path, String(u"short"), static_cast<short>(-3));
    EXPECT_EQ(stored(u"short"), "-3");
    storage->SetProperty(path, String(u"long"), 1234567890123L);
    EXPECT_EQ(stored(u"long"), "1234567890123");
    storage->SetProperty(path, String(u"double"), 2.5);
    // The expected text is made by the string class's own conversion, so the test fixes that this
    // conversion is used, not how its result looks.
    EXPECT_EQ(stored(u"double"), Text(String().FromFloat(2.5, 6)));
    storage->SetProperty(path, String(u"float"), 0.25f);
    EXPECT_EQ(stored(u"float"), Text(String().FromFloat(0.25f, 6)));
    storage->SetProperty(path, String(u"bool"), true);
    EXPECT_EQ(stored(u"bool"), Text(String().FromBool(true)));
    Chronel::DateTime when;
    when.Combine(2004, 3, 5, 14, 7, 9, 0);
    storage->SetProperty(path, String(u"date"), when);
    // Dates are written in the format of the user's locale. A literal here would hold only on
    // machines with one particular setting.
    EXPECT_EQ(stored(u"date"), Text(when.ToStringW(platform::LOCALE_USER_DEFAULT)));

    struct IntCase
    {
        const char16_t* text;
        int defaultValue;
        int expected;
    };
    // Reading stops at the first character that does not fit: "12ab" gives 12. "abc" has no
    // leading number and gives its default 3, an empty text gives its default 4, and "0x10" is
    // read as hexadecimal, 16.
    for (const IntCase& c : {IntCase{u"12", 0, 12}, IntCase{u"12ab", 0, 12}, IntCase{u"abc", 3, 3},
                             IntCase{u"0x10", 0, 16}, IntCase{u"", 4, 4}}) {
        store(u"n", c.text);
        // No case expects -1, so a read that leaves the variable alone fails.
        int value = -1;
        storage->GetProperty(path, String(u"n"), value, c.defaultValue);
        EXPECT_EQ(value, c.expected) << Text(String(c.text));
    }
    struct BoolCase
    {
        const char16_t* text;
        bool defaultValue;
        bool expected;
    };
    // In the first three cases the default is the opposite of the expected value, so falling back
    // to it would show. Only the empty text takes its default.
    for (const BoolCase& c : {BoolCase{u"yes", false, true}, BoolCase{u"n", true, false},
                              BoolCase{u"true", false, true}, BoolCase{u"", true, true}}) {
        store(u"b", c.text);
        // Starts as the wrong answer, so the read has to set it.
        bool value = !c.expected;
        storage->GetProperty(path, String(u"b"), value, c.defaultValue);
        EXPECT_EQ(value, c.expected) << Text(String(c.text));
    }

    // From here on the values written at the top are read back with their own types. 2.5 and 0.25
    // have exact binary forms, so they can be compared for equality after the way through text.
    double d = 0;
    storage->GetProperty(path, String(u"double"), d, 0.0);
    EXPECT_EQ(d, 2.5);
    float f = 0;
    storage->GetProperty(path, String(u"float"), f, 0.0f);
    EXPECT_EQ(f, 0.25f);
    long l = 0;
    storage->GetProperty(path, String(u"long"), l, 0L);
    EXPECT_EQ(l, 1234567890123L);
    short s = 0;
    storage->GetProperty(path, String(u"short"), s, static_cast<short>(0));
    EXPECT_EQ(s, -3);
    Chronel::DateTime read;
    storage->GetProperty(path, String(u"date"), read, Chronel::DateTime());
    EXPECT_EQ(read.GetValue(), when.GetValue());
    store(u"date", u"no date");
    storage->GetProperty(path, String(u"date"), read, when);
    EXPECT_EQ(read.GetValue(), when.GetValue());

    // An empty text counts as no value: the setting is there, yet the reader gets the default, as
    // with the empty cases above.
    store(u"text", u"");
    EXPECT_EQ(stored(u"text"), "<none>");
    EXPECT_EQ(Text(storage->GetRootProperty(String(u"missing"), String(u"dflt"))), "dflt");
    storage->SetRootProperty(String(u"r"), String(u"at root"));
    EXPECT_EQ(Text(storage->GetRootProperty(String(u"r"), String())), "at root");
}

TEST_F(SingularStorageTest, OneGroupPerNameIsChangedAndTheLaterOfTwoIsListed)
{
    const SingularStoragePtr storage = SingularStorage::Create(Env(), String(u"p"), User(u"u1"));
    storage->SetProperty(String(u"A"), String(u"x"), String(u"1"));
    storage->SetProperty(String(u"A"), String(u"x"), String(u"2"));
    SingularStorage::BlockPtr a;
    ASSERT_TRUE(storage->FindBlockByPath(String(u"A"), a, {}));
    // The second write changed the existing group; it did not add another.
    EXPECT_EQ(Groups(a), (std::vector<std::string>{"x=2"}));

    // A second group of the same name, as a stored document may hold.
    const KelmarDoc::FieldPtr group = a->CreateChildField(u"Property", String());
    // Made field by field, because SetProperty would change the first x group and could not
    // produce this state.
    group->CreateChildField(u"PropName", String(u"x"));
    group->CreateChildField(u"PropValue", String(u"3"));
    storage->SetProperty(String(u"A"), String(u"y"), String(u"4"));
    SingularStorage::PropertyMap properties;
    // An entry from an earlier use of the map, which GetProperties has to remove before it fills
    // in x and y.
    properties.Set(String(u"stale"), String(u"gone"));
    storage->GetProperties(String(u"A"), properties);
    EXPECT_EQ(properties.GetCount(), 2);
    // The listing passes over the groups in order and each one sets its name in the map, so x=2 is
    // replaced by x=3.
    EXPECT_EQ(Text(properties.Get(String(u"x"))), "3");
    EXPECT_EQ(Text(properties.Get(String(u"y"))), "4");
    // The first group of a name is the setting.
    EXPECT_EQ(Text(storage->GetProperty(String(u"x"), SingularStorage::BlockPtrC(a))), "2");

    // A missing block also empties the map, which held two entries until now.
    storage->GetProperties(String(u"nowhere"), properties);
    EXPECT_EQ(properties.GetCount(), 0);
}

TEST_F(SingularStorageTest, FindReadsTheKeptDocumentBackFromTheStore)
{
    String key;
    {
        // The inner scope gives up the only reference to the document. Otherwise it would stay in
        // the pool and Find would not need the stored text.
        const SingularStoragePtr storage = SingularStorage::Create(Env(), String(u"p"), User(u"u1"));
        storage->SetProperty(String(u"A"), String(u"x"), 9);
        storage->Save(Markwell::XMLUTF8);
        key = storage->GetKey();
    }
    ASSERT_EQ(Store().PooledCount(), 0);
    const SingularStoragePtr found = SingularStorage::Find(Env(), String(u"p"), User(u"u1"), false);
    ASSERT_FALSE(found.IsNull());
    int value = 0;
    found->GetProperty(String(u"A"), String(u"x"), value, 0);
    EXPECT_EQ(value, 9);

    // In the pool, the document is reloaded only when asked.
    found->SetProperty(String(u"A"), String(u"x"), 10);
    // found keeps the document in the pool, and this second storage shares it, so the unsaved 10
    // is seen.
    SingularStorage::Find(Env(), String(u"p"), User(u"u1"), false)
        ->GetProperty(String(u"A"), String(u"x"), value, 0);
    EXPECT_EQ(value, 10);
    // With the last argument true the document is read from the store again, which gives the saved
    // 9 in place of the unsaved 10.
    SingularStorage::Find(Env(), String(u"p"), User(u"u1"), true)
        ->GetProperty(String(u"A"), String(u"x"), value, 0);
    EXPECT_EQ(value, 9);
}

TEST_F(SingularStorageTest, LoadFromXMLFileReadsTheFileThePathNamesIntoANewStorage)
{
    const KelmarTest::TemporaryFolder folder("kelmarstorage");
    const std::string file = folder.Path("settings.xml").string();
    {
        const SingularStoragePtr written = SingularStorage::Create(Env(), String(u"ignored"), User(u"u1"));
        written->SetProperty(String(u"A/B"), String(u"x"), 5);
        Textura::StringT<char> xml;
        // Writes the document's XML without Save, so the store is still empty when it is checked
        // below.
        written->GetDocument()->WriteToXMLBlob(xml);
        KelmarTest::WriteFile(file, std::string(xml.c_str(), static_cast<std::size_t>(xml.Length())));
    }
    String path;
    path.Copy(file.c_str(), static_cast<int>(file.size()));

    // The user passed here differs from the one in the file, and the path is a file name, unlike
    // in Create.
    const SingularStoragePtr read = SingularStorage::LoadFromXMLFile(Env(), path, User(u"u2"));

    int value = 0;
    read->GetProperty(String(u"A/B"), String(u"x"), value, 0);
    EXPECT_EQ(value, 5);
    // The storage read from the file is a new, unsaved one.
    EXPECT_TRUE(Store().store.empty());
    // A missing file has to raise an error with some text; the wording is left open.
    EXPECT_NE(
        RaisedTextOr([&] { SingularStorage::LoadFromXMLFile(Env(), path + u".missing", UserID()); }, ""), "");
}

TEST_F(SingularStorageTest, LinkingToTheCurrentUserNeedsTheClientAgent)
{
    const SingularStoragePtr storage = SingularStorage::Create(Env(), String(u"p"), User(u"u1"));
    // The agent names the current user, and linking replaces the u1 given to Create.
    session->environment->agent->userID = u"u3";
    storage->LinkToCurrentUser();
    EXPECT_EQ(Text(storage->GetUserID()), "u3");

    // Held here while the session has no agent, then put back.
    const Holdwell::CoPtr<KelmarTest::ClientAgent> agent = session->environment->agent;
    session->environment->agent = nullptr;
    EXPECT_EQ(RaisedText([&] { storage->LinkToCurrentUser(); }),
              "Service 'Holdwell::CoPtr<KelmarUser::IClientAgent>' is not supported.");
    session->environment->agent = agent;
}

} // namespace
} // namespace KelmarStorageTest
