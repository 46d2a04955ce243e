// CryptProtectData and CryptUnprotectData of a 64-byte password, 10,000 times each
// with the key file in place, against the same blob ("KDP1", a RAND_bytes nonce per
// protection, the content with an empty description, the tag) sealed and opened
// through OpenSSL's EVP calls with the key held in memory. What the ratio shows is the
// price of the key file: one lstat per call while the file is unchanged.
#include <platform/dpapi.h>

#include <kelmar/bench/RatioReporter.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace platform;

// One iteration of each benchmark is this many calls.
constexpr int kCalls = 10000;
constexpr std::size_t kPassword = 64;
constexpr unsigned char kHeader[4] = {'K', 'D', 'P', '1'};

std::vector<BYTE> Password()
{
    std::vector<BYTE> password(kPassword);
    for (std::size_t i = 0; i < kPassword; ++i)
        password[i] = static_cast<BYTE>('a' + i % 26);
    return password;
}

// A data folder of the run's own, so that the user's key is neither read nor made.
struct DataHome
{
    DataHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelmar-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
        ::setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~DataHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

DataHome& Home()
{
    static DataHome home;
    return home;
}

std::vector<BYTE> Protected(std::vector<BYTE> data)
{
    Home();
    DATA_BLOB in{static_cast<DWORD>(data.size()), data.data()}, out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        std::fprintf(stderr, "CryptProtectData: %u %s\n", GetLastError(), dpapi::LastErrorDetail().c_str());
        std::abort();
    }
    std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return blob;
}

// Runs `call` kCalls times an iteration; it answers false when it failed.
template <class Call>
void RunCalls(benchmark::State& state, Call call)
{
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            if (!call())
                return state.SkipWithError("the call failed");
}

void BM_CryptProtectData(benchmark::State& state)
{
    std::vector<BYTE> password = Password();
    Protected(password); // the key file is in place before the timing starts
    DATA_BLOB in{static_cast<DWORD>(password.size()), password.data()};
    RunCalls(state, [&] {
        DATA_BLOB out{};
        const BOOL ok =
            CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
        LocalFree(out.pbData);
        return ok;
    });
}

void BM_CryptUnprotectData(benchmark::State& state)
{
    std::vector<BYTE> blob = Protected(Password());
    DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
    RunCalls(state, [&] {
        DATA_BLOB out{};
        const BOOL ok =
            CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
        LocalFree(out.pbData);
        return ok;
    });
}

// The peer: the same blob with EVP and a key in memory.
unsigned char g_key[32];

std::vector<unsigned char> SealEvp(const std::vector<BYTE>& password)
{
    std::vector<unsigned char> content(4 + password.size(), 0); // an empty description
    std::copy(password.begin(), password.end(), content.begin() + 4);
    std::vector<unsigned char> blob(4 + 12 + content.size() + 16);
    std::memcpy(blob.data(), kHeader, 4);
    unsigned char* nonce = blob.data() + 4;
    unsigned char* sealed = nonce + 12;
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const bool ok =
        RAND_bytes(nonce, 12) == 1 &&
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, g_key, nonce) == 1 &&
        EVP_EncryptUpdate(ctx, nullptr, &n, kHeader, 4) == 1 &&
        EVP_EncryptUpdate(ctx, sealed, &n, content.data(), static_cast<int>(content.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx, sealed + content.size(), &n) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, sealed + content.size()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        blob.clear();
    return blob;
}

std::vector<unsigned char> OpenEvp(const std::vector<unsigned char>& blob)
{
    const std::size_t sealedBytes = blob.size() - 32;
    std::vector<unsigned char> content(sealedBytes);
    unsigned char tag[16];
    std::memcpy(tag, blob.data() + blob.size() - 16, 16);
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const bool ok =
        EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx, nullptr, nullptr, g_key, blob.data() + 4) == 1 &&
        EVP_DecryptUpdate(ctx, nullptr, &n, blob.data(), 4) == 1 &&
        EVP_DecryptUpdate(ctx, content.data(), &n, blob.data() + 16, static_cast<int>(sealedBytes)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag) == 1 &&
        EVP_DecryptFinal_ex(ctx, content.data() + sealedBytes, &n) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        content.clear();
    return content;
}

void BM_CryptProtectData__evp(benchmark::State& state)
{
    RAND_bytes(g_key, sizeof g_key);
    const std::vector<BYTE> password = Password();
    RunCalls(state, [&] { return !SealEvp(password).empty(); });
}

void BM_CryptUnprotectData__evp(benchmark::State& state)
{
    RAND_bytes(g_key, sizeof g_key);
    const std::vector<unsigned char> blob = SealEvp(Password());
    RunCalls(state, [&] { return OpenEvp(blob).size() == 4 + kPassword; });
}

BENCHMARK(BM_CryptProtectData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CryptProtectData__evp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CryptUnprotectData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CryptUnprotectData__evp)->Unit(benchmark::kMillisecond);

// The times are those of 10,000 calls.
constexpr KelmarBench::RatioPair kPairs[] = {
    {"BM_CryptProtectData", "evp", 3.0, "ms"},
    {"BM_CryptUnprotectData", "evp", 3.0, "ms"},
};

} // namespace

int main(int argc, char** argv)
{
    return KelmarBench::RunWithRatios(argc, argv, kPairs);
}
