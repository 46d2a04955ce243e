// The installation's data: a first start without a definition file of the user's takes
// the installation's, registers its index, and serves a client program of one's own
// (examples/client) that saves, reads and finds a document of every type; a definition
// file of the user's is never replaced, and a failed first start leaves none behind.
#include "kelmar_server_programtesting.h"

#include <sys/stat.h>

#include <algorithm>

namespace KelmarServerTest {
namespace {

// The installation's data folder of the program under test.
fs::path Installation()
{
    return fs::path(KelmarTest::TreePath(KELMAR_SERVER_PROGRAM)).parent_path().parent_path() / "share" /
           "kelmar";
}

const std::vector<std::string> kTypes{"archive", "file", "fonds", "item", "series", "tlq"};

TEST_F(KelmarServerProgram, TheFirstStartTakesTheInstallationsDefinitionsAndServesAClientOfOnesOwn)
{
    const std::vector<std::string> arguments{"--data", Data(), "--listen", "127.0.0.1:0"};
    const std::string installed = FileText(Installation() / "definitions" / "archive.xml");
    ASSERT_FALSE(installed.empty());
    {
        Program server(m_Folder.Path(""), arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
        const std::optional<int> port = server.ListeningPort();
        ASSERT_TRUE(port) << server.Err();
        EXPECT_EQ(installed, FileText(Data() + "/definitions.xml"));
        EXPECT_NE(
            server.Err().find("kelmar-server: the first start registered the index 'Main', its files in " +
                              Data() + "/indexes\n"),
            std::string::npos)
            << server.Err();

        const std::string password = m_Folder.Path("password").string();
        std::ofstream(password) << "secret\n";
        ::chmod(password.c_str(), 0600);
        // A second run adds documents of its own under the next free keys.
        for (const char* number : {"00000001", "00000002"}) {
            SCOPED_TRACE(number);
            Program client(
                m_Folder.Path(""),
                {"http://127.0.0.1:" + std::to_string(*port), "admin", password, Data() + "/definitions.xml"},
                {}, {}, KelmarTest::TreePath(KELMAR_EXAMPLE_CLIENT));
            EXPECT_EQ(client.Wait(240s), std::optional<int>(0)) << client.Out() << client.Err();
            const std::string out = client.Out();
            EXPECT_EQ(out.rfind("logged on to http://127.0.0.1:" + std::to_string(*port) + " as admin\n", 0),
                      0u)
                << out;
            for (const std::string& type : kTypes) {
                const std::string key = type + std::string(8 - type.size(), ' ') + number;
                EXPECT_NE(out.find("saved and read " + key + ": Beispielbestand " + type), std::string::npos)
                    << out;
                EXPECT_NE(out.find("found " + key + " in the index 'Main'\n"), std::string::npos) << out;
            }
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2 + 2 * static_cast<long>(kTypes.size()))
                << out;
            EXPECT_EQ(out.substr(out.size() - 11), "logged off\n");
        }

        server.Signal(SIGTERM);
        EXPECT_EQ(server.Wait(20s), std::optional<int>(0)) << server.Err();
        EXPECT_TRUE(fs::exists(Data() + "/indexes/Main.IndexInfo"));
    }
    // The next start finds the store and registers nothing again.
    std::ofstream(Data() + "/definitions.xml", std::ios::app) << "\n";
    Program again(m_Folder.Path(""), arguments);
    ASSERT_TRUE(again.ListeningPort()) << again.Err();
    EXPECT_EQ(installed + "\n", FileText(Data() + "/definitions.xml"));
    EXPECT_EQ(again.Err().find("registered the index"), std::string::npos) << again.Err();
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Wait(20s), std::optional<int>(0)) << again.Err();
}

TEST_F(KelmarServerProgram, ADefinitionFileOfTheUsersIsNeverReplaced)
{
    const std::string fixture = KelmarTest::TreePath(KELMAR_TEST_DATA "/definitions.xml");
    const std::string own = FileText(fixture);
    const struct
    {
        const char* name;
        bool inFolder;                 // DIR/definitions.xml is the fixture before the start
        std::vector<std::string> more; // further arguments
        int code;                      // -1: the program listens
    } cases[] = {
        {"--definitions names another file", false, {"--definitions", fixture}, -1},
        {"the folder holds one", true, {}, -1},
        {"the first start fails", false, {"--store", "sqlite:" + Data() + "/no-such-folder/kelmar.db"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Data());
        fs::create_directory(Data());
        if (c.inFolder)
            fs::copy_file(fixture, Data() + "/definitions.xml");
        std::vector<std::string> arguments{"--data", Data(), "--listen", "127.0.0.1:0"};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        Program program(m_Folder.Path(""), arguments, {"KELMAR_ADMIN_PASSWORD=secret"});
        if (c.code < 0) {
            ASSERT_TRUE(program.ListeningPort()) << program.Err();
            program.Signal(SIGTERM);
            EXPECT_EQ(program.Wait(20s), std::optional<int>(0)) << program.Err();
            // The fixture has no index definition.
            EXPECT_EQ(program.Err().find("registered the index"), std::string::npos) << program.Err();
        } else {
            EXPECT_EQ(program.Wait(), std::optional<int>(c.code)) << program.Err();
        }
        if (c.inFolder)
            EXPECT_EQ(own, FileText(Data() + "/definitions.xml"));
        else
            EXPECT_FALSE(fs::exists(Data() + "/definitions.xml"));
        EXPECT_FALSE(fs::exists(Data() + "/definitions.xml.new"));
    }
}

} // namespace
} // namespace KelmarServerTest
