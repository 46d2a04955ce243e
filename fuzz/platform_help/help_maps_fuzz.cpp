// The two map files of a help folder, of any bytes (before the first zero byte:
// context.map, after it: keywords.map), looked up by context number and by
// keywords: every lookup fails cleanly with one of the help's errors, and the
// description the last error gives is the caller's to free.
#include "platform/help.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace platform;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The help folder, made once per process, and its help file's name.
const std::u16string& HelpFile()
{
    static const std::u16string file = [] {
        const auto root =
            std::filesystem::temp_directory_path() / ("help-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "help");
        std::ofstream(root / "help" / "index.html") << "<html></html>";
        // No opener exists: a page found fails at the opening, so nothing is started.
        SetShellOpener((root / "no-opener").c_str());
        const std::string name = (root / "help.chm").string();
        return std::u16string(name.begin(), name.end());
    }();
    return file;
}

void Write(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

void CheckFailure(HWND answer, UINT command)
{
    Check(answer == nullptr);
    HH_LAST_ERROR error{};
    error.cbStruct = sizeof(error);
    Check(HtmlHelpW(nullptr, nullptr, HH_GET_LAST_ERROR, DWORD_PTR(&error)) != nullptr);
    Check(error.hr == E_FAIL || error.hr == HH_E_FILENOTFOUND ||
          (command == HH_HELP_CONTEXT && error.hr == HH_E_NOCONTEXTIDS) ||
          (command == HH_KEYWORD_LOOKUP && error.hr == HH_E_KEYWORDNOTFOUND));
    SysFreeString(error.description);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string& file = HelpFile();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = bytes.find('\0');
    std::string folder(file.begin(), file.end());
    folder.resize(folder.size() - 4); // without ".chm"
    Write(std::filesystem::path(folder) / "context.map", bytes.substr(0, zero));
    Write(std::filesystem::path(folder) / "keywords.map",
          zero == std::string_view::npos ? std::string_view() : bytes.substr(zero + 1));

    CheckFailure(HtmlHelpW(nullptr, file.c_str(), HH_HELP_CONTEXT, 102), HH_HELP_CONTEXT);
    HH_AKLINKW link{};
    link.cbStruct = 32;
    link.pszKeywords = u"Login; Export;;\u00c4nderung";
    CheckFailure(HtmlHelpW(nullptr, file.c_str(), HH_KEYWORD_LOOKUP, DWORD_PTR(&link)), HH_KEYWORD_LOOKUP);
    return 0;
}
