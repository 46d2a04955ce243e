#include "Squeezel_Mime64Coder.h"

#include "Squeezel_InMemory.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Squeezel {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// What the decoder does with each byte: a 6-bit value, or one of these.
constexpr signed char kSkip = -3; // line feed and zero byte
constexpr signed char kPad = -2;
constexpr signed char kOther = -1;

constexpr std::array<signed char, 256> MakeDecodeTable()
{
    std::array<signed char, 256> table{};
    for (auto& value : table)
        value = kOther;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    table['='] = kPad;
    table['\n'] = kSkip;
    table[0] = kSkip;
    return table;
}

constexpr std::array<signed char, 256> kDecodeTable = MakeDecodeTable();

// For each place in a group of four characters, the bits each character stands for
// at that place in the group's 24 bits; a character outside the alphabet sets
// kNotInGroup, so that a whole group is checked by one test of the four looked up.
constexpr std::uint32_t kNotInGroup = 0x80000000u;

using GroupTables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr GroupTables MakeGroupTables()
{
    GroupTables tables{};
    for (int place = 0; place < 4; ++place)
        for (int ch = 0; ch < 256; ++ch) {
            const int value = kDecodeTable[static_cast<std::size_t>(ch)];
            tables[place][ch] = value < 0 ? kNotInGroup : std::uint32_t(value) << (18 - 6 * place);
        }
    return tables;
}

constexpr GroupTables kGroupTables = MakeGroupTables();

// Input bytes per full block of text, and blocks handled per read.
constexpr int kBlockBytes = Mime64Coder::kBlockSize / 4 * 3;
constexpr int kBlocksPerChunk = 16;

// Reads up to `count` bytes, fewer only at the end of the input.
int ReadFull(Streams::IReadStream& in, char* buffer, int count)
{
    int total = 0;
    while (total < count && !in.AtEnd()) {
        const int n = in.SoftRead(buffer + total, count - total);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

// The two characters of each 12 bits: a group of three bytes is two look-ups.
using CharPair = std::array<char, 2>;
constexpr std::array<CharPair, 4096> MakePairTable()
{
    std::array<CharPair, 4096> pairs{};
    for (int bits = 0; bits < 4096; ++bits)
        pairs[static_cast<std::size_t>(bits)] = {kAlphabet[bits >> 6], kAlphabet[bits & 63]};
    return pairs;
}

constexpr std::array<CharPair, 4096> kPairTable = MakePairTable();

// The Base64 text of `size` bytes, padded; 4 characters per 3 bytes or part of them.
char* EncodeGroups(const unsigned char* p, int size, char* out)
{
    for (; size >= 3; p += 3, size -= 3, out += 4) {
        const unsigned v = unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
        std::memcpy(out, kPairTable[v >> 12].data(), 2);
        std::memcpy(out + 2, kPairTable[v & 0xFFF].data(), 2);
    }
    if (size > 0) {
        const unsigned v = unsigned(p[0]) << 16 | (size == 2 ? unsigned(p[1]) << 8 : 0);
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = size == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    return out;
}

// The text of `count` bytes in blocks: every 3,072 bytes (a block of 4,096
// characters) and the rest at the end are each followed by a line feed on request.
// Blocks line up with 3-byte groups, so only the last block is padded.
char* EncodeBlocks(const unsigned char* p, int count, bool lineFeeds, char* out)
{
    for (int done = 0; done < count; done += kBlockBytes) {
        out = EncodeGroups(p + done, count - done < kBlockBytes ? count - done : kBlockBytes, out);
        if (lineFeeds)
            *out++ = '\n';
    }
    return out;
}

// The byte a unit of text stands for in the tables: a byte as it is, and a UTF-16 unit
// beyond ASCII as a character outside the alphabet (0x80), which is what the ANSI code
// page makes of it (a byte from 0x80 on, or "?").
inline unsigned char TableByte(unsigned char c)
{
    return c;
}
inline unsigned char TableByte(char16_t c)
{
    return c < 0x80 ? static_cast<unsigned char>(c) : 0x80;
}

// Whether the four units of a group are bytes of the tables as they stand: always for
// bytes, for UTF-16 units when all four are ASCII (one test of the four as a word).
inline bool TableGroup(const unsigned char*)
{
    return true;
}
inline bool TableGroup(const char16_t* p)
{
    std::uint64_t four;
    std::memcpy(&four, p, sizeof four);
    return (four & 0xFF80FF80FF80FF80ull) == 0;
}

// The 24 bits of the group of four units at `p`, with kNotInGroup set when one of them
// stands outside the alphabet ("=" too).
template <class Unit>
std::uint32_t GroupBits(const Unit* p)
{
    if (!TableGroup(p))
        return kNotInGroup;
    return kGroupTables[0][p[0]] | kGroupTables[1][p[1]] | kGroupTables[2][p[2]] | kGroupTables[3][p[3]];
}

// The decoder between pieces of input: pending bits, and whether it has stopped.
struct DecodeState
{
    // Decodes up to the first character that stops decoding; the end of the bytes
    // written, at most count / 4 * 3 + 3 of them. Unit is a byte or a UTF-16 unit.
    template <class Unit>
    char* Run(const Unit* chunk, int count, char* end)
    {
        int i = 0;
        while (i < count && !stopped) {
            // Whole groups of four characters at a group boundary, the common case.
            if (pending == 0) {
                const Unit* p = chunk + i;
                const Unit* const groupsEnd = p + (count - i) / 4 * 4;
                for (; p != groupsEnd; p += 4, end += 3) {
                    const std::uint32_t v = GroupBits(p);
                    if (v & kNotInGroup)
                        break;
                    end[0] = static_cast<char>(v >> 16);
                    end[1] = static_cast<char>(v >> 8);
                    end[2] = static_cast<char>(v);
                }
                i = static_cast<int>(p - chunk);
                if (i == count)
                    break;
                // The padded group that ends a text gives its one or two bytes, and its
                // "=" stops decoding.
                if (count - i >= 4 && chunk[i + 3] == '=') {
                    const std::uint32_t head =
                        kGroupTables[0][TableByte(chunk[i])] | kGroupTables[1][TableByte(chunk[i + 1])];
                    const std::uint32_t v =
                        chunk[i + 2] == '=' ? head : head | kGroupTables[2][TableByte(chunk[i + 2])];
                    if (!(v & kNotInGroup)) {
                        *end++ = static_cast<char>(v >> 16);
                        if (chunk[i + 2] != '=')
                            *end++ = static_cast<char>(v >> 8);
                        stopped = true;
                        break;
                    }
                }
            }
            const int value = kDecodeTable[TableByte(chunk[i++])];
            if (value < 0) {
                stopped = value != kSkip;
                continue;
            }
            bits = (bits << 6 | static_cast<unsigned>(value)) & 0xFFFFFF;
            pending += 6;
            if (pending >= 8) {
                pending -= 8;
                *end++ = static_cast<char>(bits >> pending);
            }
        }
        return end;
    }

    unsigned bits = 0;
    int pending = 0;
    bool stopped = false;
};

bool HasHeader(const char* text, int count)
{
    return count >= Mime64Coder::kHeaderLength &&
           std::memcmp(text, Mime64Coder::kHeader, Mime64Coder::kHeaderLength) == 0;
}

// Whether the 33 units at `text` are the header (which is ASCII: a unit beyond ASCII
// in its place is no header). Every Base64 value of an XML request begins with it:
// its bytes are compared as eight words and the word that ends them, all at once, in
// place of a call of memcmp.
bool HasWideHeader(const char16_t* text)
{
    static constexpr char16_t kWideHeader[] = u"Content-transfer-encoding: base64";
    constexpr std::size_t kBytes = Mime64Coder::kHeaderLength * sizeof(char16_t);
    static_assert(sizeof kWideHeader == kBytes + sizeof(char16_t) && kBytes > 64 && kBytes < 72);
    const auto word = [](const void* p, std::size_t offset) {
        std::uint64_t x;
        std::memcpy(&x, static_cast<const unsigned char*>(p) + offset, sizeof x);
        return x;
    };
    std::uint64_t differ = word(text, kBytes - 8) ^ word(kWideHeader, kBytes - 8);
    for (std::size_t offset = 0; offset < 64; offset += 8)
        differ |= word(text, offset) ^ word(kWideHeader, offset);
    return differ == 0;
}

// Writing the result of a memory form straight into new storage of the data's type,
// which replaces the data at the end.
template <class Data>
class Result;

template <>
class Result<Textura::StringT<char>>
{
public:
    char* Reserve(long long size)
    {
        m_Result.Alloc(static_cast<int>(size));
        char* p = m_Result.str();
        m_Result.Modified();
        return p;
    }
    void Finish(const char* start, const char* end, Textura::StringT<char>& data)
    {
        m_Result.ReAlloc(static_cast<int>(end - start));
        data = m_Result;
    }

private:
    Textura::StringT<char> m_Result;
};

template <>
class Result<vosk::ArrayT<unsigned char>>
{
public:
    char* Reserve(long long size)
    {
        m_Result.SetCountForOverwrite(static_cast<int>(size));
        return reinterpret_cast<char*>(m_Result.GetData());
    }
    void Finish(const char* start, const char* end, vosk::ArrayT<unsigned char>& data)
    {
        m_Result.SetCountForOverwrite(static_cast<int>(end - start));
        data.Swap(m_Result);
    }

private:
    vosk::ArrayT<unsigned char> m_Result;
};

// Whether the text at `text`, of at least the header's length, begins with the header.
bool HasHeaderAt(const unsigned char* text)
{
    return std::memcmp(text, Mime64Coder::kHeader, Mime64Coder::kHeaderLength) == 0;
}
bool HasHeaderAt(const char16_t* text)
{
    return HasWideHeader(text);
}

// The three bytes of a group's bits and one more after them (the first byte of the
// next group, written again there), in one store.
inline void StoreGroupAndOne(std::uint32_t bits, char* out)
{
    static_assert(std::endian::native == std::endian::little);
    const std::uint32_t bytes = __builtin_bswap32(bits << 8);
    std::memcpy(out, &bytes, sizeof bytes);
}

// The text of a value as the writers write it, `groups` whole groups of the alphabet
// (one at least), the last padded with `padding` "=" (0 to 2), decoded into the
// 3 * groups - padding bytes at `out`. False at anything else, with the bytes at `out`
// undefined: the general decoder then reads the text from its start.
template <class Unit>
bool DecodeWholeGroups(const Unit* p, int groups, int padding, char* out)
{
    // Every group but the last is followed by one byte at least.
    for (const Unit* const last = p + 4 * (groups - 1); p != last; p += 4, out += 3) {
        const std::uint32_t bits = GroupBits(p);
        if (bits & kNotInGroup)
            return false;
        StoreGroupAndOne(bits, out);
    }
    const std::uint32_t head = kGroupTables[0][TableByte(p[0])] | kGroupTables[1][TableByte(p[1])];
    const std::uint32_t third = padding < 2 ? kGroupTables[2][TableByte(p[2])] : 0;
    const std::uint32_t fourth = padding < 1 ? kGroupTables[3][TableByte(p[3])] : 0;
    const std::uint32_t bits = head | third | fourth;
    if (bits & kNotInGroup)
        return false;
    out[0] = static_cast<char>(bits >> 16);
    if (padding < 2)
        out[1] = static_cast<char>(bits >> 8);
    if (padding < 1)
        out[2] = static_cast<char>(bits);
    return true;
}

// The data's count set, out of line: the sizing of new storage (one call per value as
// a rule) stays apart from the decoding.
[[gnu::noinline]] void SetCountOf(vosk::ArrayT<unsigned char>& data, int count)
{
    data.SetCountForOverwrite(count);
}

// The text behind the header decoded into `data`, sized for the most it can give, by
// the general decoder, out of line: what stops decoding, padding in the middle of the
// text, line feeds, zero bytes and bits left over.
template <class Unit>
[[gnu::noinline]] void DecodeAnyText(const Unit* text, int count, vosk::ArrayT<unsigned char>& data)
{
    char* const start = reinterpret_cast<char*>(data.GetData());
    DecodeState state;
    const int decoded = static_cast<int>(state.Run(text, count, start) - start);
    if (decoded != data.Count()) // fewer when a character stopped decoding
        SetCountOf(data, decoded);
}

// A text of units (bytes or UTF-16 units) decoded into `data`.
template <class Unit>
int DecodeText(const Unit* text, int count, vosk::ArrayT<unsigned char>& data)
{
    constexpr int kHeaderLength = Mime64Coder::kHeaderLength;
    if (count == 0) {
        data.RemoveAll();
        return 1;
    }
    if (count < kHeaderLength || !HasHeaderAt(text))
        return -1;
    // Nothing stops decoding from here on but the text: the bytes go straight into the
    // data, sized for the most the text can give. Six bits come of each character of
    // the alphabet, and a padding "=" is none, so that a whole text (a key of 16 bytes,
    // as a rule) takes its very size, which is not cut after and takes no more room.
    const int textLength = count - kHeaderLength;
    const Unit* const last = text + count;
    const int padding = textLength >= 2 && last[-1] == '=' ? (last[-2] == '=' ? 2 : 1) : 0;
    SetCountOf(data, static_cast<int>((textLength - padding) * 3LL / 4));
    // Whole groups, the text of a value as the writers write it, as a rule.
    if (textLength % 4 != 0 || textLength == 0 ||
        !DecodeWholeGroups(text + kHeaderLength, textLength / 4, padding, reinterpret_cast<char*>(data.GetData())))
        DecodeAnyText(text + kHeaderLength, textLength, data);
    return 1;
}

} // namespace

long long Mime64Coder::EncodedSize(int size) const
{
    const long long chars = (size + 2LL) / 3 * 4;
    return kHeaderLength + chars + (m_bLineFeeds ? (chars + kBlockSize - 1) / kBlockSize : 0);
}

int Mime64Coder::ConvertAscii_(unsigned char ch) const
{
    const int value = kDecodeTable[ch];
    return value == kSkip ? kOther : value;
}

int Mime64Coder::Encode(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out) const
{
    Streams::IReadStream& input = *in;
    Streams::IWriteStream& output = *out;
    output.Write(kHeader, kHeaderLength);

    // Whole blocks per read, so that only the last one can be short.
    constexpr int kChunkBytes = kBlockBytes * kBlocksPerChunk;
    const auto bytes = std::make_unique<char[]>(kChunkBytes);
    const auto text = std::make_unique<char[]>((kBlockSize + 1) * kBlocksPerChunk);
    for (;;) {
        const int count = ReadFull(input, bytes.get(), kChunkBytes);
        if (count == 0)
            break;
        const char* end = EncodeBlocks(reinterpret_cast<const unsigned char*>(bytes.get()), count,
                                       m_bLineFeeds, text.get());
        output.Write(text.get(), static_cast<int>(end - text.get()));
        if (count < kChunkBytes)
            break;
    }
    return 1;
}

int Mime64Coder::Decode(const Streams::IReadStreamPtr& in, const Streams::IWriteStreamPtr& out) const
{
    Streams::IReadStream& input = *in;
    Streams::IWriteStream& output = *out;
    constexpr int kChunk = kBlockSize * kBlocksPerChunk;
    const auto chunk = std::make_unique<unsigned char[]>(kChunk);
    const auto bytes = std::make_unique<char[]>(kChunk / 4 * 3 + 3);
    char* header = reinterpret_cast<char*>(chunk.get());

    int count = ReadFull(input, header, kChunk);
    if (count == 0)
        return 1;
    if (!HasHeader(header, count))
        return -1;
    int start = kHeaderLength;

    DecodeState state;
    for (;;) {
        char* end = state.Run(chunk.get() + start, count - start, bytes.get());
        if (end != bytes.get())
            output.Write(bytes.get(), static_cast<int>(end - bytes.get()));
        if (state.stopped || count < kChunk)
            break;
        count = ReadFull(input, reinterpret_cast<char*>(chunk.get()), kChunk);
        start = 0;
    }
    return 1;
}

// The memory forms work on the data in place of streams, in one pass each.

template <class Data>
int Mime64Coder::EncodeInMemory_(Data& data) const
{
    const long long size = EncodedSize(Private::CountOf(data));
    if (size > Textura::StringT<char>::kMaxLength) // let the growing stream raise its error
        return Private::RunInMemory(data, data, 0,
                                    [this](const Streams::IReadStreamPtr& in,
                                           const Streams::IWriteStreamPtr& out) { return Encode(in, out); });
    Result<Data> result;
    char* const start = result.Reserve(size);
    std::memcpy(start, kHeader, kHeaderLength);
    const char* end = EncodeBlocks(reinterpret_cast<const unsigned char*>(Private::BytesOf(data)),
                                   Private::CountOf(data), m_bLineFeeds, start + kHeaderLength);
    result.Finish(start, end, data);
    return 1;
}

template <class Data>
int Mime64Coder::DecodeInMemory_(Data& data) const
{
    const int count = Private::CountOf(data);
    if (count == 0)
        return 1;
    if (!HasHeader(Private::BytesOf(data), count))
        return -1;
    const int textLength = count - kHeaderLength;
    Result<Data> result;
    char* const start = result.Reserve(textLength / 4 * 3 + 3);
    DecodeState state;
    const char* end = state.Run(
        reinterpret_cast<const unsigned char*>(Private::BytesOf(data)) + kHeaderLength, textLength, start);
    result.Finish(start, end, data);
    return 1;
}

int Mime64Coder::Encode(vosk::ArrayT<unsigned char>& data) const
{
    return EncodeInMemory_(data);
}

int Mime64Coder::Decode(vosk::ArrayT<unsigned char>& data) const
{
    // A short text (a value of a request or a record, as a rule) is decoded inside
    // its own array: the bytes are fewer than their characters and are written behind
    // the character read, so the array needs no new storage. A longer one gets
    // storage of its decoded size, so that the array does not keep the text's room.
    const int count = data.Count();
    if (count == 0 || count > kHeaderLength + kBlockSize)
        return DecodeInMemory_(data);
    char* const start = reinterpret_cast<char*>(data.GetData());
    if (!HasHeader(start, count))
        return -1;
    DecodeState state;
    const char* end = state.Run(reinterpret_cast<const unsigned char*>(start) + kHeaderLength,
                                count - kHeaderLength, start);
    data.SetCountForOverwrite(static_cast<int>(end - start));
    return 1;
}

int Mime64Coder::Decode(const char16_t* text, int count, vosk::ArrayT<unsigned char>& data) const
{
    return DecodeText(text, count, data);
}

int Mime64Coder::Decode(const char* text, int count, vosk::ArrayT<unsigned char>& data) const
{
    return DecodeText(reinterpret_cast<const unsigned char*>(text), count, data);
}

int Mime64Coder::Encode(Textura::StringT<char>& data) const
{
    return EncodeInMemory_(data);
}

int Mime64Coder::Decode(Textura::StringT<char>& data) const
{
    return DecodeInMemory_(data);
}

} // namespace Squeezel
