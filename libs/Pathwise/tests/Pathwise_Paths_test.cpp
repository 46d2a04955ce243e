#include "Pathwise_TestSupport.h"

#include "Pathwise_Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace Pathwise;
using PathwiseTest::A;
using PathwiseTest::S;

std::string Slashed(std::string s)
{
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

struct Case
{
    std::string in, out;
};

template <class T>
class Paths : public ::testing::Test
{
protected:
    // Runs each case as written with "\" and again with every "\" turned into "/".
    static void Check(const std::vector<Case>& cases, const std::function<StringT<T>(const StringT<T>&)>& f)
    {
        for (const Case& c : cases) {
            EXPECT_EQ(c.out, A<T>(f(S<T>(c.in)))) << c.in;
            EXPECT_EQ(Slashed(c.out), A<T>(f(S<T>(Slashed(c.in))))) << Slashed(c.in);
        }
    }
    static void CheckBool(const std::vector<std::pair<std::string, bool>>& cases,
                          const std::function<bool(const StringT<T>&)>& f)
    {
        for (const auto& [in, out] : cases) {
            EXPECT_EQ(out, f(S<T>(in))) << in;
            EXPECT_EQ(out, f(S<T>(Slashed(in)))) << Slashed(in);
        }
    }
};

using CharTypes = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(Paths, CharTypes);

TYPED_TEST(Paths, PartsOfAPath)
{
    using T = TypeParam;
    this->Check(
        {{"C:\\a\\b.txt", "b.txt"}, {"C:\\a\\", ""}, {"file.", "file"}, {"C:file", "file"}, {"..", ".."}},
        [](const StringT<T>& p) { return GetFileName(p); });
    this->Check({{"a.tar.gz", "gz"}, {"C:\\x.y\\file", ""}, {".profile", "profile"}, {"b..d", "d"}},
                [](const StringT<T>& p) { return GetFileExt(p); });
    this->Check({{".profile", ""}, {"C:\\a\\b.tar.gz", "b.tar"}, {"C:\\x.y\\file", "file"}},
                [](const StringT<T>& p) { return GetFileNameNoExt(p); });
    this->Check({{"C:\\a\\b.txt", "C:\\a\\b"}, {".x", ""}, {"C:\\x.y\\file", "C:\\x.y\\file"}},
                [](const StringT<T>& p) { return GetFileNameWithPathNoExt(p); });
    this->Check({{"C:\\a\\b.txt", "C:\\a\\"}, {"C:b", "C:"}, {"b", ""}, {"\\b", "\\"}},
                [](const StringT<T>& p) { return GetFileDir(p); });
    this->Check({{"C:\\a\\b.txt", "\\a\\"}, {"C:b", ""}, {"\\", "\\"}, {"a\\b", "a\\"}},
                [](const StringT<T>& p) { return GetFileDirNoDrive(p); });
    this->Check({{"C:\\a", "C"}, {"a:b\\c", "a"}, {"ab:c", ""}, {"\\:x", ""}},
                [](const StringT<T>& p) { return GetDriveLetter(p); });
    // Only the drive colon separates: elsewhere ':' is part of a Linux file name.
    this->Check({{"\\tmp\\a:b.txt", "a:b.txt"}, {"ab:c.txt", "ab:c.txt"}},
                [](const StringT<T>& p) { return GetFileName(p); });
}

TYPED_TEST(Paths, ViewFormsPointIntoTheArgument)
{
    using T = TypeParam;
    const StringT<T> path = S<T>("C:/a/b.c.d");
    LightStringT<T> drive, dir, name, ext, view;
    SplitPath(drive, dir, name, ext, path);
    EXPECT_EQ("C", A(drive));
    EXPECT_EQ("/a/", A(dir));
    EXPECT_EQ("b.c", A(name));
    EXPECT_EQ("d", A(ext));
    EXPECT_EQ(path.c_str() + 5, name.c_str());
    GetFileNameNoExt_(view, path);
    EXPECT_EQ("b.c", A(view));
    EXPECT_EQ(path.c_str() + 5, view.c_str());

    StringT<T> sDrive, sDir, sName, sExt;
    SplitPath(sDrive, sDir, sName, sExt, S<T>("C:\\a\\b..d"));
    EXPECT_EQ("C", A<T>(sDrive));
    EXPECT_EQ("\\a\\", A<T>(sDir));
    EXPECT_EQ("b..d", A<T>(sName)); // a dot after a dot starts no extension
    EXPECT_EQ("", A<T>(sExt));
}

TYPED_TEST(Paths, Tests)
{
    using T = TypeParam;
    this->CheckBool(
        {{"C:", false}, {"C:\\x", false}, {"C:x", true}, {"\\x", false}, {"x", true}, {"\\\\h\\s", false}},
        [](const StringT<T>& p) { return IsRelativePath(p); });
    EXPECT_FALSE(IsRelativePath(S<T>("/x")));
    this->CheckBool({{"\\", true}, {"C:\\", true}, {"C:", false}, {"\\a", false}, {"", false}},
                    [](const StringT<T>& p) { return IsRootFolder(p); });
    for (const auto& [in, out] : std::vector<std::pair<std::string, bool>>{{"HTTP://x", true},
                                                                           {"https://x", true},
                                                                           {"Ftp://x", true},
                                                                           {"file://x", false},
                                                                           {"", false},
                                                                           {"http:/x", false}})
        EXPECT_EQ(out, IsInternetFile(S<T>(in))) << in;
    EXPECT_TRUE(IsParentDir(S<T>("..")));
    EXPECT_FALSE(IsParentDir(S<T>("...")));
    EXPECT_TRUE(IsThisDir(S<T>(".")));
    EXPECT_FALSE(IsThisDir(S<T>("")));
}

TYPED_TEST(Paths, CanonicalForm)
{
    using T = TypeParam;
    this->Check(
        {
            {"C:\\a\\..\\b", "C:\\b"},
            {"C:\\a\\.\\b\\", "C:\\a\\b\\"},
            {"..\\a", "..\\a"},
            {"a\\..\\..\\b", "b"},
            {"\\a\\..\\b", "\\b"},
            {"\\..\\x", "\\x"},     // the root is never climbed over
            {"C:\\..\\x", "C:\\x"}, // nor a drive root
            {"a\\\\b", "a\\\\b"},   // doubled separators survive
            {"a\\\\..\\b", "b"},    // but an empty segment uses up no ".."
            {"\\\\host\\share\\..\\x", "\\\\host\\share\\..\\x"},
            {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\b"},
            {"\\\\?\\UNC\\h\\s\\..\\x", "\\\\?\\UNC\\h\\s\\..\\x"},
            {"", ""},
            {".", ""},
        },
        [](const StringT<T>& p) { return CanonicalizePath(p); });
    EXPECT_EQ("/b", A<T>(CanonicalizePath(S<T>("/a/../b"))));
}

TYPED_TEST(Paths, BuildingPaths)
{
    using T = TypeParam;
    this->Check({{"C:\\a\\", "C:\\a"}, {"C:\\", "C:\\"}, {"\\", "\\"}, {"a", "a"}},
                [](const StringT<T>& p) { return DirRemoveBackslash(p); });
    this->Check({{"C:\\a", "C:\\a\\"}, {"C:\\a\\", "C:\\a\\"}, {"", ""}},
                [](const StringT<T>& p) { return DirAppendBackslash(p); });
    EXPECT_EQ("data/", A<T>(DirAppendBackslash(S<T>("data")))); // no separator to copy: "/"
    EXPECT_EQ("a\\", A<T>(DirAppendSlash(S<T>("a\\"), '/')));
    EXPECT_EQ("a.", A<T>(DirAppendSlash(S<T>("a"), '.')));

    const auto combine = [](const std::string& ext) {
        return [ext](const StringT<T>& dir) { return CombinePath(S<T>("C"), dir, S<T>("b"), S<T>(ext)); };
    };
    this->Check({{"\\a", "C:\\a\\b.txt"}}, combine("txt"));
    this->Check({{"\\a", "C:\\a\\b.txt"}}, combine(".txt"));
    this->Check({{"\\a", "C:\\a\\b"}}, combine("."));
    this->Check({{"\\a\\..\\c\\", "C:\\c\\b"}}, combine(""));

    // "dir|name"
    const auto inFolder = [](const StringT<T>& both) {
        const T* p = both.c_str();
        const int bar = static_cast<int>(std::find(p, p + both.Length(), T('|')) - p);
        return CombineDirFileName(LightStringT<T>(p, bar),
                                  LightStringT<T>(p + bar + 1, both.Length() - bar - 1));
    };
    this->Check({{"C:\\data|x.txt", "C:\\data\\x.txt"},
                 {"C:\\data|D:\\y\\x.txt", "D:\\y\\x.txt"},
                 {"C:\\data|\\y\\x.txt", "C:\\y\\x.txt"},
                 {"C:\\data|..\\x.txt", "C:\\x.txt"}},
                inFolder);
    EXPECT_EQ("/home/u/x.txt", A<T>(CombineDirFileName(S<T>("/home/u"), S<T>("x.txt"))));
    EXPECT_EQ("/etc/passwd", A<T>(CombineDirFileName(S<T>("/home/u"), S<T>("/etc/passwd"))));

    this->Check({{"C:\\a\\b.txt", "C:\\a\\b.xml"}, {"b", "b.xml"}},
                [](const StringT<T>& p) { return CombineFileNameExt(p, S<T>("xml")); });
    this->Check({{"C:\\a\\b.txt", "C:\\a\\b"}},
                [](const StringT<T>& p) { return CombineFileNameExt(p, S<T>("")); });
}

TYPED_TEST(Paths, ConfinedCombinationStaysInsideTheFolder)
{
    using T = TypeParam;
    for (const auto& [name, out] : std::vector<std::pair<std::string, std::string>>{
             {"x.txt", "/srv/in/x.txt"},
             {"/etc/passwd", "/srv/in/etc/passwd"},
             {"C:\\etc\\passwd", "/srv/in/etc\\passwd"},
             {"//host/share/x", "/srv/in/host/share/x"},
             {"a/../b.txt", "/srv/in/b.txt"},
             {"sub/./x/", "/srv/in/sub/x/"},
         })
        EXPECT_EQ(out, A<T>(CombineDirFileNameConfined(S<T>("/srv/in"), S<T>(name)))) << name;
    for (const std::string name : {"../etc/passwd", "a/../../x", "\\..\\x", "C:..\\x"})
        EXPECT_EQ("The file name '" + name + "' leads outside the folder '/srv/in'.",
                  KelmarTest::RaisedText([&] { CombineDirFileNameConfined(S<T>("/srv/in"), S<T>(name)); }))
            << name;
}

TEST(Paths, InternetAddressesAreJoinedAsTheyAre)
{
    EXPECT_EQ("http://h/a/x", A<char16_t>(CombineInetDirFileName(u"http://h/a", u"x")));
    EXPECT_EQ("http://h/a/../x", A<char16_t>(CombineInetDirFileName(u"http://h/a/", u"../x")));
    EXPECT_EQ("/a/x", A<char16_t>(CombineInetDirFileName(u"/a/b/..", u"x")));
}

// Expected values computed once with Python's ntpath (basename, splitext, split,
// splitdrive, normpath, isabs, normpath of join) for Windows paths on which the
// two conventions agree.
TEST(Paths, AgreesWithNtpath)
{
    struct Row
    {
        const char *path, *basename, *ext, *head, *drive, *normpath;
        bool isabs;
    } rows[] = {
        {"C:\\a\\b.txt", "b.txt", "txt", "C:\\a", "C:", "C:\\a\\b.txt", true},
        {"C:\\a\\b.c.d", "b.c.d", "d", "C:\\a", "C:", "C:\\a\\b.c.d", true},
        {"C:\\x.y\\file", "file", "", "C:\\x.y", "C:", "C:\\x.y\\file", true},
        {"a.tar.gz", "a.tar.gz", "gz", "", "", "a.tar.gz", false},
        {"C:b", "b", "", "C:", "C:", "C:b", false},
        {"b", "b", "", "", "", "b", false},
        {"\\x", "x", "", "\\", "", "\\x", true},
        {"x", "x", "", "", "", "x", false},
        {"C:\\a\\..\\b", "b", "", "C:\\a\\..", "C:", "C:\\b", true},
        {"C:\\a\\.\\b", "b", "", "C:\\a\\.", "C:", "C:\\a\\b", true},
        {"a\\..\\c\\d", "d", "", "a\\..\\c", "", "c\\d", false},
        {"\\a\\b\\..\\..\\c", "c", "", "\\a\\b\\..\\..", "", "\\c", true},
        {"C:\\data\\sub\\..\\x.txt", "x.txt", "txt", "C:\\data\\sub\\..", "C:", "C:\\data\\x.txt", true},
        {"dir\\name.ext", "name.ext", "ext", "dir", "", "dir\\name.ext", false},
        {"C:\\x", "x", "", "C:\\", "C:", "C:\\x", true},
        {"a\\\\..\\b", "b", "", "a\\\\..", "", "b", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        const StringT<char16_t> p = S<char16_t>(r.path);
        EXPECT_EQ(r.basename, A<char16_t>(GetFileName(p)));
        EXPECT_EQ(r.ext, A<char16_t>(GetFileExt(p)));
        EXPECT_EQ(r.head, A<char16_t>(DirRemoveBackslash(GetFileDir(p))));
        EXPECT_EQ(r.drive, A<char16_t>(GetDriveLetter(p)) + (GetDriveLetter(p).IsEmpty() ? "" : ":"));
        EXPECT_EQ(r.normpath, A<char16_t>(CanonicalizePath(p)));
        EXPECT_EQ(r.isabs, !IsRelativePath(p));
    }
    struct Join
    {
        const char *dir, *name, *joined;
    } joins[] = {
        {"C:\\data", "x.txt", "C:\\data\\x.txt"},
        {"C:\\data", "D:\\y\\x.txt", "D:\\y\\x.txt"},
        {"C:\\data", "\\y\\x.txt", "C:\\y\\x.txt"},
        {"C:\\data", "..\\x.txt", "C:\\x.txt"},
        {"C:\\data\\", "sub\\x.txt", "C:\\data\\sub\\x.txt"},
    };
    for (const Join& j : joins)
        EXPECT_EQ(j.joined, A<char16_t>(CombineDirFileName(S<char16_t>(j.dir), S<char16_t>(j.name))))
            << j.name;
}

} // namespace
