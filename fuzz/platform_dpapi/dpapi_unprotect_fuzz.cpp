// Unprotecting stored values: any bytes either unprotect or fail with one of the codes
// the call promises, never crash, and hand out exactly the verified content.
//
// The first byte holds the choices: bit 0 set, the rest is a blob as stored; clear, the
// rest is a content sealed here under the run's key, so that the reading of a verified
// content (description length, description, data) is reached. Bit 1 adds an entropy
// (on both sides), bit 2 asks for the description.
#include <platform/dpapi.h>

#include "dpapi_blob.h"
#include "dpapi_key.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace platform;

// A fixed key, so that sealed inputs and the seeds verify in every run.
std::uint8_t g_key[dpapi_detail::kKeyBytes];
std::string g_folder; // the run's data folder, removed at exit

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (std::filesystem::temp_directory_path() / "kelmar-fuzz-dpapi-XXXXXX").string();
    Check(::mkdtemp(folder.data()) != nullptr);
    g_folder = folder;
    std::atexit(RemoveFolder);
    Check(::mkdir((folder + "/kelmar").c_str(), 0700) == 0);
    for (std::size_t i = 0; i < sizeof g_key; ++i)
        g_key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const int fd =
        ::open((folder + "/kelmar/dpapi.key").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    Check(fd >= 0 && ::write(fd, g_key, sizeof g_key) == static_cast<ssize_t>(sizeof g_key));
    ::close(fd);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool raw = data[0] & 1, withEntropy = data[0] & 2, withDescription = data[0] & 4;
    std::vector<std::uint8_t> content(data + 1, data + size), blob;
    if (raw) {
        blob = content;
    } else {
        blob.resize(content.size() + dpapi_detail::kBlobOverhead);
        std::uint8_t salt[] = {'s', 'a', 'l', 'z'};
        Check(dpapi_detail::SealBlob(
                  g_key, withEntropy ? std::span<const std::uint8_t>(salt) : std::span<const std::uint8_t>(),
                  content, blob.data()) == 0);
    }
    std::uint8_t salt[] = {'s', 'a', 'l', 'z'};
    DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.empty() ? nullptr : blob.data()};
    DATA_BLOB entropy{sizeof salt, salt}, out{};
    LPWSTR description = nullptr;
    const BOOL ok = CryptUnprotectData(&in, withDescription ? &description : nullptr,
                                       withEntropy ? &entropy : nullptr, nullptr, nullptr, 0, &out);
    if (!ok) {
        const std::uint32_t error = GetLastError();
        Check(out.pbData == nullptr && description == nullptr);
        Check(error == err::InvalidData || (raw && error == err::NteBadData));
        return 0;
    }
    // Only a verified content unprotects: here, one sealed above or a seed's own.
    if (!raw) {
        Check(content.size() >= 4);
        std::uint32_t units = 0;
        std::memcpy(&units, content.data(), 4);
        Check(content.size() >= 4 + 2 * std::size_t{units});
        Check(out.cbData == content.size() - 4 - 2 * std::size_t{units});
        Check(out.cbData == 0 || std::memcmp(out.pbData, content.data() + 4 + 2 * units, out.cbData) == 0);
        if (withDescription)
            Check(std::memcmp(description, content.data() + 4, 2 * std::size_t{units}) == 0 &&
                  description[units] == u'\0');
    }
    LocalFree(out.pbData);
    LocalFree(description);
    return 0;
}
