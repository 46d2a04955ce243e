// A stand-in for the desktop's opener (platform/shell.h's SetShellOpener): a small
// script that records its own path and its arguments, one a line, its process id
// and its open descriptors, optionally waits for a gate file, and exits with the status given. Installed
// while the object lives; the default opener again afterwards.
#pragma once

#include <kelmar/testing/Files.h>

#include <platform/shell.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace KelmarTest {

class FakeOpener
{
public:
    explicit FakeOpener(int exitStatus = 0, bool waitForGate = false) { Install(exitStatus, waitForGate); }
    ~FakeOpener() { platform::SetShellOpener(nullptr); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // Writes the script anew (the record is kept) and installs it.
    void Install(int exitStatus, bool waitForGate = false)
    {
        std::ofstream out(Path());
        out << "#!/bin/sh\n"
            << "printf '%s\\n' \"$0\" \"$@\" > '" << Record() << ".part'\n"
            << "echo $$ > '" << Record() << ".pid'\n"
            << "ls /proc/$$/fd > '" << Record() << ".fds'\n"
            << "mv '" << Record() << ".part' '" << Record() << "'\n";
        if (waitForGate)
            out << "while [ ! -e '" << Gate() << "' ]; do sleep 0.05; done\n";
        out << "exit " << exitStatus << "\n";
        out.close();
        std::filesystem::permissions(Path(), std::filesystem::perms::owner_all);
        platform::SetShellOpener(Path().c_str());
    }

    std::string Path() const { return m_folder.Path("opener").string(); }
    // The file whose creation lets a waiting opener end.
    std::string Gate() const { return m_folder.Path("gate").string(); }
    // Whether the opener ran since the last Forget.
    bool Started() const { return std::filesystem::exists(Record()); }
    // Its first line: the opener's own path.
    std::vector<std::string> Lines() const
    {
        std::istringstream in(ReadFile(Record()));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The descriptors the opener had open, as their numbers.
    std::vector<std::string> Descriptors() const
    {
        std::istringstream in(ReadFile(Record() + ".fds"));
        std::vector<std::string> fds;
        for (std::string fd; in >> fd;)
            fds.push_back(fd);
        return fds;
    }
    pid_t ProcessId() const { return pid_t(std::stol(ReadFile(Record() + ".pid"))); }
    void Forget() const
    {
        std::filesystem::remove(Record());
        std::filesystem::remove(Record() + ".pid");
    }

private:
    std::string Record() const { return m_folder.Path("record").string(); }

    TemporaryFolder m_folder{"fake-opener"};
};

} // namespace KelmarTest
