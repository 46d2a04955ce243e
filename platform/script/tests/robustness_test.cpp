// Hostile script text: deep nesting, endless recursion and unbounded growth end in
// a script error, never in a crash, a hang or an allocation the size of whatever
// the script computed.
#include "engine.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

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
