// Saving and rolling back on the PostgreSQL server that scripts/pg-fixture starts:
// failed saves, a save killed half way and a failed rollback leave every row as
// it was, and a document saved through one session is found by another.
#include "kelmardb_savetesting.h"

#include <kelmar/testing/ResourceLanguage.h>

#include <cctype>
#include <fstream>

namespace KelmarDBTest {
namespace {

// Each test in a database of its own, as ctest runs them side by side.
class SaveOnPostgreSQL : public ::testing::Test
{
protected:
    SaveOnPostgreSQL()
    {
        KelmarTest::SetResourceLanguage(u"ENU");
        std::ifstream file(std::string(KELMAR_PG_FIXTURE) + "/connection");
        std::getline(file, m_Server);
        const std::size_t at = m_Server.find("Database=postgres;");
        if (at == std::string::npos)
            return;
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        m_Database = "kdbsave_" + name.substr(0, 40);
        Admin(u"DROP DATABASE IF EXISTS ");
        Admin(u"CREATE DATABASE ");
        m_Own = m_Server;
        m_Own.replace(at, 18, "Database=" + m_Database + ";");
        connection = Open();
    }
    ~SaveOnPostgreSQL() override
    {
        if (!connection)
            return;
        for (const auto& opened : m_Opened)
            opened->Close();
        Admin(u"DROP DATABASE IF EXISTS ");
    }

    Holdwell::CoPtr<Tablora::IConnection> Open()
    {
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(String(m_Own.c_str()));
        m_Opened.emplace_back(opened);
        return m_Opened.back();
    }

    Holdwell::CoPtr<Tablora::IConnection> connection;

private:
    void Admin(const char16_t* statement) const
    {
        const auto admin = Tablora::CreateConnection();
        admin->Open(String(m_Server.c_str()));
        admin->ExecuteCommand(String(statement) + String(m_Database.c_str()));
        admin->Close();
    }

    std::string m_Server, m_Own, m_Database;
    std::vector<Holdwell::CoPtr<Tablora::IConnection>> m_Opened;
};

TEST_F(SaveOnPostgreSQL, FailedSavesChangeNothing)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckFailedSavesChangeNothing(connection);
}

TEST_F(SaveOnPostgreSQL, ASaveKilledBetweenTheMasterRowAndTheDetailRowsChangesNothing)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckKilledSaveChangesNothing(connection, [&] { return Open(); });
}

TEST_F(SaveOnPostgreSQL, AFailedRollbackChangesNothing)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckFailedRollbackChangesNothing(connection);
}

TEST_F(SaveOnPostgreSQL, ADocumentSavedThroughOneSessionIsFoundByAnother)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckSavedDocumentIsSeenByAnotherSession(connection, Open());
}

} // namespace
} // namespace KelmarDBTest
