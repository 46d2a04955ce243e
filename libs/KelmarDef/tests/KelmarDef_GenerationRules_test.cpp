#include "KelmarDef_TestSupport.h"

#include <KelmarDef_GenerationRules.h>

#include <Vexbind_CoInit.h>
#include <Vexbind_ComVariant.h>
#include <Vexbind_SafeArray.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

std::u16string Generated(const IGenerationRule& rule, const std::u16string& input)
{
    Textura::StringT<char16_t> output(u"stale");
    rule.Generate(S(input), output);
    return Wide(output);
}

TEST(IncrementRule, Odometer)
{
    struct Case
    {
        const char16_t* input;
        int step;
        const char16_t* output;
    } const cases[] = {
        {u"0099", 1, u"0100"},
        {u"A9", 1, u"B0"},
        {u"AZ", 1, u"BA"},
        {u"Z", 1, u"1A"},
        {u"99", 1, u"100"},
        {u"999", 1, u"1000"},
        {u"5", 123, u"128"},
        {u"zz", 1, u"1aa"},
        {u"Zz", 1, u"1Aa"},
        {u"A-01", 1, u"A-01"},
        {u"a b", 1, u"a b"},
        {u"17", 0, u"17"},
        {u"a", 27, u"1b"},
        {u"9", 2147483647, u"2147483656"},
        {u"z", 2147483647, u"82595525w"},
    };
    for (const Case& c : cases) {
        const auto rule = IncrementRule::Create();
        rule->SetStep(c.step);
        EXPECT_EQ(c.output, Generated(*rule, c.input)) << c.step;
    }
    EXPECT_EQ(u"7", Wide(IncrementText(S(u""), 7)));
}

TEST(IncrementRule, EmptyInputAndNegativeStep)
{
    const auto rule = IncrementRule::Create();
    EXPECT_EQ(u"0", Generated(*rule, u""));
    rule->SetPadWidth(5);
    rule->SetPadChar(u'0');
    EXPECT_EQ(u"00000", Generated(*rule, u""));
    rule->SetStep(-3);
    EXPECT_EQ(u"00000", Generated(*rule, u"")); // the step plays no part for an empty input
    EXPECT_EQ("Step -3 of the increment rule is negative.",
              KelmarTest::RaisedText([&] { Generated(*rule, u"4"); }));
}

TEST(GenerationRules, PadStepAndFixedOutputs)
{
    const auto copy = CopyRule::Create();
    copy->SetPadWidth(3);
    copy->SetPadAlign(paRight);
    copy->SetPadChar(u'x');
    EXPECT_EQ(u"abx", Generated(*copy, u"ab"));
    EXPECT_EQ(u"abcd", Generated(*copy, u"abcd"));
    copy->SetPadAlign(paLeft);
    EXPECT_EQ(u"xab", Generated(*copy, u"ab"));
    copy->SetPadWidth(0);
    EXPECT_EQ(u"ab", Generated(*copy, u"ab"));
    copy->SetPadWidth(-4);
    EXPECT_EQ(u"ab", Generated(*copy, u"ab"));

    const auto literal = LiteralRule::Create();
    literal->SetValue(u"7");
    literal->SetPadWidth(3);
    EXPECT_EQ(u"007", Generated(*literal, u"ignored"));
    EXPECT_EQ(u"", Generated(*EmptyRule::Create(), u"x"));
}

TEST(ScriptRule, RunsInANewHostPerCall)
{
    Vexbind::CoInit com;
    const auto rule = ScriptRule::Create();
    rule->AppendCode(
        u"Dim calls\r\nFunction Main(v)\r\n calls = calls + 1\r\n Main = calls * 10 + Len(v)\r\n");
    rule->AppendCode(u"End Function\r\nFunction Other(v)\r\n Other = \"<\" & v & \">\"\r\nEnd Function\r\n");
    EXPECT_EQ(u"13", Generated(*rule, u"abc"));
    EXPECT_EQ(u"13", Generated(*rule, u"abc")); // no state survives a call
    rule->SetFunctionName(u"Other");
    EXPECT_EQ(u"<q>", Generated(*rule, u"q"));

    const auto failing = ScriptRule::Create();
    failing->AppendCode(
        u"Function Main(v)\r\n Err.Raise 5000, \"rule\", \"broken rule\"\r\nEnd Function\r\n");
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { Generated(*failing, u""); }).find("broken rule"));

    const auto jscript = ScriptRule::Create();
    jscript->SetLanguage(u"JScript");
    jscript->AppendCode(u"function Main(v) { return v + v.length; }");
    EXPECT_EQ(u"ab2", Generated(*jscript, u"ab"));
    const auto unknown = ScriptRule::Create();
    unknown->SetLanguage(u"Perl");
    unknown->AppendCode(u"Function Main(v)\r\n Main = UCase(v)\r\nEnd Function\r\n");
    EXPECT_EQ(u"AB", Generated(*unknown, u"ab"));
}

TEST(ScriptRule, ByteArrayResultsAreUtf16Text)
{
    Vexbind::SafeArray1 bytes(VT_UI1, 0, 3);
    std::memcpy(bytes.Lock(), "h\0i\0", 4);
    bytes.Unlock();
    Vexbind::ComVariant result;
    bytes.AttachTo(result, false);
    EXPECT_EQ(u"hi", Wide(ScriptResultToText(result)));
    EXPECT_EQ(u"42", Wide(ScriptResultToText(Vexbind::ComVariant(42))));
}

TEST(GenerationRules, WriteTheirElements)
{
    const auto increment = IncrementRule::Create();
    EXPECT_EQ("<kx:Increment DefaultValue=\"0\"/>", Written(*increment));
    increment->SetDefaultValue(1);
    EXPECT_EQ("<kx:Increment/>", Written(*increment));
    increment->SetSqlSource(u"SELECT MAX(N) FROM T");
    increment->SetStep(2);
    increment->SetPadWidth(4);
    increment->SetPadChar(u'_');
    EXPECT_EQ("<kx:Increment Step=\"2\" PadChar=\"_\" PadWidth=\"4\" SqlSource=\"SELECT MAX(N) FROM T\"/>",
              Written(*increment));

    const auto literal = LiteralRule::Create();
    literal->SetValue(u"a&b");
    literal->SetPadAlign(paRight);
    EXPECT_EQ("<kx:Literal Value=\"a&amp;b\" PadAlign=\"Right\"/>", Written(*literal));
    EXPECT_EQ("<kx:Empty/>", Written(*EmptyRule::Create()));
    EXPECT_EQ("<kx:Copy/>", Written(*CopyRule::Create()));

    const auto script = ScriptRule::Create();
    EXPECT_EQ("<kx:Script Language=\"\"/>", Written(*script));
    script->SetLanguage(u"VBScript");
    script->SetFunctionName(u"F");
    script->AppendCode(u"Function F(v)\r\nEnd Function");
    // The write stream lays CDATA out on lines of its own; the code's lines go out as
    // they are, without the stream's indentation, so that a reread script is the same.
    EXPECT_EQ("<kx:Script Language=\"VBScript\" FunctionName=\"F\">\r\n<![CDATA[\r\nFunction F(v)\r\n"
              "End Function]]>\r\n\r\n</kx:Script>",
              Written(*script));
}

TEST(GenerationRules, ComIdentities)
{
    struct Case
    {
        Holdwell::CoPtr<IUnknown> rule;
        bool withSql;
        const char* name;
    } const cases[] = {
        {Holdwell::CoPtr<IUnknown>(static_cast<IGenerationRule*>(EmptyRule::Create().Get()), true), false,
         "empty"},
        {Holdwell::CoPtr<IUnknown>(static_cast<IGenerationRule*>(LiteralRule::Create().Get()), true), false,
         "literal"},
        {Holdwell::CoPtr<IUnknown>(static_cast<IGenerationRule*>(CopyRule::Create().Get()), true), true,
         "copy"},
        {Holdwell::CoPtr<IUnknown>(static_cast<IGenerationRule*>(IncrementRule::Create().Get()), true), true,
         "increment"},
        {Holdwell::CoPtr<IUnknown>(static_cast<IGenerationRule*>(ScriptRule::Create().Get()), true), true,
         "script"},
    };
    const GUID other = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    for (const Case& c : cases) {
        void* answer = nullptr;
        ASSERT_EQ(S_OK, c.rule->QueryInterface(uuidT<IGenerationRule>::uuid(), &answer)) << c.name;
        static_cast<IGenerationRule*>(answer)->Release();
        answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.withSql ? S_OK : E_NOINTERFACE,
                  c.rule->QueryInterface(uuidT<IGenerationRuleWithSQLSource>::uuid(), &answer))
            << c.name;
        if (c.withSql)
            static_cast<IGenerationRuleWithSQLSource*>(answer)->Release();
        else
            EXPECT_EQ(nullptr, answer);
        answer = reinterpret_cast<void*>(1);
        const bool script = std::strcmp(c.name, "script") == 0;
        EXPECT_EQ(script ? S_OK : E_NOINTERFACE, c.rule->QueryInterface(CLSID_ScriptRule, &answer)) << c.name;
        if (script)
            static_cast<IGenerationRule*>(answer)->Release();
        answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(E_NOINTERFACE, c.rule->QueryInterface(other, &answer)) << c.name;
        EXPECT_EQ(nullptr, answer);
    }
}

} // namespace
