// Runs the statements of a small SQL script, as the tests' fixture files hold them:
// statements separated by ";", "--" comments to the end of their line (a comment
// holds no ";"); and the connection text of a test's SQLite file.
#pragma once

#include <Tablora_Interfaces.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace KelmarDBTest {

// The test folders' paths are plain ASCII, so each byte is one character.
inline Textura::StringT<char16_t> SQLiteConnString(const std::filesystem::path& file)
{
    const std::string text = file.string();
    return Textura::StringT<char16_t>(u"Provider=SQLite;Data Source=") +
           Textura::StringT<char16_t>(std::u16string(text.begin(), text.end()).c_str());
}

inline void RunStatements(Tablora::IConnection& connection, const std::string& script)
{
    for (std::size_t at = 0; at < script.size();) {
        const std::size_t end = std::min(script.find(';', at), script.size());
        std::string statement = script.substr(at, end - at);
        for (std::size_t line; (line = statement.find("--")) != std::string::npos;)
            statement.erase(line, statement.find('\n', line) - line);
        if (statement.find_first_not_of(" \r\n\t") != std::string::npos)
            connection.ExecuteCommand(Textura::StringT<char16_t>(statement.c_str()));
        at = end + 1;
    }
}

} // namespace KelmarDBTest
