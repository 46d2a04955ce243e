/*
 * Works out the folders for documents, application data and temporary files, and returns each as
 * UTF-16 text. Paths are built as UTF-8 std::string from the environment, user-dirs.dirs and the
 * platform calls, and pass through FromNative only at the end. An empty string means "not known"
 * along the way and makes the caller try its next source. Nothing is kept between calls, and no
 * folder is created or checked for existence here.
 */
#include "Pathwise_Folders.h"

#include <platform/codepage.h>
#include <platform/user.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace Pathwise {
namespace {

Textura::StringT<char16_t> FromNative(const std::string& path)
{
    const std::u16string wide = platform::FromUtf8(path);
    return Textura::StringT<char16_t>(wide.c_str(), static_cast<int>(wide.size()));
}

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An XDG variable counts only with an absolute path.
std::string AbsoluteVariable(const char* name)
{
    std::string value = Variable(name);
    return !value.empty() && value[0] == '/' ? value : std::string();
}

std::string ConfigHome(const std::string& home)
{
    std::string config = AbsoluteVariable("XDG_CONFIG_HOME");
    return !config.empty() ? config : home.empty() ? std::string() : home + "/.config";
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: lines of the form
//   XDG_DOCUMENTS_DIR="$HOME/Documents"   or   XDG_DOCUMENTS_DIR="/absolute/path"
// ("#" starts a comment line; other forms are ignored, as xdg-user-dirs does).
std::string DocumentsFromUserDirs(const std::string& home)
{
    const std::string config = ConfigHome(home);
    if (config.empty())
        return std::string();
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    std::string line, result;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const std::size_t close = line.find('"', key.size());
        if (close == std::string::npos)
            continue;
        std::string value = line.substr(key.size(), close - key.size());
        // substr(5) drops "$HOME" but keeps the slash: with home "/home/u", "$HOME/Docs" gives
        // "/home/u/Docs" and a bare "$HOME" gives "/home/u".
        if (value.compare(0, 6, "$HOME/") == 0 || value == "$HOME")
            value = home.empty() ? std::string() : home + value.substr(5);
        else if (value.empty() || value[0] != '/')
            continue;
        // Stops at one character so that "/" itself survives.
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        // No early exit: when several lines match, the last one wins.
        result = value;
    }
    return result;
}

} // namespace

// Tries the environment first, then user-dirs.dirs, then the home folder itself.
Textura::StringT<char16_t> GetPersonalFolder()
{
    std::string documents = AbsoluteVariable("XDG_DOCUMENTS_DIR");
    if (documents.empty()) {
        const std::string home = platform::HomeFolder();
        documents = DocumentsFromUserDirs(home);
        if (documents.empty())
            documents = home;
    }
    return FromNative(documents);
}

Textura::StringT<char16_t> GetAppsDataRepositoryFolder()
{
    return FromNative(platform::UserDataFolder());
}

Textura::StringT<char16_t> GetAppsLocalDataRepositoryFolder()
{
    return FromNative(platform::UserDataFolder());
}

Textura::StringT<char16_t> GetCommonAppsDataRepositoryFolder()
{
    return FromNative(platform::UserDataFolder());
}

// The result ends in '/', so a file name can be appended directly: "/var/tmp" becomes "/var/tmp/".
Textura::StringT<char16_t> GetTempFolder()
{
    std::string temp = Variable("TMPDIR");
    if (temp.empty())
        temp = "/tmp";
    if (temp.back() != '/')
        temp += '/';
    return FromNative(temp);
}

} // namespace Pathwise
