/*
 * Exercises script loading and saving through a scriptable object whose storage is a map in
 * memory, so expectations can name the exact path and store. Entries go into the map first,
 * GetScriptCollection then loads them, and SaveScripts writes the collection back, deleting events
 * without content. The last two tests leave that storage aside: one drives a string array from a
 * running script, the other checks which associations a processor still knows after a document is
 * gone.
 */
#include "Actwell_AutoScriptedObject.h"
#include "Actwell_ScriptProcessor.h"
#include "Actwell_ScriptableObject.h"
#include "Actwell_TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace ActwellTest;
using Actwell::ScriptStorageType;

// Two stores (common, user) of path|name -> value; records deletions.
class MemoryStorage : public Actwell::ScriptStorage
{
public:
    using Key = std::tuple<int, std::string, std::string>; // storage, path, name

    // Both stores share one map and are kept apart by the storage type in the key, so the same
    // path and name can hold a common and a user value at once.
    std::map<Key, std::string> entries;
    // Holds requests in call order, as path|name without the storage type; a request for an entry
    // that never existed is listed too.
    std::vector<std::string> deleted;
    int saves = 0;

    void Put(ScriptStorageType type, const std::string& path, const std::string& name,
             const std::string& value)
    {
        entries[{type, path, name}] = value;
    }
    std::string At(ScriptStorageType type, const std::string& path, const std::string& name) const
    {
        const auto it = entries.find({type, path, name});
        return it == entries.end() ? "<none>" : it->second;
    }

    bool ContainsProperty(const String& path, const String& name, ScriptStorageType type) const override
    {
        return entries.count({type, Narrow(path), Narrow(name)}) != 0;
    }
    void DeleteProperty(const String& path, const String& name, ScriptStorageType type) override
    {
        entries.erase({type, Narrow(path), Narrow(name)});
        deleted.push_back(Narrow(path) + "|" + Narrow(name));
    }
    void GetProperties(const String&, PropertyMap&, ScriptStorageType) const override {}
    void GetProperty(const String& path, const String& name, String& value, const String& defaultValue,
                     ScriptStorageType type) const override
    {
        const auto it = entries.find({type, Narrow(path), Narrow(name)});
        // The default stands in only for an absent key: an entry stored as an empty string comes
        // back empty, which the blank-language check below depends on.
        value = it == entries.end() ? defaultValue : String(it->second.c_str());
    }
    void Save() override { ++saves; }
    void SetProperty(const String& path, const String& name, const String& value,
                     ScriptStorageType type) override
    {
        Put(type, Narrow(path), Narrow(name), Narrow(value));
    }
};

// A document definition with the events "Global", "Public" and "OnSave".
class Definition : public Actwell::ScriptableObjectBase
{
public:
    Actwell::ScriptStoragePtr storage;

    String GetFunctionName(const String& event) const override { return event; }
    // Group "team" gives Scripts\team\Doc. An empty group leaves two backslashes in a row, so the
    // tests must store common scripts under exactly that doubled path.
    String GetScriptPath(const String& group) const override
    {
        return String(u"Scripts\\") + group + u"\\Doc";
    }
    String GetScriptRootPath(const String& group) const override { return String(u"Scripts\\") + group; }
    Actwell::ScriptStoragePtr GetScriptStorage() const override { return storage; }
    void SetScriptEvents() override
    {
        for (const char16_t* event : {u"Global", u"Public", u"OnSave"})
            AddEventName(event);
    }
};

using Storage = Holdwell::AutoObject<MemoryStorage, Holdwell::RefObject>;
using Object = Holdwell::AutoObject<Definition, Holdwell::RefObject>;

struct Fixture
{
    Holdwell::AutoPtr<MemoryStorage> storage{new Storage()};
    Object object;
    Fixture() { object.storage = Actwell::ScriptStoragePtr(storage); }
    std::string Script(const char16_t* event, const String& group, ScriptStorageType type)
    {
        String script;
        object.GetScriptCollection(group, type)->FindScriptForEvent(event, script);
        return script.IsEmpty() ? "<none>" : Narrow(script);
    }
};

TEST(ScriptableObject, LoadingTakesTheFirstStoredScriptThatTheTypeAllows)
{
    struct Case
    {
        ScriptStorageType type;
        bool common, user, userAtCommonPath;
        const char* expected;
    };
    // For sstCommonAndUser the order is common store, user store under the group's path, user
    // store under the common path; the first three rows drop one source at a time to show it. The
    // single types do not fall back: row four finds nothing in the common store although both user
    // entries exist, and row five ignores a user entry at the common path.
    for (const Case& c : {
             Case{Actwell::sstCommonAndUser, true, true, true, "common"},
             Case{Actwell::sstCommonAndUser, false, true, true, "user"},
             Case{Actwell::sstCommonAndUser, false, false, true, "user at common"},
             Case{Actwell::sstCommon, false, true, true, "<none>"},
             Case{Actwell::sstUser, true, false, true, "<none>"},
             Case{Actwell::sstUser, true, true, false, "user"},
         }) {
        Fixture f;
        f.storage->SetScriptGroupID(u"archivists"); // an empty group falls back to it
        if (c.common)
            f.storage->Put(Actwell::sstCommon, "Scripts\\\\Doc", "OnSave", "common");
        if (c.user)
            f.storage->Put(Actwell::sstUser, "Scripts\\archivists\\Doc", "OnSave", "user");
        if (c.userAtCommonPath)
            f.storage->Put(Actwell::sstUser, "Scripts\\\\Doc", "OnSave", "user at common");
        EXPECT_EQ(c.expected, f.Script(u"OnSave", String(), c.type)) << c.expected;
    }
}

TEST(ScriptableObject, GlobalUsesTheRootPathAndTheLanguageComesFromTheCommonPath)
{
    Fixture f;
    // With an empty group GetScriptRootPath ends in one backslash and has no Doc part; Global is
    // looked up there, while Public and ScriptLanguage use GetScriptPath.
    f.storage->Put(Actwell::sstCommon, "Scripts\\", "Global", "var g;");
    f.storage->Put(Actwell::sstCommon, "Scripts\\\\Doc", "Public", "var p;");
    f.storage->Put(Actwell::sstCommon, "Scripts\\\\Doc", "ScriptLanguage", "JScript");
    EXPECT_EQ("var g;", f.Script(u"Global", String(), Actwell::sstCommon));
    EXPECT_EQ("var p;", f.Script(u"Public", String(), Actwell::sstCommon));
    EXPECT_EQ("JScript", Narrow(f.object.GetScriptCollection(String(), Actwell::sstCommon)->GetLanguage()));
    // Only the global script is not empty: no event has a function.
    f.object.GetScriptCollection(String(), Actwell::sstCommon)->DeleteUserEventScript(u"Public");
    EXPECT_TRUE(f.object.ContainsNonEmptyFunction(u"Global"));
    EXPECT_FALSE(f.object.ContainsNonEmptyFunctions());

    // An empty stored language leaves the default and keeps the scripts.
    Fixture blank;
    blank.storage->Put(Actwell::sstCommon, "Scripts\\\\Doc", "ScriptLanguage", "");
    blank.storage->Put(Actwell::sstCommon, "Scripts\\\\Doc", "OnSave", "save");
    EXPECT_EQ("save", blank.Script(u"OnSave", String(), Actwell::sstCommon));
    EXPECT_EQ("VBScript",
              Narrow(blank.object.GetScriptCollection(String(), Actwell::sstCommon)->GetLanguage()));
}

TEST(ScriptableObject, EmptyProceduresAreGeneratedAndDeletedWhenSaved)
{
    Fixture f;
    EXPECT_EQ("Sub OnSave()\r\nEnd Sub", Narrow(f.object.GenerateEmptyFunction(u"OnSave", u"VBScript")));
    EXPECT_EQ("function OnSave() {\r\n}", Narrow(f.object.GenerateEmptyFunction(u"OnSave", u"JScript")));

    f.storage->Put(Actwell::sstUser, "Scripts\\team\\Doc", "OnSave", "old");
    const Actwell::EventScriptCollectionPtr scripts = f.object.GetScriptCollection(u"team", Actwell::sstUser);
    // This is exactly the text GenerateEmptyFunction gives for OnSave in VBScript, so it counts as
    // empty and saving must remove the stored "old" instead of overwriting it.
    scripts->SetUserEventScript(u"OnSave", u"Sub OnSave()\r\nEnd Sub");
    scripts->SetUserEventScript(u"Global", u"Dim g");
    EXPECT_FALSE(f.object.ContainsNonEmptyFunction(u"OnSave"));
    f.object.SaveScripts(u"team");
    EXPECT_EQ("<none>", f.storage->At(Actwell::sstUser, "Scripts\\team\\Doc", "OnSave"));
    EXPECT_EQ("Dim g", f.storage->At(Actwell::sstUser, "Scripts\\team", "Global"));
    EXPECT_EQ("VBScript", f.storage->At(Actwell::sstUser, "Scripts\\team\\Doc", "ScriptLanguage"));
    // Deletions follow the order in which the events were added: Public has no script and OnSave
    // only an empty procedure. Public is requested although it was never stored, and Global is
    // absent because it was written.
    EXPECT_EQ((std::vector<std::string>{"Scripts\\team\\Doc|Public", "Scripts\\team\\Doc|OnSave"}),
              f.storage->deleted);
    EXPECT_EQ(1, f.storage->saves);

    // The added Dim line makes the text differ from the generated one, so OnSave now counts as a
    // function with content. The edit goes through the pointer obtained before the first save,
    // which must still be the object's own collection.
    scripts->SetUserEventScript(u"OnSave", u"Sub OnSave()\r\nDim x\r\nEnd Sub");
    EXPECT_TRUE(f.object.ContainsNonEmptyFunctions());
    f.object.SaveScripts(String()); // the empty group goes to the common storage
    EXPECT_EQ("Sub OnSave()\r\nDim x\r\nEnd Sub",
              f.storage->At(Actwell::sstCommon, "Scripts\\\\Doc", "OnSave"));
}

TEST(ScriptableObject, WithoutStorageNothingIsLoadedOrSaved)
{
    Object object;
    object.GetScriptCollection(u"g", Actwell::sstCommonAndUser)->SetUserEventScript(u"OnSave", u"x");
    object.SaveScripts(u"g");
    vosk::ArrayT<String> names;
    // The three names come from SetScriptEvents and need no storage. After EmptyScriptCollection
    // they are not added again, and the later count of 0 also shows that GetEventNames replaces
    // the array's content.
    object.GetScriptCollection(String(), Actwell::sstCommon)->GetEventNames(names);
    EXPECT_EQ(3, names.Count());
    object.EmptyScriptCollection();
    object.GetScriptCollection(String(), Actwell::sstCommon)->GetEventNames(names);
    EXPECT_EQ(0, names.Count());
}

TEST(StringArray, ScriptsReadAndExtendTheCallersArray)
{
    struct Strings : Actwell::IStringArray
    {
        explicit Strings(vosk::ArrayT<String>& array) : IStringArray(array) {}
    };
    vosk::ArrayT<String> tags;
    tags.Add(u"a");
    const Holdwell::CoPtr<Strings> strings = Actwell::MakeDynamicObject<Strings>(tags);
    const Actwell::ScriptControlPtr control = Actwell::NewScriptControl();
    // Main starts from "a" and adds "b" and the number 7, so Count is 3 and Get(2) yields 7 as
    // text. Contains finds "b" as a literal and through a variable but not "B", since case
    // matters. Remove 0 then drops "a", leaving "b" and "7" in the caller's array.
    control->SetCode(u"Function Main()\r\n"
                     u"Dim r, b : b = \"b\"\r\n"
                     u"Tags.Add b : Tags.Add 7\r\n"
                     u"r = Tags.Count & \",\" & Tags.Get(2) & \",\" & Tags.Contains(\"b\") & \",\" & "
                     u"Tags.Contains(b) & \",\" & Tags.Contains(\"B\") & \",\" & Tags.IsEmpty\r\n"
                     u"Tags.Remove 0\r\n"
                     u"Main = r\r\n"
                     u"End Function\r\n"
                     u"Sub Beyond()\r\nTags.Get Tags.Count\r\nEnd Sub\r\n"
                     u"Sub Clear()\r\nTags.Empty\r\nEnd Sub\r\n");
    control->SetObject(u"Tags", strings.Get(), false);
    EXPECT_EQ("3,7,True,True,False,False",
              Narrow(Vexbind::ComVariant(control->Execute(u"Main"), VT_BSTR).bstrVal));
    ASSERT_EQ(2, tags.Count());
    EXPECT_EQ("b", Narrow(tags[0]));
    const std::string beyond = RaisedText([&] { control->Execute(u"Beyond"); });
    EXPECT_EQ(0u, beyond.find("ScriptControl error at line 9, column ")) << beyond;
    control->Execute(u"Clear");
    EXPECT_TRUE(tags.IsEmpty());

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(DISP_E_BADPARAMCOUNT,
              strings->Count_PropertyImpl(DISPATCH_PROPERTYPUT, &none, &result, nullptr));
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, strings->Add_MethodImpl(DISPATCH_METHOD, &none, &result, nullptr));
    VARIANT empty;
    empty.vt = VT_BSTR;
    // A VT_BSTR argument whose pointer is null counts as a wrong type here, not as an empty
    // string.
    empty.bstrVal = nullptr;
    DISPPARAMS one{&empty, nullptr, 1, 0};
    EXPECT_EQ(DISP_E_TYPEMISMATCH, strings->Contains_MethodImpl(DISPATCH_METHOD, &one, &result, nullptr));
}

// A document object known to the processor under its association's key.
class ScriptedDocument : public Actwell::AutoScriptedObject
{
public:
    explicit ScriptedDocument(Actwell::ScriptProcessorPtr processor) : m_pProcessor(processor) {}
    // Unregistering here, not in a base destructor, matters because GetScriptProcessor still
    // dispatches to this class and m_pProcessor is still alive.
    ~ScriptedDocument() override { UnregisterScriptAssoc(); }
    Actwell::ScriptProcessorPtr GetScriptProcessor() override { return m_pProcessor; }

private:
    Actwell::ScriptProcessorPtr m_pProcessor;
};

TEST(AutoScriptedObject, TeardownRemovesExactlyItsOwnKey)
{
    const Actwell::ScriptProcessorPtr processor = Actwell::NewScriptProcessor(false);
    Factory first(String(), u"doc:1");
    Factory second(u"doc:2", u"doc:2");
    {
        ScriptedDocument document(processor);
        document.SetScriptAssoc(processor->Get(u"doc:1", first, false));
        processor->Get(second, false);
    }
    Actwell::ScriptAssocPtr found;
    EXPECT_FALSE(processor->Find(u"doc:1", found));
    EXPECT_TRUE(processor->Find(u"doc:2", found));
    {
        ScriptedDocument document(processor);
        document.SetScriptAssoc(found);
        // Clearing the association first leaves the destructor no key to remove, so "doc:2" must
        // survive this document.
        document.SetScriptAssoc(Actwell::ScriptAssocPtr());
    }
    EXPECT_TRUE(processor->Find(u"doc:2", found));
}

} // namespace
