// Hostile script text: deep nesting, endless recursion and unbounded growth end in
// a script error, never in a crash, a hang or an allocation the size of whatever
// the script computed.
#include "engine.h"
#include "vbs_runtime.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace platform::script;

namespace {

int ErrorNumber(ScriptEngine& engine, std::u16string_view code)
{
    try {
        engine.AddCode(code);
    } catch (const ScriptError& e) {
        return NumberFromHResult(e.code);
    }
    return 0;
}

std::u16string Repeat(std::u16string_view part, int n)
{
    std::u16string s;
    for (int i = 0; i < n; ++i)
        s += part;
    return s;
}

TEST(ScriptRobustness, DeepVbsNestingIsACompileError)
{
    struct Case
    {
        const char* what;
        std::u16string code;
    } cases[] = {
        {"parentheses", u"x = " + Repeat(u"(", 20000) + u"1" + Repeat(u")", 20000)},
        {"unary minus", u"x = " + Repeat(u"- ", 20000) + u"1"},
        {"Not", u"x = " + Repeat(u"Not ", 20000) + u"1"},
        {"blocks", Repeat(u"If True Then\n", 20000)},
        {"a long chain", u"x = 1" + Repeat(u" + 1", 100000)},
        {"a member chain", u"x = a" + Repeat(u".b", 100000)},
        {"calls in calls", u"x = " + Repeat(u"f(", 20000) + Repeat(u")", 20000)},
    };
    for (const Case& c : cases) {
        auto engine = CreateVbsEngine();
        EXPECT_EQ(ErrorNumber(*engine, c.code), kErrOutOfStack) << c.what;
    }
    // Within the limits nesting works.
    auto engine = CreateVbsEngine();
    EXPECT_EQ(ErrorNumber(*engine, u"x = " + Repeat(u"(", 50) + u"1" + Repeat(u")", 50)), 0);
    EXPECT_EQ(ErrorNumber(*engine, u"x = 1" + Repeat(u" + 1", 1000)), 0);
    EXPECT_EQ(engine->Eval(u"x").i2(), 1001);
}

TEST(ScriptRobustness, EndlessRecursionIsOutOfStackSpace)
{
    auto vbs = CreateVbsEngine();
    EXPECT_EQ(ErrorNumber(*vbs, u"Function R(n)\n  R = R(n + 1)\nEnd Function\nx = R(0)\n"), kErrOutOfStack);
    EXPECT_EQ(ErrorNumber(
                  *vbs, u"Class C\n  Public Default Function F()\n    F = Me.F()\n  End Function\nEnd Class\n"
                        u"Set obj = New C\nx = obj.F()\n"),
              kErrOutOfStack);
    EXPECT_EQ(vbs->Eval(u"1 + 1").i2(), 2) << "the engine stays usable";

    auto js = CreateJsEngine();
    EXPECT_NE(ErrorNumber(*js, u"function r(n) { return 1 + r(n + 1); }\nr(0);\n"), 0);
    // Recursion through native functions nests the interpreter in C++.
    EXPECT_NE(ErrorNumber(*js, u"function m() { return [1].map(m); }\nm();\n"), 0);
    EXPECT_NE(ErrorNumber(*js, u"var x = " + Repeat(u"[", 5000) + Repeat(u"]", 5000) + u";"), 0);
    EXPECT_EQ(js->Eval(u"1 + 1").i4(), 2);
}

TEST(ScriptRobustness, GrowthStopsAtTheLimits)
{
    auto vbs = CreateVbsEngine();
    vbs->SetTimeout(20000);
    EXPECT_EQ(ErrorNumber(*vbs, u"s = \"x\"\nDo\n  s = s & s\nLoop\n"), kErrOutOfStringSpace);
    EXPECT_EQ(ErrorNumber(*vbs, u"ReDim a(2000000000)\n"), kErrOutOfMemory);
    EXPECT_EQ(ErrorNumber(*vbs, u"x = String(2000000000, \"x\")\n"), kErrOutOfStringSpace);
    EXPECT_EQ(ErrorNumber(*vbs, u"x = Split(Space(100), \" \", 1000000000)\n"), 0);

    auto js = CreateJsEngine();
    js->SetTimeout(20000);
    EXPECT_NE(ErrorNumber(*js, u"var s = 'x';\nfor (;;) s += s;\n"), 0);
    EXPECT_EQ(js->Eval(u"1 + 1").i4(), 2);
}

TEST(ScriptRobustness, VbsMemoryIsBoundedAcrossAllValues)
{
    {
        vbs::Interp interp;
        EXPECT_EQ(interp.MemoryLimit(), std::size_t(512) << 20);
    }
    struct Case
    {
        const char* what;
        std::u16string_view code;
    } cases[] = {
        {"a string doubled and kept",
         u"s = \"x\"\nDim a(40)\nFor i = 0 To 40\n  s = s & s\n  a(i) = s\nNext\n"},
        {"an array doubled", u"a = Array(1)\nDo\n  ReDim Preserve a(UBound(a) * 2 + 1)\nLoop\n"},
        {"copies of an array",
         u"ReDim a(100000)\nDim b(1000)\nFor i = 0 To 1000\n  b(i) = a\n  b(i)(0) = i\nNext\n"},
        {"a dictionary filled",
         u"Set d = CreateObject(\"Scripting.Dictionary\")\nDo\n  d.Add i, i\n  i = i + 1\nLoop\n"},
        {"a chain of instances",
         u"Class Node\n  Public nxt\nEnd Class\nSet head = Nothing\nDo\n  Set n = New Node\n  Set n.nxt "
         u"= head\n  Set head = n\nLoop\n"},
    };
    for (const Case& c : cases) {
        vbs::Interp interp;
        interp.SetMemoryLimit(std::size_t(8) << 20);
        int number = 0;
        try {
            interp.AddCode(c.code);
        } catch (const ScriptError& e) {
            number = NumberFromHResult(e.code);
            EXPECT_EQ(e.description, u"Out of memory") << c.what;
        }
        EXPECT_EQ(number, kErrOutOfMemory) << c.what;
        EXPECT_LE(interp.MemoryUsed(), std::size_t(8) << 20) << c.what;
        interp.Reset();
        EXPECT_EQ(interp.MemoryUsed(), 0u) << c.what << ": every value gave its memory back";
        interp.AddCode(u"x = Space(1000)\n");
        EXPECT_GT(interp.MemoryUsed(), 2000u) << c.what << ": the engine goes on";
    }

    // The same limit for JScript's heap.
    auto js = CreateJsEngine();
    js->SetMemoryLimit(std::size_t(16) << 20);
    js->SetTimeout(120000);
    EXPECT_EQ(ErrorNumber(*js,
                          u"(function () {\n  var a = [], s = 'x';\n  for (var i = 0; i < 10; i++) s += s;\n"
                          u"  for (;;) a.push(s + a.length);\n})();\n"),
              5022);
    EXPECT_EQ(js->Eval(u"1 + 1").i4(), 2);
    // Values held outside Duktape's heap, by objects the script made, have the limit too.
    auto jsValues = CreateJsEngine();
    jsValues->SetMemoryLimit(std::size_t(4) << 20);
    jsValues->SetTimeout(120000);
    EXPECT_EQ(ErrorNumber(*jsValues, u"(function () {\n  var d = new ActiveXObject('Scripting.Dictionary');\n"
                                     u"  for (var i = 0; ; i++) d.Add(i, 'value ' + i);\n})();\n"),
              kErrOutOfMemory);
    EXPECT_EQ(jsValues->Eval(u"1 + 1").i4(), 2);
}

// Built-in work that takes long without returning to the interpreter still ends at
// the time-out: a global regular expression whose pattern needs millions of steps
// per match over a 2,000-character text, a join of a huge array, and a Replace of
// 30 million characters.
TEST(ScriptRobustness, TheTimeoutHoldsInsideBuiltIns)
{
    using Clock = std::chrono::steady_clock;
    struct Case
    {
        bool vbs;
        std::u16string_view code;
    } cases[] = {
        {true, u"Set re = New RegExp\nre.Pattern = \"(?:a|a){1,18}c|a\"\nre.Global = True\n"
               u"x = re.Replace(String(2000, \"a\"), \"b\")\n"},
        {true, u"Set re = New RegExp\nre.Pattern = \"(?:a|a){1,18}c|a\"\nre.Global = True\n"
               u"Set x = re.Execute(String(2000, \"a\"))\n"},
        {false, u"var x = new Array(2001).join('a').replace(/(?:a|a){1,18}c|a/g, 'b');\n"},
        {false, u"var x = /(?:a|a){1,40}c/.test(new Array(41).join('a'));\n"},
        {false, u"var a = [];\na.length = 100000000;\nvar x = a.join(',');\n"},
        {false, u"var re = new ActiveXObject('VBScript.RegExp');\nre.Pattern = '(?:a|a){1,18}c|a';\n"
                u"re.Global = true;\nvar x = re.Replace(new Array(2001).join('a'), 'b');\n"},
        {true, u"x = Replace(String(30000000, \"a\"), \"a\", \"bc\")\n"},
    };
    for (const Case& c : cases) {
        auto engine = c.vbs ? CreateVbsEngine() : CreateJsEngine();
        engine->SetTimeout(300);
        Clock::time_point start = Clock::now();
        EXPECT_EQ(ErrorNumber(*engine, c.code), kHrTimeout) << platform::ToUtf8(c.code);
        // Without the checks these take from 20 to 100 seconds; the bound only has to
        // tell a check that holds from one that does not.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(15)) << platform::ToUtf8(c.code);
        Value sum = engine->Eval(u"1 + 1");
        EXPECT_EQ(c.vbs ? sum.i2() : sum.i4(), 2) << "the engine goes on";
    }
}

// String searches take time linear in the text and the text sought. Each search
// here, compared position by position, needs about 10^9 character compares and
// outlasts the bound many times over; searched linearly, all take milliseconds.
TEST(ScriptRobustness, VbsStringSearchesAreLinear)
{
    using Clock = std::chrono::steady_clock;
    auto vbs = CreateVbsEngine();
    vbs->SetTimeout(60000);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(ErrorNumber(
                  *vbs,
                  u"s = String(100000, \"a\")\nn = String(10000, \"a\") & \"b\"\n"
                  u"r = InStr(s, n)\n"
                  u"r = r & \",\" & InStr(1, s, UCase(n), vbTextCompare)\n"
                  u"r = r & \",\" & InStrRev(s, StrReverse(n))\n"
                  u"r = r & \",\" & InStrRev(s, UCase(StrReverse(n)), -1, vbTextCompare)\n"
                  u"r = r & \",\" & Len(Replace(s, n, \"x\", 1, -1, vbTextCompare))\n"
                  u"r = r & \",\" & UBound(Split(s, n))\n"
                  u"r = r & \",\" & UBound(Filter(Array(s, s), n))\n"
                  u"r = r & \",\" & InStr(s & n, n) & \",\" & InStrRev(StrReverse(n) & s, StrReverse(n))\n"),
              0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(vbs->Eval(u"r").str().view(), u"0,0,0,0,100000,0,-1,100001,1");
}

TEST(ScriptRobustness, AFinalizerLoopingForEverCannotHangResetOrDestruction)
{
    for (std::u16string_view finalizer :
         {u"function () { for (;;) {} }", u"function () { for (;;) { try { for (;;) {} } catch (e) {} } }"}) {
        std::u16string code = u"var keep = {};\nDuktape.fin(keep, " + std::u16string(finalizer) + u");\n";
        auto js = CreateJsEngine();
        js->SetTimeout(200);
        ASSERT_EQ(ErrorNumber(*js, code), 0);
        js->Reset();
        EXPECT_EQ(js->Eval(u"1 + 1").i4(), 2) << "the engine goes on after Reset";
        ASSERT_EQ(ErrorNumber(*js, code), 0);
        js.reset(); // destruction ends as well
    }
}

TEST(ScriptRobustness, HostObjectsAreReleasedWhenFinalizersRunOutOfTime)
{
    // A looping finalizer uses up the time the heap's destruction gives; the host
    // objects whose finalizers could not run after it are released all the same
    // (a leak otherwise, which the sanitizer reports).
    const std::u16string code =
        u"var keep = [];\nfor (var i = 0; i < 20; i++) {\n"
        u"  var o = {};\n  Duktape.fin(o, function () { for (;;) {} });\n"
        u"  keep.push(o);\n  keep.push(new ActiveXObject('Scripting.Dictionary'));\n}\n";
    auto js = CreateJsEngine();
    js->SetTimeout(1000); // the script itself must finish inside it on a loaded machine
    ASSERT_EQ(ErrorNumber(*js, code), 0);
    js->Reset();
    EXPECT_EQ(js->Eval(u"1 + 1").i4(), 2);
    ASSERT_EQ(ErrorNumber(*js, code), 0);
    js.reset();
}

TEST(ScriptRobustness, LongChainsOfValuesAreReleasedWithoutNesting)
{
    // Releasing the head of a chain releases the next link from inside the release of
    // the one before: as deep as the chain unless the releases are queued.
    for (std::u16string_view code : {
             u"Class Node\n  Public nxt\nEnd Class\nSet head = Nothing\nFor i = 1 To 100000\n"
             u"  Set n = New Node\n  Set n.nxt = head\n  Set head = n\nNext\nSet n = Nothing\nSet head = "
             u"Nothing\n",
             u"a = Empty\nFor i = 1 To 100000\n  a = Array(a)\nNext\na = Empty\n",
             u"Set d = Nothing\nFor i = 1 To 100000\n  Set e = CreateObject(\"Scripting.Dictionary\")\n"
             u"  e.Add \"next\", d\n  Set d = e\nNext\nSet e = Nothing\nSet d = Nothing\n",
         }) {
        auto vbs = CreateVbsEngine();
        vbs->SetTimeout(0); // no limit: a loaded machine must not turn this into a time-out
        EXPECT_EQ(ErrorNumber(*vbs, code), 0) << platform::ToUtf8(code);
    }
}

TEST(ScriptRobustness, ObjectsOutliveTheirEngine)
{
    // A script object kept by a host after its engine went: calls fail, nothing crashes.
    RefPtr<Object> kept;
    {
        auto vbs = CreateVbsEngine();
        vbs->AddCode(u"Class C\n  Public Function Hello()\n    Hello = \"hi\"\n  End Function\nEnd Class\n");
        Value v = vbs->Eval(u"New C");
        ASSERT_TRUE(v.IsObject());
        kept = RefPtr<Object>::Share(v.obj());
        Value r;
        kept->Invoke(kept->GetIdOfName(u"hello"), kDispatchMethod, {}, &r);
        EXPECT_EQ(r.str().view(), u"hi");
    }
    Value r;
    EXPECT_THROW(kept->Invoke(1, kDispatchMethod, {}, &r), ScriptError);

    RefPtr<Object> callback;
    {
        auto js = CreateJsEngine();
        Value f = js->Eval(u"(function () { return 7; })");
        ASSERT_TRUE(f.IsObject());
        callback = RefPtr<Object>::Share(f.obj());
        callback->Invoke(kDispIdValue, kDispatchMethod, {}, &r);
        EXPECT_EQ(r.i4(), 7);
    }
    EXPECT_THROW(callback->Invoke(kDispIdValue, kDispatchMethod, {}, &r), ScriptError);
}

} // namespace
