// Reading a version record from a file: any bytes give a record or an error text,
// never a crash, and a record found answers its queries within its own bytes.
#include "version_reader.h"

#include "platform/version.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t v, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A minimal ELF file whose only named section ".kelmar_version" holds `payload`:
// header, section-name table, payload, then three section headers.
std::vector<std::uint8_t> WrapInElf(const std::uint8_t* payload, std::size_t size)
{
    static const char names[] = "\0.shstrtab\0.kelmar_version";
    std::vector<std::uint8_t> file(64);
    std::memcpy(file.data(),
                "\x7f"
                "ELF\x02\x01\x01",
                7);
    std::size_t namesAt = file.size();
    file.insert(file.end(), names, names + sizeof names);
    file.resize((file.size() + 7) & ~std::size_t{7});
    std::size_t payloadAt = file.size();
    file.insert(file.end(), payload, payload + size);
    file.resize((file.size() + 7) & ~std::size_t{7});
    std::size_t table = file.size();
    file.resize(table + 3 * 64);
    Put(file, 0x28, table, 8);
    Put(file, 0x3A, 64, 2);
    Put(file, 0x3C, 3, 2);
    Put(file, 0x3E, 1, 2);
    Put(file, table + 64 + 0x00, 1, 4); // .shstrtab
    Put(file, table + 64 + 0x04, 3, 4);
    Put(file, table + 64 + 0x18, namesAt, 8);
    Put(file, table + 64 + 0x20, sizeof names, 8);
    Put(file, table + 128 + 0x00, 11, 4); // .kelmar_version
    Put(file, table + 128 + 0x04, 1, 4);
    Put(file, table + 128 + 0x18, payloadAt, 8);
    Put(file, table + 128 + 0x20, size, 8);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // An odd first byte: the rest is a whole file. Even: the rest is the content of
    // the version section of a well-formed ELF file, so that records are reached.
    std::vector<std::uint8_t> file =
        (data[0] & 1) ? std::vector<std::uint8_t>(data + 1, data + size) : WrapInElf(data + 1, size - 1);
    auto read = [&](std::uint64_t offset, void* buffer, std::size_t n) {
        if (offset > file.size() || n > file.size() - offset)
            return false;
        std::memcpy(buffer, file.data() + offset, n);
        return true;
    };
    std::string error;
    std::vector<std::uint8_t> record = platform::versioninfo::FindVersionRecord(read, file.size(), error);
    if (record.empty()) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (platform::versioninfo::ValidRecordLength(record.data(), record.size()) != record.size())
        std::abort();
    // Queries read the caller's copy, aligned as GetFileVersionInfo's callers align it.
    std::vector<std::uint64_t> block(record.size() / 8 + 1);
    std::memcpy(block.data(), record.data(), record.size());
    const char16_t* paths[] = {u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040704E4\\ProductVersion",
                               u"\\StringFileInfo\\040704E4\\", u"\\"};
    for (const char16_t* path : paths) {
        const void* found = nullptr;
        std::uint32_t length = 0;
        if (platform::VerQueryValue(block.data(), path, &found, &length)) {
            const auto* at = static_cast<const std::uint8_t*>(found);
            const auto* begin = reinterpret_cast<const std::uint8_t*>(block.data());
            if (at < begin || at + 2 * length > begin + record.size() + 2 * length)
                std::abort();
        }
    }
    return 0;
}
