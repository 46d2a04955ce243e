/*
 * Checks how a script processor manages its controls, associations and window handler. Code is set
 * with its language, run by procedure name, and then either kept or discarded depending on how the
 * processor was made. A script may call back into the processor during a run, which must give the
 * inner code a control of its own and restore the outer one afterwards. Associations are found by
 * key or by a probe object, and one that is registered again replaces the old one.
 */
#include "Actwell_ScriptProcessor.h"
#include "Actwell_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ActwellTest;
using Actwell::ScriptControlPtr;
using Actwell::ScriptProcessorPtr;

const String kMain = u"Function Main()\r\nMain = 1\r\nEnd Function\r\n";

int IntOf(const Vexbind::ComVariant& value)
{
    return Vexbind::ComVariant(value, VT_I4).lVal;
}

TEST(ScriptProcessor, PersistentProcessorKeepsTheCodeAndTheOtherResetsIt)
{
    for (const bool persistent : {true, false}) {
        const ScriptProcessorPtr processor = Actwell::NewScriptProcessor(persistent);
        // Returns 0, so the 1 expected below proves that the second SetCode replaced this code.
        processor->SetCode(u"Function Main()\r\nMain = 0\r\nEnd Function\r\n", u"VBScript");
        processor->SetCode(kMain, u"VBScript"); // replaces the code of the same control
        EXPECT_EQ(1, IntOf(processor->Execute(u"Main")));
        // The second run makes the difference: a persistent processor still has Main, while the
        // other was reset by the first run and no longer finds it.
        if (persistent)
            EXPECT_EQ(1, IntOf(processor->Execute(u"Main")));
        else
            EXPECT_EQ("ScriptControl error: Procedure not found - Main().",
                      RaisedText([&] { processor->Execute(u"Main"); }));
    }
}

TEST(ScriptProcessor, MissingProcedureKeepsTheCurrentControl)
{
    const ScriptProcessorPtr processor = Actwell::NewScriptProcessor(true);
    processor->SetCode(kMain, u"VBScript");
    const ScriptControlPtr before = processor->GetCurrentControl();
    const Vexbind::ComVariant argument(3);
    // The processor passes its argument on, so the message counts it as Param_1.
    EXPECT_EQ("ScriptControl error: Procedure not found - OnSave(Param_1).",
              RaisedText([&] { processor->Execute(u"OnSave", &argument); }));
    // The failed call neither swaps the control nor leaves a run counted as active.
    EXPECT_EQ(before.Get(), processor->GetCurrentControl().Get());
    EXPECT_EQ(0, processor->GetRunningCount());
}

TEST(ScriptProcessor, SafeExecuteGivesEmptyAndTheErrorOrTheResult)
{
    const ScriptProcessorPtr processor = Actwell::NewScriptProcessor(true);
    processor->SetCode(kMain + u"Sub Fail()\r\nErr.Raise 5\r\nEnd Sub\r\n", u"VBScript");
    Faulter::ExceptionInfoPtr info;
    const Vexbind::ComVariant failed = processor->SafeExecute(u"Fail", info);
    EXPECT_EQ(VT_EMPTY, failed.vt);
    ASSERT_FALSE(info.IsNull());
    EXPECT_EQ(0, std::string(info->GetMessage()).find("ScriptControl error at line 5, column "))
        << info->GetMessage();
    // A fresh pointer that must stay null, since a successful run reports no error.
    Faulter::ExceptionInfoPtr none;
    EXPECT_EQ(1, IntOf(processor->SafeExecute(u"Main", none)));
    EXPECT_TRUE(none.IsNull());
}

// "Nest.Run" runs another event script on the processor while the outer one runs.
class Nest : public Actwell::DynamicObject
{
public:
    // A plain pointer that holds no reference; it must be set before the script runs, and the
    // processor has to outlive the call.
    Actwell::ScriptProcessor* processor = nullptr;
    // Holds a reference beyond the nested run, so the test can still examine the control
    // afterwards.
    ScriptControlPtr nestedControl;
    bool currentWasEmpty = false;

protected:
    Nest()
    {
        AddMethod(u"Run", DISPATCH_METHOD);
        Init();
    }
    HRESULT vInvoke(const String&, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                    UINT*) override
    {
        // Read before SetCode, which gives the nested script a current control and would hide the
        // empty state.
        currentWasEmpty = processor->GetCurrentControl().IsNull();
        processor->SetCode(u"function Inner() { return 41; }", u"JScript");
        nestedControl = processor->GetCurrentControl();
        const Vexbind::ComVariant inner = processor->Execute(u"Inner");
        // The result may be null when the script wants no value. VariantCopy makes an independent
        // copy, since inner is destroyed on return.
        if (result)
            VariantCopy(result, &inner);
        return S_OK;
    }
};

TEST(ScriptProcessor, NestedRunGetsItsOwnControlAndTheOuterOneIsCurrentAgain)
{
    const ScriptProcessorPtr processor = Actwell::NewScriptProcessor(true);
    const Holdwell::CoPtr<Nest> nest = Actwell::MakeDynamicObject<Nest>();
    nest->processor = processor.Get();
    processor->SetCode(u"Function Outer()\r\nOuter = Nest.Run() + 1\r\nEnd Function\r\n", u"VBScript");
    processor->SetScriptObject(u"Nest", nest.Get());
    // Taken before the run, to compare with the control that is current afterwards.
    const ScriptControlPtr outer = processor->GetCurrentControl();
    // Inner returns 41 in JScript, and the VBScript Outer adds 1, so the value crosses both
    // controls and languages.
    EXPECT_EQ(42, IntOf(processor->Execute(u"Outer")));
    EXPECT_TRUE(nest->currentWasEmpty);
    ASSERT_FALSE(nest->nestedControl.IsNull());
    EXPECT_NE(outer.Get(), nest->nestedControl.Get());
    EXPECT_EQ(outer.Get(), processor->GetCurrentControl().Get());
    // Only the reference in nest is left, so a count above 1 would mean that the processor still
    // holds the finished control.
    EXPECT_EQ(1, nest->nestedControl->GetRefCount_()); // released by the processor
    nest->processor = nullptr;
}

TEST(ScriptProcessor, AssociationsAreFoundMadeOnceAndReplaced)
{
    const ScriptProcessorPtr processor = Actwell::NewScriptProcessor(false);
    Factory factory;
    const Actwell::ScriptAssocPtr first = processor->Get(factory, false);
    // The second request finds the registered association, so the factory is used once only.
    EXPECT_EQ(first.Get(), processor->Get(factory, false).Get());
    EXPECT_EQ(1, factory.made);
    EXPECT_TRUE(static_cast<CounterAssoc*>(first.Get())->storageSet);

    // A new key whose probe equals a registered association finds it.
    Factory other(u"alias");
    // The key "alias" is unknown, so the factory makes a probe, which equals the registered
    // association. That one is returned and nothing new is made; the alias does not become a key
    // either, as the next search shows.
    EXPECT_EQ(first.Get(), processor->Get(other, true).Get());
    EXPECT_EQ(1, other.probes);
    EXPECT_EQ(0, other.made);
    Actwell::ScriptAssocPtr found;
    EXPECT_FALSE(processor->Find(u"alias", found));

    const Actwell::ScriptAssocPtr second(NewCounterAssoc(u"counter"));
    // Registering under a key already in use replaces the association, and the search now returns
    // the second object.
    processor->RegisterObject(u"counter", second);
    EXPECT_TRUE(processor->Find(u"counter", found));
    EXPECT_EQ(second.Get(), found.Get());
    // Removing an unknown key is harmless to the other entries.
    processor->UnRegisterObject(u"nothing");
    EXPECT_TRUE(processor->Find(u"counter", found));
    // The association removes its own entry without being told the key or the processor.
    second->UnregisterSelf();
    EXPECT_FALSE(processor->Find(u"counter", found));

    const std::string message =
        RaisedText([&] { processor->RegisterObject(u"x", Actwell::ScriptAssocPtr()); });
    EXPECT_NE(std::string::npos, message.find("!pAssoc.IsEmpty()")) << message;
    // The message carries a fixed file label and line number, so both are part of the expected
    // behaviour.
    EXPECT_NE(std::string::npos, message.find("FILE=source\\actwell_scriptprocessor\r\nLINE=144")) << message;
}

TEST(ScriptProcessor, JScriptCollectionRunsUnderItsLanguage)
{
    Collection scripts;
    // Set before the scripts, because a change of language would clear them.
    scripts.SetLanguage(u"JScript");
    scripts.SetUserEventScript(u"Global", u"var base = 40;");
    scripts.SetUserEventScript(u"OnSave", u"function OnSave(x) { return base + x; }");
    const ScriptProcessorPtr processor = Actwell::NewScriptProcessor(false);
    // The joined text does not name its language, so it has to be passed along. Global comes
    // before the event, which makes base available: 40 + 2 = 42.
    processor->SetCode(scripts.GetCompleteScriptForEvent(u"OnSave"), scripts.GetLanguage());
    const Vexbind::ComVariant two(2);
    EXPECT_EQ(42, IntOf(processor->Execute(u"OnSave", &two)));
}

} // namespace

namespace {

// Plays the owner of the processor: it answers the window request and records which processor
// asked.
struct Form
{
    void* window = nullptr;
    Actwell::ScriptProcessor* sender = nullptr;
    void GetWindowHandle(Actwell::ScriptProcessor* processor, void*& handle)
    {
        sender = processor;
        handle = window;
    }
};

TEST(ScriptProcessor, ControlsAskTheProcessorsHandlerForTheSiteWindow)
{
    const ScriptProcessorPtr processor = Actwell::NewScriptProcessor(true);
    processor->SetCode(kMain, u"VBScript");
    processor->Execute(u"Main"); // binds the control to the processor
    const ScriptControlPtr control = processor->GetCurrentControl();
    // Without a bound handler the answer is null rather than an error.
    EXPECT_EQ(nullptr, control->DoGetWindowHandle());
    Form form;
    // Any non-null address serves, as the handle is only compared and never used as a window.
    form.window = &form;
    // Bound after the control has already run, which shows that the handler is looked up at each
    // request and not copied into the control.
    processor->OnGetWindowHandle.Bind<Form, &Form::GetWindowHandle>(&form);
    EXPECT_EQ(&form, control->DoGetWindowHandle());
    // The sender is the processor even though the control was asked, so the request went through
    // it.
    EXPECT_EQ(processor.Get(), form.sender);
    EXPECT_EQ(&form, processor->DoGetWindowHandle());
}

} // namespace
