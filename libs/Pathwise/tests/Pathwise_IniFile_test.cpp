#include "Pathwise_TestSupport.h"

#include "Pathwise_IniFile.h"

#include <kelmar/testing/PinnedLocale.h>
#include <platform/locale.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace Pathwise;
using PathwiseTest::A;

std::string Written(const IniFile& ini)
{
    StringT<char> text;
    ini.WriteToString(text);
    return A<char>(text);
}

std::string Value(const IniFile& ini, const char* section, const char* key)
{
    StringT<char> value;
    ini.GetValue(section, key, value, "<missing>");
    return A<char>(value);
}

TEST(IniFile, MergesSectionsAndWritesExactlyTheirLines)
{
    IniFile ini;
    ini.ReadFromString("[A]\r\nx=1\r\n[B]\nz=2\r\n[A]\r\nx=3\r\nw=4\r\n");
    EXPECT_EQ("[A]\r\nx=3\r\nw=4\r\n[B]\r\nz=2", Written(ini));
}

TEST(IniFile, ReadsLinesAsTheyStand)
{
    IniFile ini;
    ini.ReadFromString("[A]\r\nx=1\r\ny\r\n"
                       "  \t indented = a=b \r\n\r\n\n"
                       "=empty key\n"
                       ";comment\n"
                       "[]\n"
                       "[C] \n"
                       "[a]\n"
                       "[A]\n"
                       "X=upper\n");
    EXPECT_EQ("1", Value(ini, "A", "x"));
    EXPECT_EQ("", Value(ini, "A", "y"));
    EXPECT_TRUE(ini.ValueExists("A", "y"));
    EXPECT_EQ(" a=b ", Value(ini, "A", "indented ")); // blanks belong to key and value
    EXPECT_EQ("empty key", Value(ini, "A", ""));
    EXPECT_EQ("", Value(ini, "A", ";comment"));
    EXPECT_EQ("", Value(ini, "A", "[]"));   // too short for a section line
    EXPECT_EQ("", Value(ini, "A", "[C] ")); // something after the bracket
    EXPECT_TRUE(ini.SectionExists("a"));    // names differ by case
    EXPECT_EQ("upper", Value(ini, "A", "X"));
    EXPECT_EQ("1", Value(ini, "A", "x"));
    EXPECT_FALSE(ini.SectionExists("C"));
    EXPECT_FALSE(ini.ValueExists("missing", "x"));
    EXPECT_EQ("<missing>", Value(ini, "missing", "x"));
    EXPECT_EQ(
        "[A]\r\nx=1\r\ny=\r\nindented = a=b \r\n=empty key\r\n;comment=\r\n[]=\r\n[C] =\r\nX=upper\r\n[a]",
        Written(ini));
}

TEST(IniFile, TheSectionWithoutANameReadsBack)
{
    IniFile ini;
    ini.ReadFromString("top=1\n[A]\nx=2\n");
    ini.SetValue("", "late", "3");
    EXPECT_EQ("top=1\r\nlate=3\r\n[A]\r\nx=2", Written(ini));
    IniFile again;
    again.ReadFromString(Written(ini).c_str());
    EXPECT_EQ(Written(ini), Written(again));
    EXPECT_FALSE(again.ValueExists("", ""));

    IniFile onlyUnnamed;
    onlyUnnamed.SetValue("", "k", "v");
    EXPECT_EQ("k=v", Written(onlyUnnamed));
}

TEST(IniFile, TypedValues)
{
    IniFile ini;
    ini.ReadFromString("[T]\nhex=0x1F\noct=010\ntail=12abc\nnone=abc\nneg=-1\nspaced=  7\nf=2.5x\n"
                       "yes=yes\nTRUE=TRUE\nt=t\none=1\nno=no\nFalse=False\nf1=f\nzero=0\nother=maybe\n");
    int i = 0;
    for (const auto& [key, expected] : std::vector<std::pair<const char*, int>>{
             {"hex", 31}, {"oct", 8}, {"tail", 12}, {"none", -9}, {"spaced", 7}, {"missing", -9}}) {
        ini.GetValue("T", key, i, -9);
        EXPECT_EQ(expected, i) << key;
    }
    unsigned short u = 0;
    ini.GetValue("T", "neg", u, static_cast<unsigned short>(0));
    EXPECT_EQ(65535, u);
    long long big = 0;
    ini.SetValue("T", "big", 5000000000LL);
    ini.GetValue("T", "big", big, 0LL);
    EXPECT_EQ(5000000000LL, big);
    double d = 0;
    ini.GetValue("T", "f", d, 0.0);
    EXPECT_EQ(2.5, d);
    ini.GetValue("T", "missing", d, 1.0000004); // the default passes through "1.000000"
    EXPECT_EQ(1.0, d);
    float f = 0;
    ini.GetValue("T", "f", f, 0.0f);
    EXPECT_EQ(2.5f, f);

    for (const auto& [key, expected] : std::vector<std::pair<const char*, bool>>{{"yes", true},
                                                                                 {"TRUE", true},
                                                                                 {"t", true},
                                                                                 {"one", true},
                                                                                 {"no", false},
                                                                                 {"False", false},
                                                                                 {"f1", false},
                                                                                 {"zero", false}}) {
        bool b = !expected;
        ini.GetValue("T", key, b, !expected);
        EXPECT_EQ(expected, b) << key;
    }
    bool b = true;
    ini.GetValue("T", "other", b, true);
    EXPECT_TRUE(b);

    ini.SetValue("W", "b", true);
    ini.SetValue("W", "i", -5);
    ini.SetValue("W", "d", 2.5);
    ini.SetValue("W", "s", "text");
    EXPECT_EQ("[W]\r\nb=true\r\ni=-5\r\nd=2.500000\r\ns=text", Written(ini).substr(Written(ini).find("[W]")));

    const KelmarTest::PinnedLocale german(platform::kLcidGermanGermany);
    Chronel::DateTime when, back;
    when.Combine(2004, 3, 5, 14, 7, 9, 0);
    ini.SetValue("W", "when", when);
    EXPECT_EQ("05.03.2004 14:07:09", Value(ini, "W", "when"));
    ini.GetValue("W", "when", back, Chronel::DateTime());
    EXPECT_EQ(when, back);
    ini.GetValue("W", "s", back, when); // not a date: the default
    EXPECT_EQ(when, back);
}

TEST(IniFile, Files)
{
    PathwiseTest::TempFolder temp;
    const StringT<char16_t> name = PathwiseTest::S<char16_t>(temp / "settings.ini");
    IniFile ini;
    ini.ReadFromString("[A]\nx=1\n");
    ini.WriteToFile(name);
    std::ifstream file(temp / "settings.ini", std::ios::binary);
    EXPECT_EQ("[A]\r\nx=1", std::string(std::istreambuf_iterator<char>(file), {}));

    IniFile back;
    back.ReadFromString("[B]\ny=2");
    back.ReadFromFile(name); // adds to what is there
    EXPECT_EQ("[B]\r\ny=2\r\n[A]\r\nx=1", Written(back));

    const auto info =
        PathwiseTest::Raised([&] { back.ReadFromFile(PathwiseTest::S<char16_t>(temp / "missing.ini")); });
    EXPECT_NE(std::string::npos, std::string(info->GetMessage()).find("missing.ini")) << info->GetMessage();
    EXPECT_EQ("[B]\r\ny=2\r\n[A]\r\nx=1", Written(back));
}

// A section name, key or value that would not read back as written is refused: a
// line break would end its line and add sections or keys of its own.
TEST(IniFile, RefusesWhatWouldNotReadBackAsWritten)
{
    struct Case
    {
        const char* section;
        const char* key;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"A", "k", "v\r\n[Admin]\r\nrights=all", "The value of the INI key 'k' holds a line break"},
        {"A", "k", "v\n", "The value of the INI key 'k' holds a line break"},
        {"A", "k\rx", "v", "The INI key 'k\rx' holds a line break or '='"},
        {"A", "k=x", "v", "The INI key 'k=x' holds a line break or '='"},
        {"A]\n[B", "k", "v", "The INI section name 'A]\n[B' holds a line break"},
    };
    IniFile ini;
    ini.ReadFromString("[A]\nk=1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(std::string(c.message),
                  PathwiseTest::Raised([&] { ini.SetValue(c.section, c.key, c.value); })->GetMessage());
        EXPECT_EQ("[A]\r\nk=1", Written(ini));
    }
    ini.SetValue("A", "k", "x=y;[z]");
    EXPECT_EQ("[A]\r\nk=x=y;[z]", Written(ini));
}

// The file is replaced whole: a link at its name is replaced, not written through,
// an existing file keeps its mode, and nothing is left beside it.
TEST(IniFile, WritingReplacesTheFileWholeWithoutFollowingALink)
{
    PathwiseTest::TempFolder temp;
    IniFile ini;
    ini.ReadFromString("[A]\nx=1\n");
    const auto read = [&](const std::string& name) {
        std::ifstream file(temp / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };

    temp.File("elsewhere.ini", "kept");
    std::filesystem::create_symlink(temp / "elsewhere.ini", temp / "link.ini");
    ini.WriteToFile(PathwiseTest::S<char16_t>(temp / "link.ini"));
    EXPECT_FALSE(std::filesystem::is_symlink(temp / "link.ini"));
    EXPECT_EQ("[A]\r\nx=1", read("link.ini"));
    EXPECT_EQ("kept", read("elsewhere.ini"));

    temp.File("mode.ini", "old content that is longer");
    std::filesystem::permissions(temp / "mode.ini", std::filesystem::perms(0640));
    ini.WriteToFile(PathwiseTest::S<char16_t>(temp / "mode.ini"));
    EXPECT_EQ("[A]\r\nx=1", read("mode.ini"));
    EXPECT_EQ(std::filesystem::perms(0640), std::filesystem::status(temp / "mode.ini").permissions());

    const auto info =
        PathwiseTest::Raised([&] { ini.WriteToFile(PathwiseTest::S<char16_t>(temp / "missing/new.ini")); });
    EXPECT_NE(std::string::npos, std::string(info->GetMessage()).find("missing")) << info->GetMessage();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"elsewhere.ini", "link.ini", "mode.ini"}), names);
}

TEST(IniFile, CopiedSectionsShareTheirEntries)
{
    IniFile ini;
    ini.ReadFromString("[A]\nx=1\n");
    Holdwell::AutoPtr<IniFileSection> section;
    ASSERT_TRUE(ini.FindSection("A", section));
    IniFileSection copy(*section);
    copy.SetValue("x", StringT<char>("2"));
    copy.SetValue("y", StringT<char>("3"));
    EXPECT_EQ("2", Value(ini, "A", "x"));
    EXPECT_FALSE(ini.ValueExists("A", "y"));
    Holdwell::AutoPtrC<IniFileSection> none;
    EXPECT_FALSE(static_cast<const IniFile&>(ini).FindSection("B", none));
    EXPECT_TRUE(none.IsNull());
}

} // namespace
