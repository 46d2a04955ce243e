// JScript text from outside: Duktape compiles and runs it under a short time-out and
// a small memory limit. Any text must end in a result or a script error (compile or
// run time), never in a crash, a hang past the time-out or unbounded memory; the
// engine stays usable after each one.
#include "engine.h"
#include "platform/codepage.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace platform::script;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::unique_ptr<ScriptEngine> engine = [] {
        std::unique_ptr<ScriptEngine> e = CreateJsEngine();
        e->SetTimeout(100);
        e->SetMemoryLimit(std::size_t(64) << 20);
        return e;
    }();
    std::u16string text = platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        engine->AddCode(text);
    } catch (const ScriptError& e) {
        if (e.code == 0)
            std::abort();
    }
    engine->Reset();
    try {
        Value v = engine->Eval(u"1 + 1");
        if (v.i4() != 2)
            std::abort();
    } catch (const ScriptError&) {
        std::abort();
    }
    return 0;
}
