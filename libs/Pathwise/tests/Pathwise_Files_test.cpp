/*
 * Checks the file, folder, search and copy functions against a real Linux file system, in
 * temporary folders. The typed Files tests run once for char and once for char16_t, with P turning
 * a name into a full path of that type. Failures are caught with Raised and compared by their
 * Windows-style text and code, so the wording is part of what is tested. Several tests change
 * state of the whole process, such as environment variables, the current folder or the umask, and
 * have to put it back for the tests after them.
 */
#include "Pathwise_TestSupport.h"

#include "Pathwise_FileSearch.h"
#include "Pathwise_Files.h"
#include "Pathwise_Folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Pathwise;
using namespace PathwiseTest;

// Has a temporary folder of its own for each test, so names can be reused between tests.
template <class T>
class Files : public ::testing::Test
{
protected:
    TempFolder m_temp;
    StringT<T> P(const std::string& name) const { return S<T>(m_temp / name); }
};

using CharTypes = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(Files, CharTypes);

TYPED_TEST(Files, ExistenceOfFilesFoldersAndPatterns)
{
    using T = TypeParam;
    this->m_temp.Folder("sub");
    this->m_temp.File("sub/a.xml");
    // FileExists answers for folders as well; FolderExists is the one that tells them apart.
    EXPECT_TRUE(FileExists(this->P("sub")));
    EXPECT_TRUE(FolderExists(this->P("sub")));
    EXPECT_TRUE(FolderExists(this->P("sub/")));
    EXPECT_TRUE(FileExists(this->P("sub/a.xml")));
    EXPECT_FALSE(FolderExists(this->P("sub/a.xml")));
    EXPECT_TRUE(FileExists(this->P("sub\\x\\..\\a.xml")));      // canonicalized, "\" read as "/"
    EXPECT_TRUE(FileExists(S<T>("C:") + this->P("sub/a.xml"))); // the drive means nothing
    // A pattern counts as existing when at least one entry matches it, and case is ignored, so
    // "*.XML" finds a.xml.
    EXPECT_TRUE(FileExists(this->P("sub/*.XML")));
    EXPECT_FALSE(FileExists(this->P("sub/*.txt")));
    EXPECT_FALSE(FileExists(this->P("missing")));
    EXPECT_FALSE(FileExists(S<T>("")));
    EXPECT_FALSE(FileExists(S<T>("."))); // canonicalizes to nothing
    EXPECT_TRUE(FolderExists(S<T>("/")));
    EXPECT_TRUE(FolderExists(S<T>("C:\\")));
    EXPECT_TRUE(DriveExists(S<T>("C:")));
    EXPECT_FALSE(DriveExists(S<T>("x")));
}

TYPED_TEST(Files, SameFileByDeviceAndInodeNotBySpelling)
{
    using T = TypeParam;
    this->m_temp.Folder("sub");
    this->m_temp.File("sub/a.xml");
    // Two names that differ only in case need a file system that keeps them apart.
    this->m_temp.File("sub/A.xml");
    ASSERT_EQ(0, symlink((this->m_temp / "sub/a.xml").c_str(), (this->m_temp / "link.xml").c_str()));
    EXPECT_TRUE(IsSameFile(this->P("sub/a.xml"), this->P("sub/./a.xml")));
    EXPECT_TRUE(IsSameFile(this->P("sub/a.xml"), this->P("sub/../sub/a.xml")));
    EXPECT_TRUE(IsSameFile(this->P("link.xml"), this->P("sub/a.xml")));
    EXPECT_FALSE(IsSameFile(this->P("sub/a.xml"), this->P("sub/A.xml"))); // another file on Linux
    // A file that is not there has no device or inode, so it is not even the same as itself.
    EXPECT_FALSE(IsSameFile(this->P("missing"), this->P("missing")));
    EXPECT_FALSE(IsSameFile(this->P("sub/a.xml"), S<T>("")));
}

TYPED_TEST(Files, CreatesFoldersTopmostFirst)
{
    using T = TypeParam;
    CreateFolder(this->P("a/b/c"), true);
    EXPECT_TRUE(FolderExists(this->P("a/b/c")));
    CreateFolder(this->P("a/b/c"), true); // existing: nothing happens
    // Works without the recursive flag because a/b was made above; backslashes and a closing
    // separator are accepted.
    CreateFolder(this->P("a\\b\\d\\"), false);
    EXPECT_TRUE(FolderExists(this->P("a/b/d")));
    // Roots are there already, so neither call may raise.
    CreateFolder(S<T>("/"), false);
    CreateFolder(S<T>("C:"), true);

    // "x" is missing and the recursive flag is off, so the parent is not made and the call fails
    // with code 3.
    const auto info = Raised([&] { CreateFolder(this->P("x/y"), false); });
    // The / of the temporary folder binds tighter than +, so the path is joined before the message
    // is put together.
    EXPECT_EQ("Could not create folder '" + this->m_temp / "x/y" +
                  "'\r\nThe system cannot find the path specified.",
              info->GetMessage());
    EXPECT_EQ(3, CodeOf(info));
}

// "." and its spellings name the current folder: their canonical form is empty, yet
// the folder is there, and a recursive create below it must not try to make it.
TYPED_TEST(Files, TheCurrentFolderExistsAndFoldersAreMadeBelowIt)
{
    using T = TypeParam;
    this->m_temp.File("f.txt");
    // The relative paths below are read from here, so this has to come before the first of them.
    const KelmarTest::CurrentFolder current(this->m_temp.Path());
    // "" and "." both canonicalize to an empty text but need different answers, so the canonical
    // form alone cannot decide.
    const struct
    {
        const char* path;
        bool exists;
    } cases[] = {{".", true},      {"./", true},     {"./.", true},      {".//./", true},
                 {"", false},      {"f.txt", false}, {"./f.txt", false}, {"rel", false},
                 {"./rel", false}, {"..", true},     {"/", true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.exists, FolderExists(S<T>(c.path))) << c.path;

    CreateFolder(S<T>("./rel/"), true);
    EXPECT_TRUE(std::filesystem::is_directory(this->m_temp / "rel"));
    for (const char* path : {"rel", "rel/", "./rel", "./rel/."})
        EXPECT_TRUE(FolderExists(S<T>(path))) << path;
    CreateFolder(S<T>("./rel/sub/deep"), true);
    EXPECT_TRUE(std::filesystem::is_directory(this->m_temp / "rel/sub/deep"));
    CreateFolder(S<T>("."), false);

    // A folder that is there already is no error, even where the check before the
    // create misses it ("./.." canonicalizes to nothing); a file in its place is.
    CreateFolder(S<T>("rel"), false);
    CreateFolder(S<T>("rel/sub/../sub"), true);
    CreateFolder(S<T>("./.."), false);
    // A plain file in the folder's place is an error, and the message shows the path as the caller
    // wrote it, with its "./".
    const auto info = Raised([&] { CreateFolder(S<T>("./f.txt"), true); });
    EXPECT_EQ("Could not create folder './f.txt'\r\nThe file exists.", std::string(info->GetMessage()));
    EXPECT_EQ(80, CodeOf(info));
    EXPECT_TRUE(Raised([&] { CreateFolder(S<T>("f.txt/x"), true); }));
}

TYPED_TEST(Files, DeletesFilesButRefusesReadOnlyOnes)
{
    this->m_temp.File("w.txt");
    DeleteFileA(this->P("w.txt"));
    EXPECT_FALSE(FileExists(this->P("w.txt")));

    this->m_temp.File("r.txt");
    // On Linux the right to delete comes from the folder, not from the file's mode, so the refusal
    // has to come from a check of DeleteFileA's own.
    chmod((this->m_temp / "r.txt").c_str(), 0444);
    const auto info = Raised([&] { DeleteFileA(this->P("r.txt")); });
    EXPECT_EQ("Could not delete file '" + this->m_temp / "r.txt" + "'\r\nAccess is denied.",
              info->GetMessage());
    EXPECT_EQ(5, CodeOf(info));
    EXPECT_TRUE(FileExists(this->P("r.txt")));

    // This overload hands the failure back in error where the other one raises it.
    Faulter::ExceptionInfoPtr error;
    DeleteFileA(this->P("r.txt"), error);
    ASSERT_TRUE(error);
    EXPECT_EQ(5, CodeOf(error));
    DeleteFileA(this->P("missing"), error);
    EXPECT_EQ("Could not delete file '" + this->m_temp / "missing" +
                  "'\r\nThe system cannot find the file specified.",
              std::string(error->GetMessage()));
    this->m_temp.File("w.txt");
    // error still holds the failure of the call before, so this also shows that a success clears
    // it.
    DeleteFileA(this->P("w.txt"), error);
    EXPECT_FALSE(error);
}

TYPED_TEST(Files, SizeOfASparseFileBeyondFourGigabytes)
{
    using T = TypeParam;
    const std::string path = this->m_temp / "big";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, so the test needs next to no disk space.
    ASSERT_EQ(0, ftruncate(fd, 5000000000LL));
    close(fd);
    EXPECT_EQ(5000000000ULL, GetFileSize(this->P("big")));
    // A missing file gives 0 and no exception, the same answer as an empty file.
    EXPECT_EQ(0ULL, GetFileSize(this->P("missing")));

    FileInfoT<T> info;
    FileSearchT<T> search;
    ASSERT_TRUE(search.FindFirst(this->P("big"), info));
    FindDataT<T> record{};
    info.CopyTo(record);
    // The record splits the size into two 32-bit halves: 5000000000 is 1 * 4294967296 + 705032704.
    EXPECT_EQ(1u, record.nFileSizeHigh);
    EXPECT_EQ(705032704u, record.nFileSizeLow);
}

TYPED_TEST(Files, TimesAreLocal)
{
    using T = TypeParam;
    const char* savedTz = getenv("TZ");
    // Copied, because setenv may invalidate the pointer from getenv; savedTz serves afterwards
    // only to tell whether the variable was set.
    const std::string saved = savedTz ? savedTz : "";
    setenv("TZ", "CET-1", 1); // one hour east of UTC, no summer time
    tzset();
    this->m_temp.File("t.txt");
    // 2004-03-05 14:07:09.045 UTC
    const timespec times[2] = {{1078495629, 45000000}, {1078495629, 45000000}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, (this->m_temp / "t.txt").c_str(), times, 0));
    // One hour later than the UTC time above: 14:07:09.045 becomes 15:07:09.045.
    EXPECT_EQ("20040305150709045", A<char>(GetFileLastWriteTime(this->P("t.txt")).TimeStampA()));
    EXPECT_TRUE(GetFileLastWriteTime(this->P("missing")).IsEmpty());
    EXPECT_TRUE(GetFileCreationTime(this->P("missing")).IsEmpty());
    EXPECT_FALSE(GetFileCreationTime(this->P("t.txt")).IsEmpty());

    FileInfoT<T> info;
    FileSearchT<T> search;
    ASSERT_TRUE(search.FindFirst(this->P("t.txt"), info));
    FindDataT<T> record{};
    info.CopyTo(record); // back to UTC
    const std::uint64_t ticks =
        (std::uint64_t{record.ftLastWriteTime.dwHighDateTime} << 32) | record.ftLastWriteTime.dwLowDateTime;
    // FILETIME counts steps of 100 ns from 1601, which lies 11644473600 seconds before 1970; 45 ms
    // are 450000 steps.
    EXPECT_EQ((1078495629ULL + 11644473600ULL) * 10000000ULL + 450000ULL, ticks);
    if (savedTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library keeps the zone it has read, so the restored variable takes effect with this
    // call.
    tzset();
}

TYPED_TEST(Files, CurrentDirectoryAndModuleName)
{
    using T = TypeParam;
    const StringT<char16_t> before = GetCurrentDirectoryW();
    if constexpr (sizeof(T) == 1)
        SetCurrentDirectoryA(this->P(""));
    else
        SetCurrentDirectoryW(this->P(""));
    EXPECT_EQ(this->m_temp.Path(), A<char>(GetCurrentDirectoryA()));
    const auto info = Raised([&] { SetCurrentDirectoryW(S<char16_t>(this->m_temp / "missing")); });
    EXPECT_EQ("The system cannot find the file specified.", std::string(info->GetMessage()));
    // Leaves the temporary folder before the fixture goes away.
    SetCurrentDirectoryW(before);

    const std::string program = A<char16_t>(GetModuleFileNameW(nullptr));
    // Ties the test to the program's file name: renaming the test binary breaks it.
    EXPECT_EQ("/Pathwise_tests", program.substr(program.rfind('/')));
    StringT<T> name;
    // Despite the A in its name, this form fills a string of either character type.
    GetModuleFileNameA(name, nullptr);
    EXPECT_EQ(program, A<T>(name));
}

// Follows the ShellExecute convention that a value above 32 means success, so 33 is the smallest
// one that may not raise.
TEST(ShellExecute, ResultCodes)
{
    CheckShellExecuteResult(33);
    CheckShellExecuteResult(42);
    // The low 32 bits of this value are zero. Cut down to an int it would read as 0 and be
    // reported as out of memory.
    CheckShellExecuteResult(reinterpret_cast<void*>(std::intptr_t{1} << 40));
    const std::pair<int, const char*> table[] = {
        {0, "The operating system is out of memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied access to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred."},
        {27, "The filename association is incomplete or invalid."},
        {28, "The DDE transaction could not be completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30,
         "The DDE transaction could not be completed because other DDE transactions were being processed."},
        {31, "There is no application associated with the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {1, "ShellExecute returned error code 1"},
        {-1, "ShellExecute returned error code -1"},
    };
    // The copy in the capture is needed because a lambda cannot capture a structured binding
    // directly before C++20.
    for (const auto& [code, text] : table)
        EXPECT_EQ(text, std::string(Raised([code = code] { CheckShellExecuteResult(code); })->GetMessage()));
    EXPECT_EQ("The specified file was not found.",
              std::string(Raised([] { CheckShellExecuteResult(reinterpret_cast<void*>(2)); })->GetMessage()));
}

// ---- folder search -------------------------------------------------------------------

template <class T>
std::vector<std::string> Found(const std::string& pattern)
{
    std::vector<std::string> names;
    FileSearchT<T> search;
    FileInfoT<T> info;
    // FindFirst already delivers an entry, so the body runs before FindNext is asked for another.
    for (bool more = search.FindFirst(S<T>(pattern), info); more; more = search.FindNext(info))
        names.push_back(A<T>(info.Name));
    return names;
}

TYPED_TEST(Files, WildcardsIgnoreCaseAndStarDotStarMatchesNamesWithoutADot)
{
    using T = TypeParam;
    for (const char* name : {"README", "b.TXT", "a.txt", "a", "ab.c.txt", ".hidden"})
        this->m_temp.File(name);
    this->m_temp.Folder("Dir.d");
    const std::string d = this->m_temp.Path();
    using V = std::vector<std::string>;
    // "*.*" takes in "a" and "README", which have no dot, as well as "." and "..". The expected
    // order ignores case, with Dir.d after b.TXT.
    EXPECT_EQ((V{".", "..", ".hidden", "a", "a.txt", "ab.c.txt", "b.TXT", "Dir.d", "README"}),
              Found<T>(d + "/*.*"));
    EXPECT_EQ((V{"a.txt", "ab.c.txt", "b.TXT"}), Found<T>(d + "/*.txt"));
    // The missing dot is forgiven here too: "A.*" matches "a", but not "ab.c.txt", whose second
    // character is no dot.
    EXPECT_EQ((V{"a", "a.txt"}), Found<T>(d + "/A.*"));
    // A "?" stands for exactly one character, which rules out "ab.c.txt".
    EXPECT_EQ((V{"a.txt", "b.TXT"}), Found<T>(d + "/?.t?t"));
    EXPECT_EQ((V{"README"}), Found<T>(d + "\\README")); // no wildcard: the entry itself, by its exact name
    EXPECT_EQ(V{}, Found<T>(d + "/readme"));
    EXPECT_EQ(V{}, Found<T>(d + "/*.xml"));
    EXPECT_EQ(V{}, Found<T>(d + "/missing/*"));

    FileSearchT<T> search;
    FileInfoT<T> info;
    ASSERT_TRUE(search.FindFirst(S<T>(d + "/Dir.d"), info));
    EXPECT_TRUE(info.HasAttribute(kFileAttributeDirectory));
    ASSERT_TRUE(search.FindFirst(S<T>(d + "/.hidden"), info)); // closes the first search
    // The hidden attribute is derived from the leading dot of the name.
    EXPECT_EQ(kFileAttributeHidden, info.Attributes);
    EXPECT_FALSE(search.FindNext(info));
    search.FindClose();
    // Closing twice is allowed, and a closed search simply has no next entry.
    search.FindClose();
    EXPECT_FALSE(search.FindNext(info));
}

TEST(FileSearch, NarrowNamesAreInTheAnsiCodePage)
{
    TempFolder temp;
    temp.File("\xC3\xA4.txt"); // "ä.txt" in UTF-8 on disk
    // The two UTF-8 bytes on disk come back as the single byte E4, the code of that letter in
    // Windows-1252, and FileExists has to convert the other way.
    EXPECT_EQ(std::vector<std::string>{"\xE4.txt"}, Found<char>(temp.Path() + "/*.txt"));
    EXPECT_TRUE(FileExists(StringT<char>((temp.Path() + "/\xE4.txt").c_str())));
}

TEST(FileSearch, RecordsCutLongNames)
{
    FileInfoW info;
    info.Name = StringT<char16_t>(std::u16string(300, u'n').c_str());
    info.Attributes = kFileAttributeReadOnly;
    FindDataW record{};
    info.CopyTo(record);
    // The record's name field has room for 260 units including the closing zero, so 259 of the 300
    // remain.
    EXPECT_EQ(259, Textura::StrLen(record.cFileName));
    const FileInfoW back(record);
    EXPECT_EQ(259, back.Name.Length());
    EXPECT_EQ(kFileAttributeReadOnly, back.Attributes);
    EXPECT_TRUE(MatchesWildcard(u"*.*", u"name"));
    // The stars take "x", "y" and "z" here. The pattern below ends in B, so the "z" is left over
    // and the match fails.
    EXPECT_TRUE(MatchesWildcard(u"*A*B*", u"xaybz"));
    EXPECT_FALSE(MatchesWildcard(u"*A*B", u"xaybz"));
}

// A name may hold the wildcards themselves: a "*" of the pattern still stands for
// any run there, and is taken for itself by no name.
TEST(FileSearch, WildcardsOfThePatternMatchNamesThatHoldThem)
{
    // In the first case a matcher that pairs the two "*" as equal characters would go on to
    // compare "." with "a" and fail. In the last one the "*" of the name may not stand for the "a"
    // of the pattern.
    const struct
    {
        const char16_t* pattern;
        const char16_t* name;
        bool matches;
    } cases[] = {
        {u"*.xml", u"*ab.xml", true},  {u"*.xml", u"**.xml", true}, {u"*.xml", u"a*b.xml", true},
        {u"*b", u"*ab", true},         {u"a*", u"a*", true},        {u"?b", u"*b", true},
        {u"*.xml", u"*ab.txt", false}, {u"a*c", u"*bc", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(MatchesWildcard(cases[i].pattern, cases[i].name), cases[i].matches) << "case " << i;
    TempFolder temp;
    temp.File("*ab.xml");
    temp.File("a.txt");
    EXPECT_EQ(std::vector<std::string>{"*ab.xml"}, Found<char>(temp.Path() + "/*.xml"));
}

// ---- special folders -------------------------------------------------------------------

class SpecialFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Values are copied before the first change. nullopt marks a variable that was not set,
        // which is different from one set to an empty text.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "TMPDIR"})
            if (const char* value = getenv(name))
                m_saved.emplace_back(name, value);
            else
                m_saved.emplace_back(name, std::nullopt);
        setenv("HOME", m_temp.Path().c_str(), 1);
        // Cleared so that the settings of the user who runs the tests cannot change the defaults.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "TMPDIR"})
            unsetenv(name);
    }
    // Runs after a failed assertion too, so the variables do not leak into later tests.
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }

    TempFolder m_temp;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(SpecialFolders, FollowTheXdgVariables)
{
    const std::string home = m_temp.Path();
    // Without a user-dirs.dirs file the personal folder is the home folder itself.
    EXPECT_EQ(home, A<char16_t>(GetPersonalFolder()));
    EXPECT_EQ(home + "/.local/share", A<char16_t>(GetAppsDataRepositoryFolder()));
    EXPECT_EQ(home + "/.local/share", A<char16_t>(GetCommonAppsDataRepositoryFolder()));
    // The temporary folder is returned with a closing slash, unlike the others; TMPDIR gets one
    // added further down.
    EXPECT_EQ("/tmp/", A<char16_t>(GetTempFolder()));

    m_temp.Folder(".config");
    // The comment and the desktop entry have to be passed over, $HOME is filled in and the closing
    // slash is cut off.
    m_temp.File(".config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                          "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente/\"\n");
    EXPECT_EQ(home + "/Dokumente", A<char16_t>(GetPersonalFolder()));

    // Moves the place where user-dirs.dirs is looked up, so the file written before no longer
    // counts.
    setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
    m_temp.Folder("cfg");
    m_temp.File("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    EXPECT_EQ("/srv/docs", A<char16_t>(GetPersonalFolder()));
    // The variable itself takes precedence over the entry in the file.
    setenv("XDG_DOCUMENTS_DIR", "/data/docs", 1);
    EXPECT_EQ("/data/docs", A<char16_t>(GetPersonalFolder()));

    setenv("XDG_DATA_HOME", "/data/share", 1);
    EXPECT_EQ("/data/share", A<char16_t>(GetAppsDataRepositoryFolder()));
    EXPECT_EQ("/data/share", A<char16_t>(GetAppsLocalDataRepositoryFolder()));
    EXPECT_EQ("/data/share", A<char16_t>(GetCommonAppsDataRepositoryFolder()));
    setenv("XDG_DATA_HOME", "relative/share", 1); // not absolute: ignored
    EXPECT_EQ(home + "/.local/share", A<char16_t>(GetAppsDataRepositoryFolder()));

    setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ("/var/tmp/", A<char16_t>(GetTempFolder()));
}

// ---- committed copies ----

mode_t ModeOf(const std::string& path)
{
    struct stat st
    {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Removes the file type bits and leaves the permissions with the set-id and sticky bits.
    return st.st_mode & 07777;
}

std::vector<std::string> Names(const TempFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted to make them comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CopyFile, ANewTargetGetsTheOrdinaryModeAndNoTemporaryFileStays)
{
    const TempFolder folder;
    folder.File("source.xml", "content");
    // The umask belongs to the process, so it is set just around the copy. An ordinary new file
    // asks for 0666, and 0666 without 027 is the 0640 expected below.
    const mode_t mask = ::umask(027);
    EXPECT_TRUE(CopyFile(S<char16_t>(folder / "source.xml"), S<char16_t>(folder / "copy.xml"), false));
    ::umask(mask);
    EXPECT_EQ(KelmarTest::ReadFile(folder / "copy.xml"), "content");
    EXPECT_EQ(ModeOf(folder / "copy.xml"), 0640u);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"copy.xml", "source.xml"}));
}

TEST(CopyFile, ATakenNameIsKeptWithoutReplaceAndReplacedWithItsModeWithReplace)
{
    const TempFolder folder;
    folder.File("source.xml", "new");
    folder.File("target.xml", "old");
    // An unusual mode, so that one newly made by the copy would not match it by chance.
    ASSERT_EQ(::chmod((folder / "target.xml").c_str(), 0604), 0);
    // A taken name is an ordinary outcome: the result is false, without an exception, and the list
    // below shows that no temporary file stays.
    EXPECT_FALSE(CopyFile(S<char16_t>(folder / "source.xml"), S<char16_t>(folder / "target.xml"), false));
    EXPECT_EQ(KelmarTest::ReadFile(folder / "target.xml"), "old");
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"source.xml", "target.xml"}));

    EXPECT_TRUE(CopyFile(S<char16_t>(folder / "source.xml"), S<char16_t>(folder / "target.xml"), true));
    EXPECT_EQ(KelmarTest::ReadFile(folder / "target.xml"), "new");
    EXPECT_EQ(ModeOf(folder / "target.xml"), 0604u);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"source.xml", "target.xml"}));
}

TEST(CopyFile, AMissingSourceOrFolderRaisesAndLeavesNothing)
{
    const TempFolder folder;
    const std::string missing = folder / "missing.xml";
    const std::string head = "Could not copy file '" + missing + "'\r\n";
    // Compares just the start, since the rest of the message describes the system's error.
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  CopyFile(S<char16_t>(missing), S<char16_t>(folder / "copy.xml"), false);
              }).substr(0, head.size()),
              head);
    folder.File("source.xml");
    // The "" is the fallback for a call that raises nothing, so any other text proves that a
    // missing target folder is an error.
    EXPECT_NE(
        KelmarTest::RaisedTextOr(
            [&] { CopyFile(S<char16_t>(folder / "source.xml"), S<char16_t>(folder / "no/copy.xml"), false); },
            ""),
        "");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"source.xml"});
}

TEST(CommitTemporaryFile, WithoutReplaceATakenTargetLeavesBothFiles)
{
    const TempFolder folder;
    folder.File("a.tmp", "temporary");
    folder.File("target.xml", "kept");
    // The temporary file has to survive the refusal, because the caller may commit it under
    // another name, as done below.
    EXPECT_FALSE(
        CommitTemporaryFile(S<char16_t>(folder / "a.tmp"), S<char16_t>(folder / "target.xml"), false));
    EXPECT_EQ(KelmarTest::ReadFile(folder / "target.xml"), "kept");
    EXPECT_TRUE(CommitTemporaryFile(S<char16_t>(folder / "a.tmp"), S<char16_t>(folder / "other.xml"), false));
    EXPECT_EQ(KelmarTest::ReadFile(folder / "other.xml"), "temporary");
    // A successful commit uses up the temporary file, so "a.tmp" is gone.
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"other.xml", "target.xml"}));
}

} // namespace
