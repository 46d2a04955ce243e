// The identity a logon presents: its two kinds and its copies. (Lock ownership is
// pinned beside the lock rule, in the document service's tests.)
#include "kelmardoc_TestSupport.h"

#include <kelmardoc_lockownership.h>

#include <gtest/gtest.h>

namespace KelmarDocTest {
namespace {

using KelmarDoc::AuthIDSpec;

std::string Describe(const AuthIDSpec& spec)
{
    return std::to_string(spec.GetType()) + " '" + Text(spec.GetUsername()) + "' '" +
           Text(spec.GetPassword()) + "' '" + Text(spec.GetIP()) + "'";
}

TEST(AuthIDSpec, EachKindCarriesItsOwnFieldsAndACopyKeepsAllFour)
{
    const struct
    {
        AuthIDSpec spec;
        const char* fields;
    } cases[] = {
        {AuthIDSpec::Username(String(u"anna"), String(u"Geheim 1")), "0 'anna' 'Geheim 1' ''"},
        {AuthIDSpec::Username(String(), String()), "0 '' '' ''"},
        {AuthIDSpec::IP(String(u"192.168.10.4")), "1 '' '' '192.168.10.4'"},
        {AuthIDSpec(AuthIDSpec::tIP), "1 '' '' ''"},
        {AuthIDSpec(AuthIDSpec::tUsername), "0 '' '' ''"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(c.spec), c.fields);
        const AuthIDSpec copy(c.spec);
        EXPECT_EQ(Describe(copy), c.fields);
    }
}

} // namespace
} // namespace KelmarDocTest
