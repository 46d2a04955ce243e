// HTML help over folders of pages: the help file's folder, its two maps, and the
// page opened as a "file:" URL through the shell.
#include "platform/help.h"

#include "platform/chartype.h"
#include "platform/codepage.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// The description points at a string literal or is null, so nothing here is owned or freed;
// callers get their own copy through AnswerLastError.
struct LastError
{
    HRESULT hr = S_OK;
    const char16_t* description = nullptr;
};

// One record for each thread, so a failure on one thread is not seen by a query from another. A
// thread that has made no call yet reads S_OK.
thread_local LastError t_lastError;

// Returns null so that a caller can record the error and hand back its failing result in one
// statement.
HWND Fail(HRESULT hr, const char16_t* description)
{
    t_lastError = {hr, description};
    return nullptr;
}

HWND FileNotFound()
{
    return Fail(HH_E_FILENOTFOUND, u"The help file could not be found.");
}

// Names no window: the help has no window of its own here.
HWND HelpHandle()
{
    // The address of this char serves as the non-null success value and stays the same for the
    // whole run; its content has no meaning.
    static char anchor;
    return reinterpret_cast<HWND>(&anchor);
}

// The folder a help file name names: "dir/name.chm::/topic.html" gives "dir/name"
// and the topic "topic.html".
struct HelpFile
{
    std::filesystem::path folder;
    std::string topic;
};

// Works on text alone and does not look at the disk. "/opt/kelmar/kelmar.chm::/login.html" is cut
// at "::" into the topic "login.html" and the path "/opt/kelmar/kelmar.chm", whose parent and stem
// give "/opt/kelmar/kelmar".
HelpFile FolderOf(std::string name)
{
    HelpFile help;
    if (const std::size_t split = name.find("::"); split != std::string::npos) {
        help.topic = name.substr(split + 2);
        // The topic has to become relative, because Open refuses an absolute page name. A name
        // ending in "::/" leaves an empty topic, which Help takes as none given.
        while (!help.topic.empty() && help.topic.front() == '/')
            help.topic.erase(help.topic.begin());
        name.resize(split);
    }
    std::filesystem::path path(name);
    // The stem loses the last extension only: "a.b.chm" names the folder "a.b".
    help.folder = path.parent_path() / path.stem();
    return help;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // The maps are read in binary mode, so a line ending in CR LF still carries its "\r" here.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The page of the first line whose key `matches`; nothing when there is none or
// the map cannot be read.
template <typename Matches>
std::optional<std::string> LookUp(const std::filesystem::path& map, Matches matches)
{
    std::ifstream in(map, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // The first "=" divides the line, so a page name may contain "=" but a key cannot.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string_view key = Trim(std::string_view(line).substr(0, equals));
        const std::string_view page = Trim(std::string_view(line).substr(equals + 1));
        if (!key.empty() && !page.empty() && matches(key))
            return std::string(page);
    }
    return std::nullopt;
}

std::optional<std::string> PageOfContext(const std::filesystem::path& folder, DWORD_PTR context)
{
    // Numbers are compared as decimal text, so an overlong key cannot overflow, and a key such as
    // "x" matches nothing because the wanted text is digits only. "007" is cut to "7"; the last
    // digit is always kept, so "000" becomes "0" and still matches context 0.
    const std::string wanted = std::to_string(context);
    return LookUp(folder / "context.map", [&](std::string_view key) {
        std::size_t digits = 0;
        while (digits < key.size() && key[digits] == '0' && key.size() - digits > 1)
            ++digits; // leading zeros name the same number
        return key.substr(digits) == wanted;
    });
}

std::optional<std::string> PageOfKeywords(const std::filesystem::path& folder, std::u16string_view keywords)
{
    // The order of the caller's keywords decides, not the order of lines in the map, which is read
    // afresh for each keyword. Empty pieces, as in "a;;b", are passed over.
    while (true) {
        const std::size_t semicolon = keywords.find(u';');
        std::u16string_view keyword = keywords.substr(0, semicolon);
        while (!keyword.empty() && keyword.front() == u' ')
            keyword.remove_prefix(1);
        while (!keyword.empty() && keyword.back() == u' ')
            keyword.remove_suffix(1);
        if (!keyword.empty()) {
            const std::u16string wanted = FoldCase(keyword);
            if (auto page = LookUp(folder / "keywords.map",
                                   [&](std::string_view key) { return FoldCase(FromUtf8(key)) == wanted; }))
                return page;
        }
        if (semicolon == std::u16string_view::npos)
            return std::nullopt;
        keywords.remove_prefix(semicolon + 1);
    }
}

// "file://" and the path, every byte outside the unreserved ones and "/" written as
// "%XX", so that a name with spaces or "#" stays the file it names.
std::string FileUrl(const std::string& path, std::string_view anchor)
{
    std::string url = "file://";
    // The byte must be unsigned: with a signed char, values from 0x80 up would shift to a negative
    // index into kHex. 0xC3 gives 12 and 3, written "%C3".
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            url += char(c);
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    // The anchor is added as it stands; encoding its "#" would make it part of the file name.
    url += anchor;
    return url;
}

// Every page goes through here, whether it comes from the caller, the file name or a map, so the
// checks on page names apply to them all. "export.html#top" is split at the first "#": the file
// check sees "export.html" and the URL gets "#top" back.
HWND Open(const std::filesystem::path& folder, std::string_view page)
{
    const std::size_t hash = page.find('#');
    const std::filesystem::path name(std::string(page.substr(0, hash)));
    const std::string_view anchor = hash == std::string_view::npos ? std::string_view() : page.substr(hash);
    // Normalizing resolves ".." by text before the test: "a/../b.html" becomes "b.html" and
    // passes, while "a/../../b.html" becomes "../b.html" and is refused. The test for an empty
    // path must come before begin() is dereferenced.
    const std::filesystem::path relative = name.lexically_normal();
    if (name.empty() || name.is_absolute() || relative.empty() || *relative.begin() == "..")
        return FileNotFound();
    const std::filesystem::path file = folder / relative;
    std::error_code error;
    // The error_code overload turns a file system error into a plain false instead of an
    // exception.
    if (!std::filesystem::is_regular_file(file, error))
        return FileNotFound();
    const std::u16string url = FromUtf8(FileUrl(file.string(), anchor));
    const auto opened = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(nullptr, u"open", url.c_str(), nullptr, nullptr, SW_SHOW));
    // ShellExecuteW reports success with a value above 32; lower ones are error codes.
    if (opened <= 32)
        return Fail(E_FAIL, nullptr);
    t_lastError = {};
    return HelpHandle();
}

// Only reads the record, so the same error can be asked for repeatedly, and a refused structure
// leaves both it and the record unchanged.
bool AnswerLastError(DWORD_PTR data)
{
    auto* answer = reinterpret_cast<HH_LAST_ERROR*>(data);
    if (!answer || (answer->cbStruct != 12 && answer->cbStruct != int(sizeof(HH_LAST_ERROR))))
        return false;
    answer->hr = t_lastError.hr;
    answer->description = t_lastError.description ? SysAllocString(t_lastError.description) : nullptr;
    return true;
}

// The size only decides whether the structure is accepted; its fields are read at the offsets of
// HH_AKLINKT as declared, whichever size was given.
template <typename Char>
const HH_AKLINKT<Char>* LinkOf(DWORD_PTR data)
{
    const auto* link = reinterpret_cast<const HH_AKLINKT<Char>*>(data);
    if (!link || (link->cbStruct != 32 && link->cbStruct != int(sizeof(HH_AKLINKT<Char>))))
        return nullptr;
    return link;
}

// The commands, on the file name and texts in UTF-8 or UTF-16 as they come.
HWND Help(const std::string& file, UINT command, DWORD_PTR data, const std::optional<std::string>& topic,
          const std::optional<std::u16string>& keywords, bool indexOnFail, bool badLink)
{
    // Must stay ahead of everything that sets the last error, or the query would overwrite what it
    // asks for. This command and HH_CLOSE_ALL also work without a file name.
    if (command == HH_GET_LAST_ERROR)
        return AnswerLastError(data) ? HelpHandle() : nullptr;
    if (command == HH_CLOSE_ALL) {
        t_lastError = {};
        return HelpHandle();
    }
    if (command != HH_DISPLAY_TOPIC && command != HH_DISPLAY_TOC && command != HH_DISPLAY_INDEX &&
        command != HH_KEYWORD_LOOKUP && command != HH_HELP_CONTEXT)
        return Fail(E_NOTIMPL, nullptr);
    // badLink is true for the other commands as well, since they have no link, so it counts only
    // together with this command.
    if (command == HH_KEYWORD_LOOKUP && badLink)
        return Fail(E_INVALIDARG, nullptr);

    const HelpFile help = FolderOf(file);
    std::error_code error;
    if (file.empty() || !std::filesystem::is_directory(help.folder, error))
        return FileNotFound();
    const std::string start = "index.html";
    switch (command) {
    case HH_DISPLAY_TOPIC:
        // A page passed as data wins over the topic in the file name, which wins over the start
        // page.
        return Open(help.folder, topic ? *topic : help.topic.empty() ? start : help.topic);
    case HH_HELP_CONTEXT:
        // Here data is the number itself, not a pointer. A mapped page that does not exist ends in
        // Open's file-not-found error, not in the context error below.
        if (const auto page = PageOfContext(help.folder, data))
            return Open(help.folder, *page);
        return Fail(HH_E_NOCONTEXTIDS, u"The context ID could not be found in the help file.");
    case HH_KEYWORD_LOOKUP:
        if (const auto page = PageOfKeywords(help.folder, keywords ? *keywords : std::u16string()))
            return Open(help.folder, *page);
        // The start page replaces a keyword that was not found, not a found page that fails to
        // open.
        if (indexOnFail)
            return Open(help.folder, start);
        return Fail(HH_E_KEYWORDNOTFOUND, u"The keyword could not be found.");
    default:
        return Open(help.folder, start);
    }
}

} // namespace

HWND HtmlHelpW(HWND, const char16_t* file, UINT command, DWORD_PTR data)
{
    const std::string name = file ? ToUtf8(file) : std::string();
    std::optional<std::string> topic;
    // data may be read as a pointer only for the commands that define it so; with HH_HELP_CONTEXT
    // it is a plain number such as 102.
    if (command == HH_DISPLAY_TOPIC && data)
        topic = ToUtf8(reinterpret_cast<const char16_t*>(data));
    std::optional<std::u16string> keywords;
    const HH_AKLINKW* link = command == HH_KEYWORD_LOOKUP ? LinkOf<char16_t>(data) : nullptr;
    if (link && link->pszKeywords)
        keywords = std::u16string(link->pszKeywords);
    return Help(name, command, data, topic, keywords, link && link->fIndexOnFail, !link);
}

// Converts the texts from Windows-1252 and then shares Help with the wide form, so both behave
// alike. The last error's description stays a UTF-16 BSTR in this form too.
HWND HtmlHelpA(HWND, const char* file, UINT command, DWORD_PTR data)
{
    const std::string name = file ? ToUtf8(Decode(1252, file)) : std::string();
    std::optional<std::string> topic;
    if (command == HH_DISPLAY_TOPIC && data)
        topic = ToUtf8(Decode(1252, reinterpret_cast<const char*>(data)));
    std::optional<std::u16string> keywords;
    const HH_AKLINKA* link = command == HH_KEYWORD_LOOKUP ? LinkOf<char>(data) : nullptr;
    if (link && link->pszKeywords)
        keywords = Decode(1252, link->pszKeywords);
    return Help(name, command, data, topic, keywords, link && link->fIndexOnFail, !link);
}

} // namespace platform
