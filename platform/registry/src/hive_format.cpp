// Hive file layout. All integers little-endian, text UTF-16LE without terminator.
//
// Header (32 bytes):
// | offset | size | field                                               |
// |--------|------|-----------------------------------------------------|
// | 0      | 8    | magic "KLMRHIVE"                                    |
// | 8      | 4    | format version, 1                                   |
// | 12     | 4    | CRC-32 (IEEE) of the body                           |
// | 16     | 8    | write stamp: random, new for every write            |
// | 24     | 8    | body length in bytes (= file size - 32)             |
//
// Body: the root key record; every key record is followed by its sub-key records
// (depth first, each parent's sub-keys in case-folded order).
//
// Key record:
// | size | field                                                      |
// |------|------------------------------------------------------------|
// | 8    | key id (random, unique in the hive)                        |
// | 8    | last write time, 100-ns ticks since 1601                   |
// | 4    | value count v                                              |
// | 4    | sub-key count k                                            |
// | 2    | name length n in units (0 for the root, else 1..255)       |
// | 2n   | name (no backslash, no NUL)                                |
// | ...  | v value records, in creation order                         |
//
// Value record:
// | size | field                                                      |
// |------|------------------------------------------------------------|
// | 4    | type                                                       |
// | 4    | data length m                                              |
// | 2    | name length n in units (0..16383; 0 is the default value)  |
// | 2n   | name (no NUL)                                              |
// | m    | data, the bytes as written                                 |
//
// The stamp lets a process tell with one small read whether the file changed
// since it last read it: the file is only ever replaced whole (rename), and
// inode numbers and times can repeat, a random stamp practically cannot.
#include "hive_format.h"

#include "platform/bytes.h"
#include "platform/registry.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <array>
#include <cstring>

namespace platform::hive {

namespace {

constexpr char kMagic[8] = {'K', 'L', 'M', 'R', 'H', 'I', 'V', 'E'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kKeyRecordFixed = 26;
constexpr std::size_t kValueRecordFixed = 10;

constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr auto kCrcTable = MakeCrcTable();

class Reader
{
public:
    // `base` is the offset of bytes[0] in the file, for messages.
    Reader(const std::uint8_t* bytes, std::size_t size, std::size_t base, std::string& error)
        : bytes_(bytes), size_(size), base_(base), error_(error)
    {}

    std::size_t Offset() const { return pos_; }
    bool AtEnd() const { return pos_ == size_; }

    bool Fail(const char* what, std::size_t at)
    {
        error_ = std::string(what) + " at offset " + std::to_string(base_ + at);
        return false;
    }

    bool Number(std::uint64_t& v, int bytes, const char* what)
    {
        if (size_ - pos_ < static_cast<std::size_t>(bytes))
            return Fail(what, pos_);
        v = LoadLE(bytes_ + pos_, bytes);
        pos_ += bytes;
        return true;
    }

    bool Text(std::u16string& text, std::size_t units, const char* what)
    {
        if ((size_ - pos_) / 2 < units)
            return Fail(what, pos_);
        text = Utf16FromLE(bytes_ + pos_, units);
        if (text.find(u'\0') != std::u16string::npos)
            return Fail("name holds a NUL character", pos_);
        pos_ += 2 * units;
        return true;
    }

    bool Bytes(std::vector<std::uint8_t>& data, std::size_t count, const char* what)
    {
        if (size_ - pos_ < count)
            return Fail(what, pos_);
        data.assign(bytes_ + pos_, bytes_ + pos_ + count);
        pos_ += count;
        return true;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t base_;
    std::size_t pos_ = 0;
    std::string& error_;
};

// Reads one key record with its values; `subKeys` receives the count of sub-key
// records that follow.
std::unique_ptr<Key> ReadKey(Reader& in, bool isRoot, std::uint64_t& subKeys)
{
    auto key = std::make_unique<Key>();
    std::size_t start = in.Offset();
    std::uint64_t valueCount = 0, nameLength = 0;
    if (!in.Number(key->id, 8, "key record cut short") ||
        !in.Number(key->lastWrite, 8, "key record cut short") ||
        !in.Number(valueCount, 4, "key record cut short") || !in.Number(subKeys, 4, "key record cut short") ||
        !in.Number(nameLength, 2, "key record cut short"))
        return nullptr;
    if (isRoot ? nameLength != 0 : (nameLength == 0 || nameLength > kRegMaxKeyNameLength)) {
        in.Fail(isRoot ? "root key has a name" : "key name length out of range", start + 24);
        return nullptr;
    }
    if (!in.Text(key->name, nameLength, "key name runs past the end"))
        return nullptr;
    if (key->name.find(u'\\') != std::u16string::npos) {
        in.Fail("key name holds a backslash", start + kKeyRecordFixed);
        return nullptr;
    }
    for (std::uint64_t i = 0; i < valueCount; ++i) {
        std::size_t at = in.Offset();
        Value value;
        std::uint64_t type = 0, dataLength = 0, valueNameLength = 0;
        if (!in.Number(type, 4, "value record cut short") ||
            !in.Number(dataLength, 4, "value record cut short") ||
            !in.Number(valueNameLength, 2, "value record cut short"))
            return nullptr;
        if (valueNameLength > kRegMaxValueNameLength) {
            in.Fail("value name length out of range", at + 8);
            return nullptr;
        }
        if (dataLength > kRegMaxValueSize) {
            in.Fail("value data length out of range", at + 4);
            return nullptr;
        }
        if (!in.Text(value.name, valueNameLength, "value name runs past the end") ||
            !in.Bytes(value.data, dataLength, "value data runs past the end"))
            return nullptr;
        value.type = static_cast<std::uint32_t>(type);
        value.folded = FoldName(value.name);
        if (!key->AddValue(std::move(value))) {
            in.Fail("two values of one key have the same name", at);
            return nullptr;
        }
    }
    return key;
}

std::size_t SerializedSize(const Key& key)
{
    std::size_t size = kKeyRecordFixed + 2 * key.name.size();
    for (const Value& v : key.values)
        size += kValueRecordFixed + 2 * v.name.size() + v.data.size();
    for (const auto& [folded, sub] : key.subKeys)
        size += SerializedSize(*sub);
    return size;
}

void WriteText(std::uint8_t*& p, const std::u16string& text)
{
    for (char16_t c : text)
        StoreLE(p, c, 2);
}

void WriteKey(std::uint8_t*& p, const Key& key)
{
    StoreLE(p, key.id, 8);
    StoreLE(p, key.lastWrite, 8);
    StoreLE(p, key.values.size(), 4);
    StoreLE(p, key.subKeys.size(), 4);
    StoreLE(p, key.name.size(), 2);
    WriteText(p, key.name);
    for (const Value& v : key.values) {
        StoreLE(p, v.type, 4);
        StoreLE(p, v.data.size(), 4);
        StoreLE(p, v.name.size(), 2);
        WriteText(p, v.name);
        if (!v.data.empty())
            std::memcpy(p, v.data.data(), v.data.size());
        p += v.data.size();
    }
    for (const auto& [folded, sub] : key.subKeys)
        WriteKey(p, *sub);
}

} // namespace

std::u16string FoldName(std::u16string_view name)
{
    std::u16string folded;
    folded.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        char16_t c = name[i];
        if (c < 0x80) {
            folded.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
            ++i;
            continue;
        }
        UChar32 cp;
        U16_NEXT(name.data(), i, name.size(), cp);
        cp = u_foldCase(cp, U_FOLD_CASE_DEFAULT);
        if (U_IS_BMP(cp)) {
            folded.push_back(static_cast<char16_t>(cp));
        } else {
            folded.push_back(U16_LEAD(cp));
            folded.push_back(U16_TRAIL(cp));
        }
    }
    return folded;
}

Value* Key::FindValue(const std::u16string& folded)
{
    auto it = valueIndex_.find(folded);
    return it == valueIndex_.end() ? nullptr : &values[it->second];
}

bool Key::AddValue(Value value)
{
    if (!valueIndex_.emplace(value.folded, values.size()).second)
        return false;
    values.push_back(std::move(value));
    return true;
}

void Key::EraseValue(const std::u16string& folded)
{
    auto it = valueIndex_.find(folded);
    if (it == valueIndex_.end())
        return;
    std::size_t at = it->second;
    valueIndex_.erase(it);
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t i = at; i < values.size(); ++i)
        valueIndex_[values[i].folded] = i;
}

void Key::ClearValues()
{
    values.clear();
    valueIndex_.clear();
}

Key* Key::FindSubKey(const std::u16string& folded)
{
    auto it = subKeys.find(folded);
    return it == subKeys.end() ? nullptr : it->second.get();
}

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool ReadHeader(const std::uint8_t* bytes, std::size_t size, Header& header, std::string& error)
{
    if (size < kHeaderSize) {
        error = "file of " + std::to_string(size) + " bytes is shorter than a hive header";
        return false;
    }
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        error = "not a registry hive (no KLMRHIVE signature at offset 0)";
        return false;
    }
    std::uint64_t version = LoadLE(bytes + 8, 4);
    if (version != kVersion) {
        error = "unknown hive format version " + std::to_string(version) + " at offset 8";
        return false;
    }
    header.bodyCrc = static_cast<std::uint32_t>(LoadLE(bytes + 12, 4));
    header.stamp = LoadLE(bytes + 16, 8);
    header.bodyLength = LoadLE(bytes + 24, 8);
    return true;
}

std::unique_ptr<Key> ParseHive(const std::uint8_t* bytes, std::size_t size, Header& header,
                               std::string& error)
{
    if (!ReadHeader(bytes, size, header, error))
        return nullptr;
    if (header.bodyLength != size - kHeaderSize) {
        error = "hive body is " + std::to_string(size - kHeaderSize) +
                " bytes, its header at offset 24 says " + std::to_string(header.bodyLength);
        return nullptr;
    }
    const std::uint8_t* body = bytes + kHeaderSize;
    std::size_t bodySize = size - kHeaderSize;
    if (Crc32(body, bodySize) != header.bodyCrc) {
        error = "hive body does not match its checksum at offset 12";
        return nullptr;
    }
    Reader in(body, bodySize, kHeaderSize, error);

    std::uint64_t rootSubKeys = 0;
    std::unique_ptr<Key> root = ReadKey(in, true, rootSubKeys);
    if (!root)
        return nullptr;
    // Depth-first without recursion: a crafted file must not exhaust the stack.
    struct Frame
    {
        Key* key;
        std::uint64_t remaining;
    };
    std::vector<Frame> stack{{root.get(), rootSubKeys}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.remaining == 0) {
            stack.pop_back();
            continue;
        }
        --top.remaining;
        Key* parent = top.key;
        std::size_t at = in.Offset();
        if (stack.size() > kRegMaxDepth) {
            in.Fail("keys nested deeper than 512 levels", at);
            return nullptr;
        }
        std::uint64_t subKeys = 0;
        std::unique_ptr<Key> child = ReadKey(in, false, subKeys);
        if (!child)
            return nullptr;
        Key* raw = child.get();
        if (!parent->subKeys.emplace(FoldName(child->name), std::move(child)).second) {
            in.Fail("two sub-keys of one key have the same name", at);
            return nullptr;
        }
        stack.push_back({raw, subKeys});
    }
    if (!in.AtEnd()) {
        in.Fail("bytes after the last key", in.Offset());
        return nullptr;
    }
    return root;
}

std::vector<std::uint8_t> SerializeHive(const Key& root, std::uint64_t stamp)
{
    std::size_t bodySize = SerializedSize(root);
    std::vector<std::uint8_t> out(kHeaderSize + bodySize);
    std::uint8_t* body = out.data() + kHeaderSize;
    std::uint8_t* p = body;
    WriteKey(p, root);
    std::uint8_t* h = out.data();
    std::memcpy(h, kMagic, sizeof kMagic);
    h += sizeof kMagic;
    StoreLE(h, kVersion, 4);
    StoreLE(h, Crc32(body, bodySize), 4);
    StoreLE(h, stamp, 8);
    StoreLE(h, bodySize, 8);
    return out;
}

} // namespace platform::hive
