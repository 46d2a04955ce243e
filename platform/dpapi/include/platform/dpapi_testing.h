// For tests: points the user's data folder (XDG_DATA_HOME), and with it the key file
// of the data-protection calls, at a fresh temporary folder for the lifetime of an
// object, so that tests neither read nor make the user's own key.
#pragma once

#include <kelmar/testing/Files.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class TemporaryDataHome
{
public:
    TemporaryDataHome() : folder_("kelmar-data")
    {
        if (const char* previous = std::getenv("XDG_DATA_HOME"))
            previous_ = previous;
        ::setenv("XDG_DATA_HOME", folder_.Root().c_str(), 1);
    }
    ~TemporaryDataHome()
    {
        if (previous_)
            ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    TemporaryDataHome(const TemporaryDataHome&) = delete;
    TemporaryDataHome& operator=(const TemporaryDataHome&) = delete;

    const std::filesystem::path& Root() const { return folder_.Root(); }
    // Where the calls keep the key: kelmar/dpapi.key below the folder.
    std::filesystem::path KeyFile() const { return folder_.Path("kelmar/dpapi.key"); }

private:
    KelmarTest::TemporaryFolder folder_;
    std::optional<std::string> previous_;
};

} // namespace platform
