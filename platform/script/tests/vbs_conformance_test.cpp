// The VBScript conformance suite: each tests/vbs/*.vbs covers one language area and
// asserts its own results through ok(condition, message); a failing ok, an error
// that escapes the script or a script that asserts nothing fails the test.
#include "platform/codepage.h"
#include "test_host.h"
#include "vbs_runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <kelmar/testing/TreePaths.h>

using namespace platform::script;

namespace {

std::vector<std::string> ScriptFiles()
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(KelmarTest::TreePath(KELMAR_VBS_DIR)))
        if (e.path().extension() == ".vbs")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class VbsConformance : public ::testing::TestWithParam<std::string>
{};

TEST_P(VbsConformance, ScriptAssertionsHold)
{
    std::ifstream file(KelmarTest::TreePath(KELMAR_VBS_DIR) + "/" + GetParam(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    vbs::Interp interp;
    interp.SetLcid(1033);
    interp.SetTimeout(20000);
    auto host = test::AssertHost::Create();
    interp.AddObject(u"Host", host.get(), true);
    try {
        interp.AddCode(platform::FromUtf8(text.str()));
    } catch (const ScriptError& e) {
        ADD_FAILURE() << "error " << NumberFromHResult(e.code) << " (" << platform::ToUtf8(e.description)
                      << ") at line " << e.line;
    }
    for (const std::string& f : host->failures)
        ADD_FAILURE() << "ok failed: " << f;
    EXPECT_GT(host->passed, 0);
}

// Results the language reference documents for a single expression: the value's
// subtype (VarType) and its text, or the number of the error it raises.
TEST(VbsDocumentedResults, ExpressionsGiveTheirDocumentedValueSubtypeOrError)
{
    struct Case
    {
        std::u16string_view expression;
        int varType; // 0 where an error is expected
        std::u16string_view text;
        int error;
    } cases[] = {
        // a hexadecimal or octal literal ends where its digits end
        {u"(&h01or&h02)", 2, u"3", 0},
        {u"&h0Cor&h3", 2, u"15", 0},
        {u"&h7FFFxor 1", 2, u"32766", 0},
        {u"&hFFor&h100", 2, u"511", 0},
        {u"&h1Fmod 7", 2, u"3", 0},
        {u"&o17or&o20", 2, u"31", 0},
        // unary minus binds more tightly than ^, which is left-associative
        {u"-3 ^ 2", 5, u"9", 0},
        {u"-2 ^ 3", 5, u"-8", 0},
        {u"-(1 + 2) ^ 2", 5, u"9", 0},
        {u"2 ^ -1", 5, u"0.5", 0},
        {u"2 ^ 3 ^ 2", 5, u"64", 0},
        {u"2 * -3 ^ 2", 5, u"18", 0},
        // a Null text where InStrRev and Replace need one
        {u"InStrRev(Null, \"b\")", 0, u"", 94},
        {u"InStrRev(\"abc\", Null)", 0, u"", 94},
        {u"InStrRev(Null, \"b\", 2, 1)", 0, u"", 94},
        {u"Replace(Null, \"a\", \"b\")", 0, u"", 94},
        // Fix truncates, Int floors, both keep the subtype (a Boolean becomes an Integer)
        {u"Fix(-1.99)", 5, u"-1", 0},
        {u"Int(-1.99)", 5, u"-2", 0},
        {u"Fix(1.99)", 5, u"1", 0},
        {u"Int(1.99)", 5, u"1", 0},
        {u"Int(True)", 2, u"-1", 0},
        {u"Fix(True)", 2, u"-1", 0},
        {u"Int(False)", 2, u"0", 0},
        {u"Int(CCur(-1.5))", 6, u"-2", 0},
        {u"Fix(CCur(-1.5))", 6, u"-1", 0},
        {u"Int(CSng(-1.5))", 4, u"-2", 0},
        {u"Fix(CSng(-0.5))", 4, u"0", 0},
        {u"Int(CByte(200))", 17, u"200", 0},
        {u"Int(CLng(-70000))", 3, u"-70000", 0},
        {u"Int(Empty)", 2, u"0", 0},
        {u"Int(\"-1.5\")", 5, u"-2", 0},
        {u"Int(Null)", 1, u"", 0},
        {u"Fix(Null)", 1, u"", 0},
    };
    const Locale& en = LocaleFor(1033);
    for (const Case& c : cases) {
        vbs::Interp interp;
        interp.SetLcid(1033);
        std::string what = platform::ToUtf8(c.expression);
        try {
            Value v = interp.Evaluate(c.expression);
            EXPECT_EQ(c.error, 0) << what << " gave a value";
            EXPECT_EQ(static_cast<int>(v.type()), c.varType) << what;
            if (!v.IsNull()) {
                EXPECT_EQ(platform::ToUtf8(ToStr(v, en).view()), platform::ToUtf8(c.text)) << what;
            }
        } catch (const ScriptError& e) {
            EXPECT_EQ(NumberFromHResult(e.code), c.error) << what << ": " << platform::ToUtf8(e.description);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, VbsConformance, ::testing::ValuesIn(ScriptFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
