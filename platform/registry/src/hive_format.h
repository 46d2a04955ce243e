// The in-memory tree of one hive and its file form (the layout is documented in
// hive_format.cpp, next to the writer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::hive {

// Simple case folding, code point by code point: the key under which names compare.
std::u16string FoldName(std::u16string_view name);

struct Value
{
    std::u16string name;   // as first written
    std::u16string folded; // FoldName(name)
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

struct Key
{
    std::u16string name; // as created; empty for the root
    // Random, unique within the hive: a handle remembers it so that a key deleted
    // and created again under the same path is not taken for the old one.
    std::uint64_t id = 0;
    std::uint64_t lastWrite = 0; // 100-ns ticks since 1601
    std::vector<Value> values;   // in creation order; change through the members below
    std::map<std::u16string, std::unique_ptr<Key>> subKeys; // by folded name

    Value* FindValue(const std::u16string& folded);
    // False (and nothing added) when a value of that folded name exists.
    bool AddValue(Value value);
    void EraseValue(const std::u16string& folded);
    void ClearValues();
    Key* FindSubKey(const std::u16string& folded);

private:
    std::unordered_map<std::u16string, std::size_t> valueIndex_; // folded name -> position in values
};

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::uint64_t kMaxFileSize = std::uint64_t{1} << 30;

struct Header
{
    std::uint64_t stamp = 0;      // random, new for every write of the file
    std::uint64_t bodyLength = 0; // bytes after the header
    std::uint32_t bodyCrc = 0;
};

// Checks magic and version of the first kHeaderSize bytes. On failure returns
// false with `error` saying why.
bool ReadHeader(const std::uint8_t* bytes, std::size_t size, Header& header, std::string& error);

// Reads a whole hive file. On failure returns null with `error` naming what is wrong
// and the byte offset; never allocates more than the input's size warrants.
std::unique_ptr<Key> ParseHive(const std::uint8_t* bytes, std::size_t size, Header& header,
                               std::string& error);

// The file form of a tree with the given stamp.
std::vector<std::uint8_t> SerializeHive(const Key& root, std::uint64_t stamp);

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size);

} // namespace platform::hive
