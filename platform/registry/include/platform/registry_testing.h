// For tests: points the registry at a fresh temporary folder for the lifetime of
// an object, so that tests neither see nor touch the user's registry.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace platform {

class TemporaryRegistry
{
public:
    TemporaryRegistry()
    {
        if (const char* previous = std::getenv("KELMAR_REGISTRY_DIR"))
            previous_ = previous;
        std::string pattern = (std::filesystem::temp_directory_path() / "kelmar-registry-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary registry folder");
        path_ = pattern;
        ::setenv("KELMAR_REGISTRY_DIR", path_.c_str(), 1);
    }
    ~TemporaryRegistry()
    {
        if (previous_)
            ::setenv("KELMAR_REGISTRY_DIR", previous_->c_str(), 1);
        else
            ::unsetenv("KELMAR_REGISTRY_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

} // namespace platform
