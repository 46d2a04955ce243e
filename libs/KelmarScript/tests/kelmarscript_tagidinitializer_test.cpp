/*
 * Checks how the tag id script of a segment runs for a block and adds to the array its caller
 * passes. The fixture binds the processor's window callback to an owner, and the tests read it
 * afterwards: it still answers the owner when no script was loaded, and null once script code was
 * loaded, even if that failed to compile. Run-time errors end in a message box, which BoxesShown
 * records, while compile errors are raised to the caller.
 */
#include "kelmarscript_TestSupport.h"

#include <kelmarscript_tagidinitializer.h>

#include <Actwell_ScriptableObject.h>

#include <kelmar/testing/Raised.h>

#include <platform/messagebox.h>

namespace KelmarScriptTest {
namespace {

using KelmarScript::TagIDInitializer;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using StringArray = vosk::ArrayT<String>;

std::vector<std::string> Texts(const StringArray& array)
{
    std::vector<std::string> texts;
    for (int i = 0; i < array.Count(); ++i)
        texts.push_back(Text(array[i]));
    return texts;
}

// The message boxes shown while it lives.
class BoxesShown
{
public:
    struct Box
    {
        std::string text;
        std::string caption;
        std::uint32_t style;
    };

    // The list is static and would keep the boxes of an earlier test, so it is cleared here. The
    // destructor puts the previous hook back, which a copy would do a second time; two instances
    // must not overlap, since they share the list.
    BoxesShown() : m_previous(platform::SetMessageBoxHook(&Hook)) { boxes().clear(); }
    ~BoxesShown() { platform::SetMessageBoxHook(m_previous); }
    BoxesShown(const BoxesShown&) = delete;
    BoxesShown& operator=(const BoxesShown&) = delete;

    // Static because the hook is a plain function without an object to record into.
    static std::vector<Box>& boxes()
    {
        static std::vector<Box> shown;
        return shown;
    }

private:
    static int Hook(void* owner, const char16_t* text, const char16_t* caption, std::uint32_t style)
    {
        EXPECT_EQ(nullptr, owner);
        boxes().push_back({Text(String(text)), Text(String(caption)), style});
        return platform::IDOK;
    }

    platform::MessageBoxHook m_previous;
};

// Stands for the form that owns the scripts' windows.
struct WindowOwner
{
    // Its own address serves as a handle that the tests can recognise.
    void Give(Actwell::ScriptProcessor*, void*& handle) { handle = this; }
};

class TagIDFixture : public ScriptFixture
{
protected:
    // root is taken from document, so document has to be declared before it; owner exists by the
    // time the body binds its address.
    TagIDFixture() : document(NewFonds()), root(document->GetRootBlock())
    {
        processor->OnGetWindowHandle.Bind<WindowOwner, &WindowOwner::Give>(&owner);
    }

    // The "OnInitializeTagID" script of segment FOND.
    void SetScript(const String& script)
    {
        for (auto it = definitions->GetSegmentsIterator(); !it.AtEnd(); it.Next()) {
            if (it.c_At()->GetID() == u"FOND")
                it.c_At()
                    ->GetScriptableObject()
                    ->GetScriptCollection(String(), Actwell::sstCommonAndUser)
                    ->SetUserEventScript(u"OnInitializeTagID", script);
        }
    }
    void SetHandler(const String& body)
    {
        // End Sub follows the body directly, so each body has to end with a line break.
        SetScript(u"Sub FOND_OnInitializeTagID()\r\n" + body + u"End Sub\r\n");
    }

    const PersistentDocumentPtr document;
    const BlockPtr root;
    WindowOwner owner;
};

TEST_F(TagIDFixture, WithoutAScriptNothingChanges)
{
    // Code loaded beforehand shows whether the initializer disturbs the processor: the same
    // control must stay current and Seen must still reach Thing.
    processor->SetCode(u"Function Seen()\r\nSeen = Thing.Key\r\nEnd Function\r\n", u"VBScript");
    processor->SetScriptObject(u"Thing", DocumentObject(document).Get());
    const Actwell::ScriptControlPtr control = processor->GetCurrentControl();
    StringArray tagIDs;
    tagIDs.Add(u"X");
    TagIDInitializer(root).Do(tagIDs);
    EXPECT_EQ(std::vector<std::string>{"X"}, Texts(tagIDs));
    EXPECT_EQ(control.Get(), processor->GetCurrentControl().Get());
    EXPECT_EQ(&owner, processor->DoGetWindowHandle());
    EXPECT_EQ("FOND    00000042", Text(String(processor->Execute(u"Seen").bstrVal)));
}

TEST_F(TagIDFixture, WithoutAProcessorTheScriptDoesNotRun)
{
    SetHandler(u"tagIDArray.Add \"A\"\r\n");
    // Only the session lets go of the processor; the fixture still holds it and can ask for the
    // window.
    session->SetScriptProcessor(Actwell::ScriptProcessorPtr());
    StringArray tagIDs;
    TagIDInitializer(root).Do(tagIDs);
    EXPECT_EQ(0, tagIDs.Count());
    EXPECT_EQ(&owner, processor->DoGetWindowHandle());
}

TEST_F(TagIDFixture, TheScriptExtendsTheCallersArray)
{
    // The count of 2 arrives as the text "2", behind the X that was already there.
    SetHandler(u"tagIDArray.Add Block.ChildBlockCount\r\n"
               u"tagIDArray.Add Document.Key\r\n");
    const BoxesShown shown;
    StringArray tagIDs;
    tagIDs.Add(u"X");
    TagIDInitializer(root).Do(tagIDs);
    EXPECT_EQ((std::vector<std::string>{"X", "2", "FOND    00000042"}), Texts(tagIDs));
    EXPECT_TRUE(shown.boxes().empty());
    EXPECT_EQ(nullptr, processor->DoGetWindowHandle());
}

TEST_F(TagIDFixture, AnErrorInTheScriptIsShownOnceAndKeepsWhatWasAdded)
{
    // "A" is added, the division stops the script and "B" is never reached; Do still returns
    // normally.
    SetHandler(u"Dim x\r\n"
               u"tagIDArray.Add \"A\"\r\n"
               u"x = 1 / 0\r\n"
               u"tagIDArray.Add \"B\"\r\n");
    const BoxesShown shown;
    StringArray tagIDs;
    TagIDInitializer(root).Do(tagIDs);
    EXPECT_EQ(std::vector<std::string>{"A"}, Texts(tagIDs));
    ASSERT_EQ(1u, shown.boxes().size());
    EXPECT_EQ("Error", shown.boxes()[0].caption);
    EXPECT_EQ(0x2010u, shown.boxes()[0].style);
    EXPECT_NE(std::string::npos, shown.boxes()[0].text.find("Division by zero")) << shown.boxes()[0].text;
    EXPECT_EQ(nullptr, processor->DoGetWindowHandle());
}

TEST_F(TagIDFixture, CodeThatDoesNotCompileIsRaisedAndClearsTheCallbackToo)
{
    SetHandler(u"If Then\r\n");
    const BoxesShown shown;
    StringArray tagIDs;
    EXPECT_FALSE(RaisedText([&] { TagIDInitializer(root).Do(tagIDs); }).empty());
    EXPECT_TRUE(shown.boxes().empty());
    EXPECT_EQ(nullptr, processor->DoGetWindowHandle());
}

TEST_F(TagIDFixture, TheLoadedCodeNeverReachesTheCallersArrayAfterwards)
{
    SetHandler(u"tagIDArray.Add \"A\"\r\n");
    {
        // The second run would write into destroyed memory if the script's tagIDArray still
        // referred to this local array.
        StringArray tagIDs;
        TagIDInitializer(root).Do(tagIDs);
        EXPECT_EQ(std::vector<std::string>{"A"}, Texts(tagIDs));
    }
    // The caller's array is gone; the code is still loaded and runs again.
    processor->Execute(u"FOND_OnInitializeTagID");
}

TEST_F(TagIDFixture, TheBlockMustBeThereAndInAPersistentDocument)
{
    EXPECT_EQ("!m_pBlock.IsEmpty()", AssertedCondition(RaisedText([] { TagIDInitializer{BlockPtr()}; })));
    // The root block gets a real FOND definition and only the document is of the plain class, so
    // what is raised comes from the cast to a persistent document.
    KelmarDoc::DocumentPtr plain(new KelmarDoc::Document(false));
    plain->CreateRootBlock(Def(u"FOND")->GetRootBlockDef());
    StringArray tagIDs;
    const std::string raised = RaisedText([&] { TagIDInitializer(plain->GetRootBlock()).Do(tagIDs); });
    EXPECT_EQ(0u, raised.find("Invalid typecast from ")) << raised;
    EXPECT_NE(std::string::npos, raised.find("PersistentDocument")) << raised;
}

} // namespace
} // namespace KelmarScriptTest
