/*
 * Checks how event scripts are stored and joined into one module, and how script associations
 * compare and leave the processor. The collection tests work on text alone and run no script; the
 * association tests use a counter association and, for teardown, a real processor. Names are
 * compared exactly, case included, throughout.
 */
#include "Actwell_EventScripts.h"
#include "Actwell_ScriptProcessor.h"
#include "Actwell_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ActwellTest;

TEST(EventScriptCollection, CodeModulePutsOptionExplicitAndTheSectionsBeforeTheEvent)
{
    struct Case
    {
        const char16_t* language; // null: never set
        bool sections;
        const char16_t* event;
        const char* expected;
    };
    // "Option Explicit" appears for VBScript and for a language never set, but not for "vbscript":
    // the comparison is exact. Public precedes Global, which precedes the event. "onsave" finds
    // nothing, and asking for "Public" itself yields its text twice, as section and as event.
    for (const Case& c : {
             Case{nullptr, true, u"OnSave", "Option Explicit\n\rpub\n\rglob\n\rsave"},
             Case{u"VBScript", false, u"OnSave", "Option Explicit\n\rsave"},
             Case{u"JScript", true, u"OnSave", "pub\n\rglob\n\rsave"},
             Case{u"vbscript", false, u"OnSave", "save"},
             Case{u"JScript", false, u"onsave", ""},
             Case{u"JScript", true, u"Public", "pub\n\rglob\n\rpub"},
         }) {
        Collection scripts;
        // The language comes first, because setting it after the scripts would clear them.
        if (c.language)
            scripts.SetLanguage(c.language);
        if (c.sections) {
            scripts.SetUserEventScript(u"Public", u"pub");
            scripts.SetUserEventScript(u"Global", u"glob");
        }
        scripts.SetUserEventScript(u"OnSave", u"save");
        EXPECT_EQ(c.expected, Narrow(scripts.GetCompleteScriptForEvent(c.event))) << c.expected;
    }
}

TEST(EventScriptCollection, LanguageChangesCopyAndEmptyKeepWhatTheyShould)
{
    Collection scripts;
    scripts.AddEventName(u"OnSave");
    scripts.AddEventName(u"OnSave");
    scripts.SetUserEventScript(u"OnSave", u"x");
    // Holds old text so that the next check proves a failed search empties the output.
    String found = u"stale";
    EXPECT_FALSE(scripts.FindScriptForEvent(u"onsave", found));
    EXPECT_TRUE(found.IsEmpty());

    // Never set: even the default language clears the scripts.
    scripts.SetLanguage(u"VBScript");
    EXPECT_FALSE(scripts.HasScriptsBody());
    scripts.SetUserEventScript(u"OnSave", u"x");
    // The language is now set, so repeating it is no change and the script stays; switching to
    // JScript then clears it.
    scripts.SetLanguage(u"VBScript");
    EXPECT_TRUE(scripts.FindScriptForEvent(u"OnSave", found));
    scripts.SetLanguage(u"JScript");
    EXPECT_FALSE(scripts.HasScriptsBody());
    vosk::ArrayT<String> names;
    scripts.GetEventNames(names);
    // The same name added twice counts twice, and the names outlive the change of language.
    EXPECT_EQ(2, names.Count());
    // The first 21 characters of the raised message come before the failed condition and are
    // skipped.
    EXPECT_EQ("!strLanguage.IsEmpty()", RaisedText([&] {
                                            scripts.SetLanguage(String());
                                        }).substr(21, std::string("!strLanguage.IsEmpty()").size()));

    Collection fresh;
    fresh.SetUserEventScript(u"Global", u"g");
    scripts.SetUserEventScript(u"OnLoad", u"y");
    // Assignment replaces everything: the JScript setting, the names and OnLoad all go. The source
    // never had a language set and reports VBScript, and its Global script did not register an
    // event name.
    scripts = fresh;
    EXPECT_EQ("VBScript", Narrow(scripts.GetLanguage()));
    scripts.GetEventNames(names);
    EXPECT_EQ(0, names.Count());
    EXPECT_FALSE(scripts.FindScriptForEvent(u"OnLoad", found));
    EXPECT_TRUE(scripts.FindScriptForEvent(u"Global", found));
    EXPECT_TRUE(scripts.DeleteUserEventScript(u"Global"));
    EXPECT_FALSE(scripts.DeleteUserEventScript(u"Global"));

    fresh.AddEventName(u"OnOpen");
    // With false the scripts go and the name OnOpen stays; with true the names go as well.
    fresh.Empty(false);
    fresh.GetEventNames(names);
    EXPECT_EQ(1, names.Count());
    fresh.Empty(true);
    fresh.GetEventNames(names);
    EXPECT_EQ(0, names.Count());
}

TEST(ScriptAssoc, EqualityByKeyAndKindCaseSensitive)
{
    const auto a = NewCounterAssoc(u"doc:1");
    const auto b = NewCounterAssoc(u"doc:1");
    const auto c = NewCounterAssoc(u"DOC:1");
    // Two separate objects with the same key are equal, while a key that differs only in case is
    // not.
    EXPECT_TRUE(a->IsEqual(Actwell::ScriptAssocPtrC(b)));
    EXPECT_FALSE(a->IsEqual(Actwell::ScriptAssocPtrC(c)));
    EXPECT_TRUE(a->IsKindOf(u"Counter"));
    EXPECT_FALSE(a->IsKindOf(u"counter"));
    a->UnregisterSelf(); // never registered: nothing happens
}

TEST(ScriptAssocSource, TeardownUnregistersTheOwnedAssociation)
{
    // Supplies the processor the base class asks for; the pointer stays null here, yet the
    // association is still removed when the source goes.
    struct Source : Actwell::ScriptAssocSource
    {
        Actwell::ScriptProcessorPtr processor;
        Actwell::ScriptProcessorPtr GetScriptProcessor() override { return processor; }
    };
    const Actwell::ScriptProcessorPtr processor = Actwell::NewScriptProcessor(false);
    Factory factory;
    // A second registered association shows that teardown removes only the one the source owns.
    const Actwell::ScriptAssocPtr kept = processor->Get(u"other", factory, false);
    {
        // The source lives only in this block, so leaving it triggers the teardown the checks
        // below rely on.
        Holdwell::AutoPtr<Source> source(new Holdwell::AutoObject<Source, Holdwell::RefObject>());
        source->SetScriptAssoc(processor->Get(factory, false));
        Actwell::ScriptAssocPtr found;
        EXPECT_TRUE(processor->Find(u"counter", found));
    }
    Actwell::ScriptAssocPtr found;
    EXPECT_FALSE(processor->Find(u"counter", found));
    EXPECT_TRUE(found.IsNull());
    EXPECT_TRUE(processor->Find(u"other", found));
}

} // namespace
