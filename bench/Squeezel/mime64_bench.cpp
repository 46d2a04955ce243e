// Base64 and MD5 over a megabyte, against OpenSSL's block coder and digest on the
// same bytes.
#include <Squeezel_Digests.h>
#include <Squeezel_Mime64Coder.h>

#include <Holdwell_RefObject.h>

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <string>

namespace {

using Coder = Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject>;
// One more than a multiple of three (3 * 349,525 + 1), so the encoded text ends in two padding
// characters and the benchmarks cover that case too.
constexpr int kSize = 1 << 20;

const std::string& Data()
{
    static const std::string data = [] {
        std::string s(kSize, '\0');
        unsigned state = 7;
        for (char& ch : s) {
            state = state * 1103515245 + 12345;
            // The top byte is taken because the low bits of such a generator repeat after short
            // cycles; the lowest one merely alternates. Zero bytes can occur, so users of the data
            // pass its length instead of relying on a terminator.
            ch = static_cast<char>(state >> 24);
        }
        return s;
    }();
    return data;
}

void BM_Base64Encode(benchmark::State& state)
{
    const Textura::StringT<char> input(Data().data(), kSize);
    Coder coder;
    for (auto _ : state) {
        // Encode replaces the text in place, so every iteration needs the raw input again;
        // otherwise the text would grow by a third each time.
        Textura::StringT<char> text = input;
        coder.Encode(text);
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMicrosecond);

void BM_Base64Encode__openssl(benchmark::State& state)
{
    for (auto _ : state) {
        // Four characters for each started group of three bytes, plus one for the NUL that
        // EVP_EncodeBlock appends: 1,048,578 / 3 * 4 + 1 = 1,398,105.
        std::string text((kSize + 2) / 3 * 4 + 1, '\0');
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(Data().data()), kSize);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_Base64Encode__openssl)->Unit(benchmark::kMicrosecond);

void BM_Base64Decode(benchmark::State& state)
{
    Textura::StringT<char> encoded(Data().data(), kSize);
    // Encoding happens once before the loop, so only decoding is timed.
    Coder().Encode(encoded);
    for (auto _ : state) {
        Textura::StringT<char> data = encoded;
        // Decodes in place as well, hence the new string above. The coder is made per iteration
        // here, so its construction is part of the time.
        Coder().Decode(data);
        benchmark::DoNotOptimize(data.c_str());
    }
    // Counts the decoded bytes, not the longer encoded text, to match the encoding figures.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMicrosecond);

void BM_Base64Decode__openssl(benchmark::State& state)
{
    std::string encoded((kSize + 2) / 3 * 4 + 1, '\0');
    // The returned length leaves out the final NUL. That matters below, since EVP_DecodeBlock
    // takes only whole groups of four characters.
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(Data().data()), kSize);
    for (auto _ : state) {
        // EVP_DecodeBlock writes three bytes for every four characters and turns padding into zero
        // bytes. 1,398,104 characters need 1,048,578 bytes, two more than the original data.
        std::string data(length / 4 * 3, '\0');
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(data.data()),
                        reinterpret_cast<const unsigned char*>(encoded.data()), length);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_Base64Decode__openssl)->Unit(benchmark::kMicrosecond);

void BM_MD5(benchmark::State& state)
{
    const Textura::LightStringT<char> input(Data().data(), kSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(Squeezel::CreateM5DigestFromString(input));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_MD5)->Unit(benchmark::kMicrosecond);

void BM_MD5__openssl(benchmark::State& state)
{
    for (auto _ : state) {
        // An MD5 digest is always 16 bytes, so a fixed array on the stack is enough.
        unsigned char digest[16];
        unsigned int length = 0;
        // One call sets up the digest, hashes the data and finishes, with no context kept between
        // iterations.
        EVP_Digest(Data().data(), kSize, digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_MD5__openssl)->Unit(benchmark::kMicrosecond);

} // namespace
