// Reading version records (the layout is documented in platform/version.h, next to
// the code that builds them).
#include "version_reader.h"

#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/format.h"
#include "platform/syserror.h"
#include "platform/version.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace versioninfo {

namespace {

// Finds a version record inside an ELF file on disk and answers queries about it.
// GetFileVersionInfoSize and GetFileVersionInfo each open and parse the file anew through
// ReadRecord, so a caller asks for the size, supplies a buffer of at least that many bytes and
// hands the filled block to VerQueryValue. ValidRecordLength guards both ends: FindVersionRecord
// returns only bytes that pass it, and VerQueryValue runs it again before walking the entries.
// Results of VerQueryValue point into the caller's block and last no longer than it does.
// ReadVersionString runs the whole sequence for one key.
constexpr char kSectionName[] = ".kelmar_version";
constexpr std::uint32_t kShtNobits = 8;
constexpr std::uint64_t kMaxNameTable = 16u << 20;
constexpr std::uint64_t kMaxSection = 1u << 20;
constexpr std::size_t kRecordHeader = 20;

} // namespace

// Walks the entries after the 20-byte header; each holds two 16-bit counts of UTF-16 units, then
// the key and value texts with their terminators. `size` may exceed the record, since other data
// can follow it.
std::size_t ValidRecordLength(const std::uint8_t* bytes, std::size_t size)
{
    if (size < kRecordHeader || std::memcmp(bytes, "KLMRVERS", 8) != 0)
        return 0;
    std::uint64_t length = LoadLE(bytes + 8, 4);
    if (length < kRecordHeader || length > size || LoadLE(bytes + 18, 2) != 0)
        return 0;
    std::uint64_t count = LoadLE(bytes + 16, 2);
    std::uint64_t at = kRecordHeader;
    for (std::uint64_t i = 0; i < count; ++i) {
        // `at` never passes `length`, so this subtraction cannot wrap, and a count larger than the
        // real number of entries ends here.
        if (length - at < 4)
            return 0;
        std::uint64_t key = LoadLE(bytes + at, 2), value = LoadLE(bytes + at + 2, 2);
        at += 4;
        // The counts leave out the terminators: a key of 2 units and a value of 3 take 2 * 3 + 2 *
        // 4 = 14 bytes, and a record with just that entry is 20 + 4 + 14 = 38 bytes long.
        std::uint64_t texts = 2 * (key + 1) + 2 * (value + 1);
        if (length - at < texts || LoadLE(bytes + at + 2 * key, 2) != 0 ||
            LoadLE(bytes + at + 2 * (key + 1) + 2 * value, 2) != 0)
            return 0;
        at += texts;
    }
    // Bytes left over after the last entry make the record invalid too.
    return at == length ? static_cast<std::size_t>(length) : 0;
}

std::vector<std::uint8_t> FindVersionRecord(const ReadAt& read, std::uint64_t fileSize, std::string& error)
{
    auto fail = [&](const char* what) {
        error = what;
        return std::vector<std::uint8_t>();
    };
    std::uint8_t elf[64];
    if (fileSize < sizeof elf || !read(0, elf, sizeof elf) ||
        std::memcmp(elf,
                    "\x7f"
                    "ELF",
                    4) != 0)
        return fail("not an ELF file");
    if (elf[4] != 2 || elf[5] != 1)
        return fail("not a 64-bit little-endian ELF file");
    std::uint64_t tableOffset = LoadLE(elf + 0x28, 8), entrySize = LoadLE(elf + 0x3A, 2);
    std::uint64_t count = LoadLE(elf + 0x3C, 2), nameIndex = LoadLE(elf + 0x3E, 2);
    if (tableOffset == 0 || tableOffset > fileSize)
        return fail("no section headers");
    // Larger entries are accepted and stepped over by their stated size; the test also keeps zero
    // out of the division below.
    if (entrySize < 64)
        return fail("section headers too small");
    // A header cut off by the end of the file is not counted: 200 bytes left with 64-byte entries
    // give 3.
    const std::uint64_t readable = (fileSize - tableOffset) / entrySize; // headers inside the file
    std::uint8_t header[64];
    // Each call overwrites the shared `header`, so fields must be taken out before the next
    // section is loaded.
    auto section = [&](std::uint64_t index) {
        return index < readable && read(tableOffset + index * entrySize, header, sizeof header);
    };
    // Many sections or a high name-table index are kept in section 0.
    if (count == 0 || nameIndex == 0xFFFF) {
        if (!section(0))
            return fail("section headers cut short");
        if (count == 0)
            count = LoadLE(header + 0x20, 8);
        if (nameIndex == 0xFFFF)
            nameIndex = LoadLE(header + 0x28, 4);
    }
    if (count > readable)
        return fail("section headers run past the end of the file");
    if (nameIndex >= count || !section(nameIndex))
        return fail("no section-name table");
    std::uint64_t namesOffset = LoadLE(header + 0x18, 8), namesSize = LoadLE(header + 0x20, 8);
    // Comparing with what is left after the offset avoids a sum that could wrap for huge 64-bit
    // values; the limit caps the allocation below.
    if (namesOffset > fileSize || namesSize > fileSize - namesOffset || namesSize > kMaxNameTable)
        return fail("section-name table runs past the end of the file");
    std::vector<char> names(namesSize);
    if (!names.empty() && !read(namesOffset, names.data(), names.size()))
        return fail("section-name table cannot be read");

    for (std::uint64_t i = 0; i < count; ++i) {
        if (!section(i))
            return fail("section headers cut short");
        std::uint64_t name = LoadLE(header, 4);
        // The comparison covers 16 bytes, the 15 characters and the terminator, so a longer name
        // with the same start does not match. A NOBITS section has no bytes in the file to read.
        if (name > names.size() || names.size() - name < sizeof kSectionName ||
            std::memcmp(names.data() + name, kSectionName, sizeof kSectionName) != 0 ||
            LoadLE(header + 4, 4) == kShtNobits)
            continue;
        std::uint64_t offset = LoadLE(header + 0x18, 8), size = LoadLE(header + 0x20, 8);
        if (offset > fileSize || size > fileSize - offset || size > kMaxSection)
            return fail("version section runs past the end of the file");
        std::vector<std::uint8_t> bytes(size);
        if (!bytes.empty() && !read(offset, bytes.data(), bytes.size()))
            return fail("version section cannot be read");
        // Records are 8-byte aligned; several may have been linked together.
        for (std::size_t at = 0; at + kRecordHeader <= bytes.size(); at += 8) {
            // An invalid record only moves the search 8 bytes on, and then to later sections of
            // the same name. After a valid 38-byte record the next one could start at 40, but the
            // first wins.
            if (std::size_t length = ValidRecordLength(bytes.data() + at, bytes.size() - at))
                return std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + length);
        }
    }
    return fail("no version record");
}

} // namespace versioninfo

namespace {

// The file's record, or empty with the Windows code in `code`.
std::vector<std::uint8_t> ReadRecord(const char16_t* fileName, std::uint32_t& code)
{
    if (!fileName) {
        code = err::InvalidParameter;
        return {};
    }
    std::string path = ToUtf8(fileName);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is turned into a code before another system call can change it.
        code = WinErrorFromErrno(errno, path.c_str());
        return {};
    }
    std::vector<std::uint8_t> record;
    struct stat st;
    // A folder can be opened read-only as well, but it fails this test and ends as
    // ResourceTypeNotFound.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        auto read = [fd](std::uint64_t offset, void* buffer, std::size_t size) {
            return ReadFullAt(fd, buffer, size, offset);
        };
        std::string error;
        record = versioninfo::FindVersionRecord(read, static_cast<std::uint64_t>(st.st_size), error);
    }
    ::close(fd);
    if (record.empty())
        code = err::ResourceTypeNotFound;
    return record;
}

// Folds only a to z; other units must be equal, so an umlaut in the other case does not match.
bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i] >= u'a' && a[i] <= u'z' ? a[i] - 32 : a[i];
        char16_t y = b[i] >= u'a' && b[i] <= u'z' ? b[i] - 32 : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// Drops empty parts, so leading, doubled and trailing backslashes make no difference and a lone
// one yields no parts. The parts are views into `path`, whose text must outlive them.
std::vector<std::u16string_view> SplitSubBlock(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    while (!path.empty()) {
        std::size_t slash = path.find(u'\\');
        if (slash != 0)
            parts.push_back(path.substr(0, slash));
        // This must come before remove_prefix: npos + 1 wraps to 0, nothing would be removed and
        // the loop would not end.
        if (slash == std::u16string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

} // namespace

std::uint32_t GetFileVersionInfoSize(const char16_t* fileName, std::uint32_t* handle)
{
    if (handle)
        *handle = 0;
    std::uint32_t code = 0;
    std::vector<std::uint8_t> record = ReadRecord(fileName, code);
    if (record.empty())
        SetLastError(code);
    return static_cast<std::uint32_t>(record.size());
}

bool GetFileVersionInfo(const char16_t* fileName, std::uint32_t, std::uint32_t size, void* data)
{
    if (!data) {
        SetLastError(err::InvalidParameter);
        return false;
    }
    std::uint32_t code = 0;
    std::vector<std::uint8_t> record = ReadRecord(fileName, code);
    if (record.empty()) {
        SetLastError(code);
        return false;
    }
    // The file was read anew and may have grown since its size was asked; nothing is copied unless
    // the whole record fits.
    if (record.size() > size) {
        SetLastError(err::InsufficientBuffer);
        return false;
    }
    std::memcpy(data, record.data(), record.size());
    return true;
}

bool VerQueryValue(const void* block, const char16_t* subBlock, const void** buffer, std::uint32_t* length)
{
    if (!block || !subBlock || !buffer)
        return false;
    const auto* p = static_cast<const std::uint8_t*>(block);
    // The block came from GetFileVersionInfo, but it is the caller's memory: check it.
    std::uint64_t size = std::memcmp(p, "KLMRVERS", 8) == 0 ? LoadLE(p + 8, 4) : 0;
    // With the lengths and terminators confirmed here, the entry loop below needs no bounds checks
    // of its own.
    if (size == 0 || versioninfo::ValidRecordLength(p, size) != size)
        return false;
    std::vector<std::u16string_view> parts = SplitSubBlock(subBlock);
    if (parts.size() == 2 && EqualIgnoringAsciiCase(parts[0], u"VarFileInfo") &&
        EqualIgnoringAsciiCase(parts[1], u"Translation")) {
        *buffer = p + 12;
        // This length is in bytes, whereas for a string it is in UTF-16 units with the terminator.
        if (length)
            *length = 4;
        return true;
    }
    if (parts.size() != 3 || !EqualIgnoringAsciiCase(parts[0], u"StringFileInfo"))
        return false;
    // Language first, then code page: 0x0407 and 0x04E4 give "040704E4".
    std::u16string translation = Format(u"%04X%04X", LoadLE(p + 12, 2), LoadLE(p + 14, 2));
    if (!EqualIgnoringAsciiCase(parts[1], translation))
        return false;
    std::uint64_t count = LoadLE(p + 16, 2);
    std::size_t at = 20;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::size_t key = LoadLE(p + at, 2), value = LoadLE(p + at + 2, 2);
        const auto* keyText = reinterpret_cast<const char16_t*>(p + at + 4);
        const auto* valueText = keyText + key + 1;
        // With duplicate keys the first entry wins.
        if (EqualIgnoringAsciiCase(std::u16string_view(keyText, key), parts[2])) {
            *buffer = valueText;
            if (length)
                *length = static_cast<std::uint32_t>(value + 1);
            return true;
        }
        at += 4 + 2 * (key + 1) + 2 * (value + 1);
    }
    return false;
}

// An empty stored value counts as missing. On failure `value` is left empty, not with its former
// text.
bool ReadVersionString(const char16_t* fileName, std::u16string_view key, std::u16string& value)
{
    value.clear();
    std::uint32_t handle = 0;
    std::uint32_t size = GetFileVersionInfoSize(fileName, &handle);
    if (size == 0)
        return false;
    std::vector<std::uint64_t> block((size + 7) / 8); // aligned for the texts it holds
    if (!GetFileVersionInfo(fileName, handle, size, block.data()))
        return false;
    const void* found = nullptr;
    std::uint32_t length = 0;
    if (!VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &found, &length) || length < 4)
        return false;
    const auto* translation = static_cast<const std::uint8_t*>(found);
    std::u16string path =
        Format(u"\\StringFileInfo\\%04X%04X\\", LoadLE(translation, 2), LoadLE(translation + 2, 2));
    path.append(key);
    // An empty key leaves a path of two parts, which VerQueryValue refuses.
    if (!VerQueryValue(block.data(), path.c_str(), &found, &length) || length == 0)
        return false;
    value.assign(static_cast<const char16_t*>(found), length - 1);
    return !value.empty();
}

} // namespace platform
