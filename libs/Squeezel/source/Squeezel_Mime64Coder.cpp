#include "Squeezel_Mime64Coder.h"

#include "Squeezel_InMemory.h"

#include <array>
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

// The Base64 text of `size` bytes, padded; 4 characters per 3 bytes or part of them.
char* EncodeGroups(const unsigned char* p, int size, char* out)
{
    for (; size >= 3; p += 3, size -= 3) {
        const unsigned v = unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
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

} // namespace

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

    // Blocks line up with 3-byte groups (4,096 characters are 3,072 bytes), so every
    // block but the last is full and padding never straddles two blocks.
    constexpr int kChunkBytes = kBlockBytes * kBlocksPerChunk;
    const auto bytes = std::make_unique<char[]>(kChunkBytes);
    const auto text = std::make_unique<char[]>((kBlockSize + 1) * kBlocksPerChunk);
    for (;;) {
        const int count = ReadFull(input, bytes.get(), kChunkBytes);
        if (count == 0)
            break;
        char* end = text.get();
        for (int done = 0; done < count; done += kBlockBytes) {
            const int block = count - done < kBlockBytes ? count - done : kBlockBytes;
            end = EncodeGroups(reinterpret_cast<const unsigned char*>(bytes.get()) + done, block, end);
            if (m_bLineFeeds)
                *end++ = '\n';
        }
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
    if (count < kHeaderLength || std::memcmp(header, kHeader, kHeaderLength) != 0)
        return -1;
    int start = kHeaderLength;

    unsigned bits = 0;
    int pending = 0;
    bool stopped = false;
    while (!stopped) {
        char* end = bytes.get();
        for (int i = start; i < count; ++i) {
            const int value = kDecodeTable[chunk[i]];
            if (value < 0) {
                if (value == kSkip)
                    continue;
                stopped = true;
                break;
            }
            bits = (bits << 6 | static_cast<unsigned>(value)) & 0xFFFFFF;
            pending += 6;
            if (pending >= 8) {
                pending -= 8;
                *end++ = static_cast<char>(bits >> pending);
            }
        }
        if (end != bytes.get())
            output.Write(bytes.get(), static_cast<int>(end - bytes.get()));
        if (stopped || count < kChunk)
            break;
        count = ReadFull(input, reinterpret_cast<char*>(chunk.get()), kChunk);
        start = 0;
    }
    return 1;
}

int Mime64Coder::Encode(vosk::ArrayT<unsigned char>& data) const
{
    return Private::RunInMemory(data, data,
                                [this](const Streams::IReadStreamPtr& in,
                                       const Streams::IWriteStreamPtr& out) { return Encode(in, out); });
}

int Mime64Coder::Decode(vosk::ArrayT<unsigned char>& data) const
{
    return Private::RunInMemory(data, data,
                                [this](const Streams::IReadStreamPtr& in,
                                       const Streams::IWriteStreamPtr& out) { return Decode(in, out); });
}

int Mime64Coder::Encode(Textura::StringT<char>& data) const
{
    return Private::RunInMemory(data, data,
                                [this](const Streams::IReadStreamPtr& in,
                                       const Streams::IWriteStreamPtr& out) { return Encode(in, out); });
}

int Mime64Coder::Decode(Textura::StringT<char>& data) const
{
    return Private::RunInMemory(data, data,
                                [this](const Streams::IReadStreamPtr& in,
                                       const Streams::IWriteStreamPtr& out) { return Decode(in, out); });
}

} // namespace Squeezel
