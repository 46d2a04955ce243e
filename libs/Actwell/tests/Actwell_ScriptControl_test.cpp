/*
 * Runs real VBScript and JScript code through a script control and checks results, error texts,
 * timeouts and the Debug object. Most tests follow the same path: set the language if it is not
 * VBScript, set the code, add objects, then execute by name. Failures surface as raised errors,
 * whose text RaisedText returns, except in the validation calls, which report through their
 * result. Log output is caught by a CapturedLog and message boxes by a hook. Where engines may
 * differ over line information, a test accepts either form of the message.
 */
#include "Actwell_ScriptControl.h"
#include "Actwell_TestSupport.h"

#include <gtest/gtest.h>

#include <platform/messagebox.h>

#include <string>
#include <vector>

namespace {

using namespace ActwellTest;
using Actwell::ScriptControl;
using Actwell::ScriptControlPtr;

int IntOf(const Vexbind::ComVariant& value)
{
    // Converting a copy to VT_I4 lets one check serve both languages, whatever numeric type the
    // script returned.
    Vexbind::ComVariant changed(value, VT_I4);
    return changed.lVal;
}

TEST(ScriptControl, ScriptReadsAndWritesTheMembersOfADispatchObject)
{
    // One counter serves both languages. Each script first sets Count to 5, so the 6 left by the
    // first run does not leak into the second.
    const Holdwell::CoPtr<Counter> counter = Actwell::MakeDynamicObject<Counter>();
    for (const char16_t* language : {u"VBScript", u"JScript"}) {
        const ScriptControlPtr control = Actwell::NewScriptControl();
        control->SetLanguage(language);
        control->SetCode(
            String(language) == u"VBScript"
                ? String(u"Function Main()\r\n Counter.Count = 5\r\n Counter.Add\r\n Main = Counter.Count\r\n"
                         u"End Function\r\n")
                : String(u"function Main() { Counter.Count = 5; Counter.Add(); return Counter.Count; }"));
        control->SetObject(u"Counter", counter.Get(), false);
        // The empty name runs Main: 5 is written, Add makes it 6, and the same 6 must be visible
        // in the C++ object.
        EXPECT_EQ(6, IntOf(control->Execute(u""))) << Narrow(language);
        EXPECT_EQ(6, counter->count);
        EXPECT_EQ(120000, control->GetTimeout()); // a run hands the engine the default
    }
}

TEST(ScriptControl, CompileErrorsCarryLineAndColumnOrThePrefixAlone)
{
    const ScriptControlPtr control = Actwell::NewScriptControl();
    // SetCode itself raises the compile error, before anything is executed. The open bracket
    // stands on the third line of the code.
    const std::string message =
        RaisedText([&] { control->SetCode(u"Sub Main()\r\nDim a\r\na = (1 +\r\nEnd Sub\r\n"); });
    EXPECT_EQ(0u, message.find("ScriptControl error at line 3, column ")) << message;
    EXPECT_EQ('.', message.back());

    // A line of 0 means the position is unknown: text and column are dropped and the prefix is all
    // that remains.
    EXPECT_EQ("prefix", Narrow(ScriptControl::FormatErrorMessage(u"ignored", 0, 4, u"prefix")));
    // With a line given the prefix is ignored instead, and a full stop is added to the text.
    EXPECT_EQ("ScriptControl error at line 2, column 7 - Expected end.",
              Narrow(ScriptControl::FormatErrorMessage(u"Expected end", 2, 7, u"prefix")));

    String text;
    // ValidateCode returns false and hands back the message where SetCode would raise it.
    EXPECT_FALSE(control->ValidateCode(u"Sub Main(\r\n", text));
    EXPECT_EQ(0u, Narrow(text).find("ScriptControl error at line 1, column ")) << Narrow(text);
}

TEST(ScriptControl, ProceduresAreFoundByExactNameAndArgumentCount)
{
    const ScriptControlPtr control = Actwell::NewScriptControl();
    const String code = u"Sub onsave()\r\nEnd Sub\r\nSub OnExit(x)\r\nEnd Sub\r\nSub Main()\r\nEnd Sub\r\n";
    const Vexbind::ComVariant argument(5);
    struct Case
    {
        const char16_t* name;
        bool withArgument;
        const char* expected;
    };
    // Each case misses for one reason: OnSave differs in case from onsave, OnExit wants an
    // argument and gets none, Main wants none and gets one. The empty name stands for Main in the
    // message too, and arguments appear as Param_1.
    for (const Case& c : {Case{u"OnSave", false, "ScriptControl error: Procedure not found - OnSave()."},
                          Case{u"OnExit", false, "ScriptControl error: Procedure not found - OnExit()."},
                          Case{u"Main", true, "ScriptControl error: Procedure not found - Main(Param_1)."},
                          Case{u"", true, "ScriptControl error: Procedure not found - Main(Param_1)."}}) {
        control->SetCode(code);
        EXPECT_EQ(c.expected,
                  RaisedText([&] { control->Execute(c.withArgument ? &argument : nullptr, c.name); }));
        // A run that fails on a missing procedure must not leave the control marked as executing.
        EXPECT_FALSE(control->IsExecuting());
    }
    control->SetCode(code);
    // The same OnExit is found once the argument count matches; a Sub has no return value, hence
    // VT_EMPTY.
    EXPECT_EQ(VT_EMPTY, control->Execute(&argument, u"OnExit").vt);

    const String both = u"Function F(a)\r\nF = a\r\nEnd Function\r\nSub S(a)\r\nEnd Sub\r\n";
    // The last argument asks for a procedure that returns a value: F qualifies, the Sub S only
    // when it is false. Code that does not compile gives false without raising.
    EXPECT_TRUE(control->CodeContainsProcedure(both, u"F", 1, true));
    EXPECT_FALSE(control->CodeContainsProcedure(both, u"S", 1, true));
    EXPECT_TRUE(control->CodeContainsProcedure(both, u"S", 1, false));
    EXPECT_FALSE(control->CodeContainsProcedure(u"Sub (", u"S", 0, false));

    // Validating leaves the engine reset: nothing is left to run.
    String error;
    // Preset to -1 so that the 0 below shows the call wrote it.
    long line = -1, column = -1;
    EXPECT_TRUE(control->ValidateCodeEx(u"Sub Main()\r\nEnd Sub\r\n", error, line, column));
    EXPECT_EQ(0, line);
    EXPECT_EQ("ScriptControl error: Procedure not found - Main().",
              RaisedText([&] { control->Execute(u"Main"); }));
}

TEST(ScriptControl, EndlessLoopEndsAtTheTimeOutAndBothLogLinesAreWritten)
{
    // Must exist before the run, since it collects only what is logged while it lives.
    CapturedLog log;
    const ScriptControlPtr control = Actwell::NewScriptControl();
    EXPECT_EQ(10000, control->GetTimeout()); // the engine's own, though runs use 120,000
    // A short limit, so that the endless loop ends quickly with an error instead of running for
    // the default time.
    control->SetTimeout(100);
    EXPECT_EQ(100, control->GetTimeout());
    control->SetCode(u"Sub Spin()\r\nDo\r\nLoop\r\nEnd Sub\r\n");
    const std::string message = RaisedText([&] { control->Execute(u"Spin"); });
    EXPECT_EQ(0u, message.find("ScriptControl error")) << message;
    EXPECT_NE(std::string::npos, message.find("timed out")) << message;
    EXPECT_FALSE(control->IsExecuting());
    std::vector<std::string> lines; // the raised error is logged as well
    for (const std::string& line : log.Lines())
        if (line.rfind("Script ", 0) == 0)
            lines.push_back(line);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("Script started. Function name: Spin", lines[0]);
    EXPECT_EQ(0u, lines[1].find("Script finished in ")) << lines[1];
    // The duration may be given in milliseconds or seconds, so either unit will do.
    EXPECT_NE(std::string::npos,
              lines[1].find(" msec") == std::string::npos ? lines[1].find(" sec") : lines[1].find(" msec"));
    // An "ends with" check: the last match of the suffix must start exactly its own length before
    // the end of the line.
    EXPECT_EQ(lines[1].size() - std::string(". Function name: Spin").size(),
              lines[1].rfind(". Function name: Spin"));
}

TEST(ScriptControl, RunTimeErrorNamesTheFunction)
{
    const ScriptControlPtr control = Actwell::NewScriptControl();
    control->SetCode(u"Sub Main()\r\nDim x\r\nx = 1 / 0\r\nEnd Sub\r\n");
    const std::string message = RaisedText([&] { control->Execute(u"Main"); });
    EXPECT_EQ(0u, message.find("ScriptControl error at line 3, column ")) << message;
    // Without a line the prefix stands alone, naming the function.
    control->SetLanguage(u"JScript");
    control->SetCode(u"function Main() { throw 'x'; }");
    const std::string js = RaisedText([&] { control->Execute(u"Main"); });
    // A thrown value may arrive with or without a line, so both the bare prefix and the positioned
    // message pass.
    EXPECT_TRUE(js == "ScriptControl error during script execution.\nFunction name: Main" ||
                js.find("ScriptControl error at line 1, column ") == 0)
        << js;
}

TEST(ScriptControl, DebugLogWritesConvertibleArgumentsAndMsgLogsWithoutABox)
{
    CapturedLog log;
    const ScriptControlPtr control = Actwell::NewScriptControl();
    // The array a has no text form and is left out, so the line holds only "text" and 5, each
    // followed by a space.
    control->SetCode(
        u"Sub Main()\r\nDim a(1)\r\nDebug.Log \"text\", 5, a\r\nDebug.Msg \"shown\"\r\nEnd Sub\r\n");
    control->Execute(u"Main");
    control->Execute(u"Main"); // a second run after one SetCode: "Debug" is added once
    control->Reset();
    control->SetCode(
        u"Sub Main()\r\nDebug.Log\r\nDim s : s = 2.5\r\nDebug.Log s, Null, \"x\"\r\nEnd Sub\r\n");
    control->Execute(u"Main"); // after a reset "Debug" is added again
    std::vector<std::string> kept;
    for (const std::string& line : log.Lines())
        if (line.rfind(" :> ", 0) == 0)
            kept.push_back(line);
    // Two runs give two lines each. After the reset, Log without arguments writes the bare marker,
    // and Null is skipped between 2.5 and "x".
    EXPECT_EQ((std::vector<std::string>{" :> text 5 ", " :> shown ", " :> text 5 ", " :> shown ", " :> ",
                                        " :> 2.5 x "}),
              kept);
}

// Stands in for the message box and records its arguments. The members are static because the hook
// is a plain function and the test passes it no object.
struct BoxSeen
{
    static inline std::u16string text, caption;
    static inline std::uint32_t style = 0;
    static int Hook(void*, const char16_t* t, const char16_t* c, std::uint32_t s)
    {
        text = t;
        caption = c;
        style = s;
        // Answers as if the user had pressed OK, so the script carries on without waiting.
        return platform::IDOK;
    }
};

TEST(ScriptControl, DebugMsgShowsTheTextThroughTheUserInterface)
{
    const platform::MessageBoxHook previous = platform::SetMessageBoxHook(&BoxSeen::Hook);
    const ScriptControlPtr control = Actwell::NewScriptControl();
    control->SetCode(u"Sub Main()\r\nDebug.Msg \"a\", 1\r\nEnd Sub\r\n");
    control->Execute(u"Main");
    // Puts the earlier hook back, as the hook is shared by the whole process and would otherwise
    // catch the boxes of later tests.
    platform::SetMessageBoxHook(previous);
    // The text is built as in the log, with a space after each argument, but without the log's
    // marker.
    EXPECT_TRUE(BoxSeen::text == u"a 1 ");
    EXPECT_TRUE(BoxSeen::caption == u"Script debug");
    EXPECT_EQ(0x2040u, BoxSeen::style);
}

TEST(ScriptControl, StatementsRunInAFreshEngine)
{
    const ScriptControlPtr control = Actwell::NewScriptControl();
    control->ExecuteStatement(u"Dim x : x = 1");
    // The first statement must pass without raising; the second fails by division, and the message
    // may or may not carry a position.
    const std::string message = RaisedText([&] { control->ExecuteStatement(u"x = 1 / 0"); });
    EXPECT_TRUE(message == "ScriptControl error during statement execution." ||
                message.find("ScriptControl error at line 1, column ") == 0)
        << message;
}

} // namespace
