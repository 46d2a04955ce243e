// Runs the statements of a small SQL script, as the tests' fixture files hold them:
// statements separated by ";", "--" comments to the end of their line (a comment
// holds no ";").
#pragma once

#include <Tablora_Interfaces.h>

#include <algorithm>
#include <string>

namespace KelmarDBTest {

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
