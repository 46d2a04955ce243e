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

using namespace platform::script;

namespace {

std::vector<std::string> ScriptFiles()
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(KELMAR_VBS_DIR))
        if (e.path().extension() == ".vbs")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class VbsConformance : public ::testing::TestWithParam<std::string>
{};

TEST_P(VbsConformance, ScriptAssertionsHold)
{
    std::ifstream file(std::string(KELMAR_VBS_DIR) + "/" + GetParam(), std::ios::binary);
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

INSTANTIATE_TEST_SUITE_P(Scripts, VbsConformance, ::testing::ValuesIn(ScriptFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
