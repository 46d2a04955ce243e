// The VBScript interpreter against Duktape on the same work, both through the
// Script-Control-like host: 10 million integer additions and 1 million string
// concatenations (strings of up to 100 characters, so that neither engine is
// measured on quadratic copying).
#include "platform/script.h"

#include <benchmark/benchmark.h>

#include <string_view>

namespace {

void RunProgram(benchmark::State& state, const char16_t* language, std::u16string_view code)
{
    IScriptControl* control = nullptr;
    platform::script::CreateScriptControl(CLSID_ScriptControl, IID_IScriptControl,
                                          reinterpret_cast<void**>(&control));
    BSTR lang = SysAllocString(language);
    BSTR text = SysAllocStringLen(code.data(), static_cast<UINT>(code.size()));
    control->put_Language(lang);
    control->put_Timeout(-1);
    for (auto _ : state) {
        if (FAILED(control->AddCode(text))) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    SysFreeString(text);
    SysFreeString(lang);
    control->Release();
}

constexpr std::u16string_view kVbsAdditions = u"Dim i, n\n"
                                              u"n = 0\n"
                                              u"For i = 1 To 10000000\n"
                                              u"  n = n + 1\n"
                                              u"Next\n";
constexpr std::u16string_view kJsAdditions = u"var n = 0;\n"
                                             u"for (var i = 1; i <= 10000000; i++) {\n"
                                             u"  n = n + 1;\n"
                                             u"}\n";
constexpr std::u16string_view kVbsConcatenations = u"Dim i, j, s\n"
                                                   u"For i = 1 To 10000\n"
                                                   u"  s = \"\"\n"
                                                   u"  For j = 1 To 100\n"
                                                   u"    s = s & \"x\"\n"
                                                   u"  Next\n"
                                                   u"Next\n";
constexpr std::u16string_view kJsConcatenations = u"var s;\n"
                                                  u"for (var i = 1; i <= 10000; i++) {\n"
                                                  u"  s = '';\n"
                                                  u"  for (var j = 1; j <= 100; j++) {\n"
                                                  u"    s = s + 'x';\n"
                                                  u"  }\n"
                                                  u"}\n";

void BM_IntegerAdditions(benchmark::State& state)
{
    RunProgram(state, u"VBScript", kVbsAdditions);
}
void BM_IntegerAdditions__duktape(benchmark::State& state)
{
    RunProgram(state, u"JScript", kJsAdditions);
}
void BM_StringConcatenations(benchmark::State& state)
{
    RunProgram(state, u"VBScript", kVbsConcatenations);
}
void BM_StringConcatenations__duktape(benchmark::State& state)
{
    RunProgram(state, u"JScript", kJsConcatenations);
}

BENCHMARK(BM_IntegerAdditions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegerAdditions__duktape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringConcatenations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringConcatenations__duktape)->Unit(benchmark::kMillisecond);

} // namespace
