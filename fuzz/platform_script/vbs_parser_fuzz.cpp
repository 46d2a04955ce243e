// VBScript text from outside: lexing, parsing and name resolution must accept any
// input and end in a module or a compile error with a position inside the text,
// never in a crash, a hang or unbounded memory.
#include "platform/codepage.h"
#include "vbs_parser.h"
#include "vbs_runtime.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace platform::script;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text = platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    int lines = 1;
    for (char16_t c : text)
        lines += c == u'\n' || c == u'\r';
    auto checkPosition = [&](const ScriptError& e) {
        if (e.line < 1 || e.line > lines + 1 || e.column < 0 || e.description.empty())
            std::abort();
    };
    try {
        std::unique_ptr<vbs::Module> module = vbs::ParseModule(text);
        vbs::Interp interp;
        interp.Resolve(*module, nullptr);
    } catch (const ScriptError& e) {
        checkPosition(e);
    }
    try {
        vbs::ExprPtr e = vbs::ParseExpression(text);
    } catch (const ScriptError& e) {
        checkPosition(e);
    }
    return 0;
}
