// The second process of the cross-process tests. Commands (argv[1]):
//   hold-mutex <name>     takes the named mutex, prints "held", waits for its input
//                         to close, releases and exits
//   register <name> <n>   registers the single-instance block with window n,
//                         prints "registered", waits for its input to close
#include <Loomer_SingleInstance.h>
#include <Loomer_Sync.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

Textura::StringT<char16_t> Wide(const char* text)
{
    std::u16string wide;
    for (const char* p = text; *p; ++p)
        wide += static_cast<char16_t>(*p);
    return Textura::StringT<char16_t>(wide.c_str());
}

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void WaitForInputToClose()
{
    char c;
    while (read(0, &c, 1) > 0) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string command = argv[1];
    if (command == "hold-mutex") {
        Loomer::ProcessMutex mutex(Wide(argv[2]), false);
        if (!mutex.WaitFor(0xFFFFFFFF))
            return 3;
        Say("held");
        WaitForInputToClose();
        mutex.ReleaseMutex();
        return 0;
    }
    if (command == "register" && argc == 4) {
        Loomer::SingleInstance instance(Wide(argv[2]));
        if (instance.PrevInstanceIsRunning())
            return 4;
        instance.Register(reinterpret_cast<void*>(std::strtoull(argv[3], nullptr, 0)));
        Say("registered");
        WaitForInputToClose();
        return 0;
    }
    return 2;
}
