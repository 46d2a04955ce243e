/*
 * Runs the folder walker over small temporary trees and compares the exact sequence of its hook
 * calls, for char and char16_t names. Hook installs two recorders that turn a call into one line
 * of text in m_calls; Run builds a walker, attaches them and returns the lines. Tests that need
 * the walker afterwards, for its state or a second pass, build it themselves and clear m_calls
 * between passes.
 */
#include "Pathwise_TestSupport.h"

#include "Pathwise_FileProcessor.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace Pathwise;
using namespace PathwiseTest;

// Records every hook call as "file <folder relative to the base>|<name>" or "folder ...".
template <class T>
class Walk : public ::testing::Test
{
protected:
    // The recorders capture the fixture by pointer, so the walker may not call them after the test
    // has ended.
    void Hook(FileProcessorT<T>& walker)
    {
        const auto record = [this](const char* kind) {
            return [this, kind](const Textura::StringT<T>& folder, const FileInfoT<T>& entry, bool& stop) {
                std::string where = A<T>(folder);
                // The walker has to report folders below the base; the base is then cut off, so
                // expectations do not depend on the temporary folder's name.
                EXPECT_EQ(0u, where.find(m_temp.Path())) << where;
                m_calls.push_back(std::string(kind) + " " + where.substr(m_temp.Path().size()) + "|" +
                                  A<T>(entry.Name));
                // Compared after the call is recorded, so the size is at least 1 and an
                // m_stopAfter of 0 stops nothing.
                stop = m_calls.size() == m_stopAfter;
            };
        };
        walker.OnProcessFile = record("file");
        walker.OnProcessFolder = record("folder");
    }

    std::vector<std::string> Run(const std::string& masks, bool recursive)
    {
        FileProcessorT<T> walker(S<T>(m_temp.Path()), S<T>(masks), recursive);
        Hook(walker);
        m_calls.clear();
        walker.Process();
        return m_calls;
    }

    TempFolder m_temp;
    std::vector<std::string> m_calls;
    std::size_t m_stopAfter = 0;
};

using CharTypes = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(Walk, CharTypes);

using V = std::vector<std::string>;

TYPED_TEST(Walk, ReportsMatchesMaskByMaskFoldersFirstThenSubFolders)
{
    // The folder must exist before the file is made in it; for a name without a folder the parent
    // path is empty.
    for (const char* name : {"a.ead", "b.mdb", "c.txt", "s/d.ead", "s/t/e.EAD", "u.ead/f.mdb"})
        this->m_temp.Folder(std::filesystem::path(name).parent_path().string()), this->m_temp.File(name);
    // "s" matches neither mask and is not reported, yet its contents are searched. "u.ead" is a
    // folder that matches, so it appears itself and is entered later.
    EXPECT_EQ((V{"folder /|u.ead", "file /|a.ead", "file /|b.mdb", "file /s/|d.ead", "file /s/t/|e.EAD",
                 "file /u.ead/|f.mdb"}),
              this->Run("*.ead;*.mdb", true));
    EXPECT_EQ((V{"folder /|u.ead", "file /|a.ead", "file /|b.mdb"}), this->Run("*.ead;*.mdb", false));
    EXPECT_EQ((V{"folder /|s", "folder /|u.ead", "file /|a.ead", "file /|b.mdb", "file /|c.txt"}),
              this->Run("*", false));
    // Two masks that differ only in case report each match twice.
    EXPECT_EQ((V{"folder /|u.ead", "file /|a.ead", "folder /|u.ead", "file /|a.ead"}),
              this->Run("*.ead,*.EAD", false));
    EXPECT_EQ(V{}, this->Run("", true));
    EXPECT_EQ((V{"file /s/|d.ead"}), this->Run("s/*.ead", false)); // a folder part moves the search
}

TYPED_TEST(Walk, MaskTexts)
{
    using T = TypeParam;
    FileProcessorT<T> walker(S<T>("*.ead,,*.mdb; *.x"), false);
    EXPECT_EQ("*.ead,,*.mdb; *.x", A<T>(walker.GetMasks()));
    this->m_temp.File(" .x");
    this->m_temp.File("y.x");
    walker.SetBaseFolder(S<T>(this->m_temp.Path()));
    this->Hook(walker);
    walker.Process();
    EXPECT_EQ((V{"file /| .x"}), this->m_calls); // the blank belongs to the mask

    this->m_temp.File("a;b");
    // SetMask takes its text as one mask, unlike the constructor: split at the semicolon, it would
    // look for "a" and "b" and find nothing.
    walker.SetMask(S<T>("a;b"));
    this->m_calls.clear();
    walker.Process();
    EXPECT_EQ((V{"file /|a;b"}), this->m_calls);
}

TYPED_TEST(Walk, StopsOnTheStopFlagAndStartsAgainNextTime)
{
    using T = TypeParam;
    for (const char* name : {"a.ead", "b.ead", "s/c.ead"})
        this->m_temp.Folder(std::filesystem::path(name).parent_path().string()), this->m_temp.File(name);
    this->m_stopAfter = 1;
    FileProcessorT<T> walker(S<T>(this->m_temp.Path()), S<T>("*.ead"), true);
    this->Hook(walker);
    walker.Process();
    EXPECT_EQ((V{"file /|a.ead"}), this->m_calls);
    EXPECT_EQ(FileProcessorT<T>::wsStopped, walker.GetWalkState());
    // The second pass reports a.ead again, which shows that a stopped walk starts over and does
    // not resume.
    this->m_stopAfter = 0;
    this->m_calls.clear();
    walker.Process();
    EXPECT_EQ((V{"file /|a.ead", "file /|b.ead", "file /s/|c.ead"}), this->m_calls);
    EXPECT_EQ(FileProcessorT<T>::wsIdle, walker.GetWalkState());

    // A missing base folder ends the walk quietly, without calls or an exception.
    walker.SetBaseFolder(S<T>(this->m_temp / "missing"));
    this->m_calls.clear();
    walker.Process();
    EXPECT_EQ(V{}, this->m_calls);
}

TYPED_TEST(Walk, PassesAHooksExceptionOn)
{
    using T = TypeParam;
    this->m_temp.File("a.ead");
    FileProcessorT<T> walker(S<T>(this->m_temp.Path()), S<T>("*"), true);
    walker.OnProcessFile = [](const Textura::StringT<T>&, const FileInfoT<T>&, bool&) {
        Faulter::ThrowException("hook failed");
    };
    // The exception has to reach the caller of Process with its text intact, and the walker still
    // has to record how it ended.
    EXPECT_EQ("hook failed", std::string(Raised([&] { walker.Process(); })->GetMessage()));
    EXPECT_EQ(FileProcessorT<T>::wsEndedByError, walker.GetWalkState());
}

TYPED_TEST(Walk, EndsOnASymlinkCycle)
{
    this->m_temp.Folder("s/t");
    this->m_temp.File("s/t/x.ead");
    // "up" leads to the base folder and "self" to its own parent, so entering either would never
    // end. "link" leads to a folder outside its own ancestors, which is why y.ead is expected
    // twice, under two paths.
    ASSERT_EQ(0, symlink(this->m_temp.Path().c_str(), (this->m_temp / "s/t/up").c_str()));
    ASSERT_EQ(0, symlink((this->m_temp / "s").c_str(), (this->m_temp / "s/self").c_str()));
    this->m_temp.Folder("other");
    this->m_temp.File("other/y.ead");
    ASSERT_EQ(0, symlink((this->m_temp / "other").c_str(), (this->m_temp / "s/link").c_str()));
    // Links back into the walk's own ancestors are reported but not entered; a link
    // elsewhere is walked like a folder.
    EXPECT_EQ((V{"folder /|other", "folder /|s", "file /other/|y.ead", "folder /s/|link", "folder /s/|self",
                 "folder /s/|t", "file /s/link/|y.ead", "folder /s/t/|up", "file /s/t/|x.ead"}),
              this->Run("*", true));
}

} // namespace
