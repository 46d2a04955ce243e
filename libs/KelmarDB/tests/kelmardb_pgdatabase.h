// A database of its own on the PostgreSQL test server for the running test, named
// after it: ctest runs the tests side by side, and tests that create and drop the
// same tables must not meet. It is created empty and dropped again at the end, with
// every connection opened into it closed first.
#pragma once

#include "kelmardb_servicetesting.h"

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

namespace KelmarDBTest {

class OwnTestDatabase
{
public:
    // `prefix` keeps the databases of different test programs apart.
    OwnTestDatabase(const std::string& fixture, const std::string& prefix)
    {
        std::ifstream file(fixture + "/connection");
        std::getline(file, m_Server);
        const std::size_t at = m_Server.find("Database=postgres;");
        if (at == std::string::npos)
            return;
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        m_Database = prefix + name.substr(0, 40);
        Admin(u"DROP DATABASE IF EXISTS ");
        Admin(u"CREATE DATABASE ");
        m_Own = m_Server;
        m_Own.replace(at, 18, "Database=" + m_Database + ";");
    }
    ~OwnTestDatabase()
    {
        if (m_Own.empty())
            return;
        for (const auto& opened : m_Opened)
            opened->Close();
        Admin(u"DROP DATABASE IF EXISTS ");
    }
    OwnTestDatabase(const OwnTestDatabase&) = delete;
    OwnTestDatabase& operator=(const OwnTestDatabase&) = delete;

    // False while the fixture has not started.
    bool Started() const { return !m_Own.empty(); }
    Holdwell::CoPtr<Tablora::IConnection> Open()
    {
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(String(m_Own.c_str()));
        m_Opened.emplace_back(opened);
        return m_Opened.back();
    }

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

} // namespace KelmarDBTest
