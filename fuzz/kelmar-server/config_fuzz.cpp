// The program's settings from outside: the bytes as a configuration file (before the
// first NUL byte) and the rest, split at NUL bytes, as command-line arguments. The
// reader either takes them or refuses them as bad arguments; and the password mask
// of a message stays as it is when applied again.
#include "kelmar_server_options.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = bytes.find('\0');
    const std::string config = bytes.substr(0, nul);

    const std::string masked = KelmarServer::MaskPasswords(bytes);
    if (KelmarServer::MaskPasswords(masked) != masked)
        std::abort();

    const int fd = ::memfd_create("kelmar-server.conf", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (::write(fd, config.data(), config.size()) != static_cast<ssize_t>(config.size())) {
        ::close(fd);
        return 0;
    }
    std::vector<std::string> arguments{"kelmar-server", "--data", "/nonexistent/kelmar-fuzz", "--config",
                                       "/proc/self/fd/" + std::to_string(fd)};
    if (nul != std::string::npos) {
        std::size_t start = nul + 1;
        while (start <= bytes.size() && arguments.size() < 64) {
            const std::size_t end = bytes.find('\0', start);
            arguments.push_back(
                bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    try {
        const KelmarServer::Options options =
            KelmarServer::ParseOptions(static_cast<int>(arguments.size()), argv.data());
        if (!options.help && !options.version && (options.port < 0 || options.port > 65535))
            std::abort();
    } catch (const KelmarServer::StartError& error) {
        if (error.Code() != KelmarServer::ecBadArguments)
            std::abort();
    }
    ::close(fd);
    return 0;
}
