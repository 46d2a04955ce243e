// The VBScript interpreter against Duktape on the same work, both through the
// Script-Control-like host: 10 million integer additions at top level and inside a
// function, 1 million string concatenations (strings of up to 100 characters, so
// that neither engine is measured on quadratic copying), statements appending
// several pieces at once, 1 million function calls and Dictionary use.
#include "platform/script.h"

#include <benchmark/benchmark.h>

#include <string_view>

namespace {

// Runs one program repeatedly on a single control. Creating the control and the strings happens
// outside the loop, so an iteration covers one AddCode call: taking in the text and running its
// top-level statements. Since the control is kept between iterations, a program must set its own
// starting values and not rely on fresh variables.
void RunProgram(benchmark::State& state, const char16_t* language, std::u16string_view code)
{
    IScriptControl* control = nullptr;
    platform::script::CreateScriptControl(CLSID_ScriptControl, IID_IScriptControl,
                                          reinterpret_cast<void**>(&control));
    BSTR lang = SysAllocString(language);
    // The length is passed explicitly because a string view does not promise a terminating null.
    BSTR text = SysAllocStringLen(code.data(), static_cast<UINT>(code.size()));
    // The language is set before any code is added, as it decides which engine receives the text.
    control->put_Language(lang);
    // For the Script Control, -1 means no time limit, so a long loop is not interrupted in the
    // middle of a measurement.
    control->put_Timeout(-1);
    for (auto _ : state) {
        if (FAILED(control->AddCode(text))) {
            // SkipWithError does not leave the loop by itself, hence the break. Control then still
            // reaches the clean-up below.
            state.SkipWithError("the program failed");
            break;
        }
    }
    // The strings belong to this function and are used by every iteration, so they can be freed
    // only after the loop.
    SysFreeString(text);
    SysFreeString(lang);
    control->Release();
}

// n is set to 0 on each run and ends at 10,000,000. By VBScript's rules it starts as a 16-bit
// Integer and becomes a Long once it passes 32,767.
constexpr std::u16string_view kVbsAdditions = u"Dim i, n\n"
                                              u"n = 0\n"
                                              u"For i = 1 To 10000000\n"
                                              u"  n = n + 1\n"
                                              u"Next\n";
// The "<=" matches the inclusive upper bound of VBScript's For, so both engines make the same
// number of passes.
constexpr std::u16string_view kJsAdditions = u"var n = 0;\n"
                                             u"for (var i = 1; i <= 10000000; i++) {\n"
                                             u"  n = n + 1;\n"
                                             u"}\n";
// Emptying s in each outer pass bounds the copying. Even if every append copies the whole string,
// one string costs 0 + 1 + ... + 99 = 4,950 copied characters; a single string of a million would
// cost about 500 billion.
constexpr std::u16string_view kVbsConcatenations = u"Dim i, j, s\n"
                                                   u"For i = 1 To 10000\n"
                                                   u"  s = \"\"\n"
                                                   u"  For j = 1 To 100\n"
                                                   u"    s = s & \"x\"\n"
                                                   u"  Next\n"
                                                   u"Next\n";
// The same 10,000 by 100 appends; s is reset in the outer loop here too, which keeps the strings
// equally short.
constexpr std::u16string_view kJsConcatenations = u"var s;\n"
                                                  u"for (var i = 1; i <= 10000; i++) {\n"
                                                  u"  s = '';\n"
                                                  u"  for (var j = 1; j <= 100; j++) {\n"
                                                  u"    s = s + 'x';\n"
                                                  u"  }\n"
                                                  u"}\n";

// A statement that appends several pieces at once: 10,000 strings of 400 characters.
constexpr std::u16string_view kVbsChains = u"Dim i, j, s, a, b\n"
                                           u"a = \"ab\" : b = \"cd\"\n"
                                           u"For i = 1 To 10000\n"
                                           u"  s = \"\"\n"
                                           u"  For j = 1 To 50\n"
                                           u"    s = s & a & \"-\" & b & j Mod 10 & \";\"\n"
                                           u"  Next\n"
                                           u"Next\n";
// Each inner pass adds seven characters: j = 13 adds "ab-cd3;", so a string ends at 350. The
// remainder binds tighter than "+", and because s is text the whole chain, read from the left, is
// concatenation and not addition.
constexpr std::u16string_view kJsChains = u"var s, a = 'ab', b = 'cd';\n"
                                          u"for (var i = 1; i <= 10000; i++) {\n"
                                          u"  s = '';\n"
                                          u"  for (var j = 1; j <= 50; j++) {\n"
                                          u"    s = s + a + '-' + b + j % 10 + ';';\n"
                                          u"  }\n"
                                          u"}\n";
// One long string built by chains: 20,000 appends of six pieces (120,000 characters).
constexpr std::u16string_view kVbsLongChain = u"Dim i, s\n"
                                              u"s = \"\"\n"
                                              u"For i = 1 To 20000\n"
                                              u"  s = s & \"<\" & i Mod 7 & \">\" & \"x\" & vbLf\n"
                                              u"Next\n";
// Here s is never emptied inside the loop, so the cost of appending to a growing string shows. A
// pass adds five characters, for i = 9 "<2>x" and a line feed, which makes 100,000 in the end. The
// doubled backslash leaves the escape for the script to read; a single one would put a real line
// break inside the quoted literal, a syntax error.
constexpr std::u16string_view kJsLongChain = u"var s = '';\n"
                                             u"for (var i = 1; i <= 20000; i++) {\n"
                                             u"  s = s + '<' + i % 7 + '>' + 'x' + '\\n';\n"
                                             u"}\n";
// The loop of BM_IntegerAdditions inside a function, on its locals.
constexpr std::u16string_view kVbsLoopInFunction = u"Function Count(n)\n"
                                                   u"  Dim i, total\n"
                                                   u"  total = 0\n"
                                                   u"  For i = 1 To n\n"
                                                   u"    total = total + 1\n"
                                                   u"  Next\n"
                                                   u"  Count = total\n"
                                                   u"End Function\n"
                                                   u"Dim r\n"
                                                   u"r = Count(10000000)\n";
// The counter and the total are locals of the function and only the result reaches a global. The
// VBScript version returns its value by assigning to the function's own name.
constexpr std::u16string_view kJsLoopInFunction = u"function count(n) {\n"
                                                  u"  var total = 0;\n"
                                                  u"  for (var i = 1; i <= n; i++) {\n"
                                                  u"    total = total + 1;\n"
                                                  u"  }\n"
                                                  u"  return total;\n"
                                                  u"}\n"
                                                  u"var r = count(10000000);\n";
// One million calls of a small function with two arguments.
constexpr std::u16string_view kVbsCalls = u"Function Add(a, b)\n"
                                          u"  Add = a + b\n"
                                          u"End Function\n"
                                          u"Dim i, n\n"
                                          u"n = 0\n"
                                          u"For i = 1 To 1000000\n"
                                          u"  n = Add(n, i)\n"
                                          u"Next\n";
// n ends at 500,000,500,000. It passes the 32-bit range at i = 65,536, where the sum is
// 2,147,516,416, so in VBScript the additions go on in Double from there. Both totals stay exact
// in a double.
constexpr std::u16string_view kJsCalls = u"function add(a, b) {\n"
                                         u"  return a + b;\n"
                                         u"}\n"
                                         u"var n = 0;\n"
                                         u"for (var i = 1; i <= 1000000; i++) {\n"
                                         u"  n = add(n, i);\n"
                                         u"}\n";
// A Scripting.Dictionary filled with 100,000 text keys, then read and tested for each.
constexpr std::u16string_view kVbsDictionary = u"Dim d, i, n\n"
                                               u"Set d = CreateObject(\"Scripting.Dictionary\")\n"
                                               u"For i = 1 To 100000\n"
                                               u"  d.Add \"k\" & i, i\n"
                                               u"Next\n"
                                               u"n = 0\n"
                                               u"For i = 1 To 100000\n"
                                               u"  If d.Exists(\"k\" & i) Then n = n + d.Item(\"k\" & i)\n"
                                               u"Next\n";
// A new dictionary on each run is essential: adding "k1" again to the old one would fail as a
// duplicate key. Each key is built three times, for Add, Exists and Item, so the time includes
// 300,000 conversions of a number to text. n ends at 5,000,050,000.
constexpr std::u16string_view kJsDictionary = u"var d = new ActiveXObject('Scripting.Dictionary');\n"
                                              u"for (var i = 1; i <= 100000; i++) {\n"
                                              u"  d.Add('k' + i, i);\n"
                                              u"}\n"
                                              u"var n = 0;\n"
                                              u"for (var i = 1; i <= 100000; i++) {\n"
                                              u"  if (d.Exists('k' + i)) n = n + d.Item('k' + i);\n"
                                              u"}\n";

// The VBScript side of a pair; the function with the same name and the __duktape suffix runs the
// matching JScript text.
void BM_IntegerAdditions(benchmark::State& state)
{
    RunProgram(state, u"VBScript", kVbsAdditions);
}
void BM_IntegerAdditions__duktape(benchmark::State& state)
{
    // The language name is what sends the program to the other engine; the host code around it is
    // the same.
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

void BM_StringChains(benchmark::State& state)
{
    RunProgram(state, u"VBScript", kVbsChains);
}
void BM_StringChains__duktape(benchmark::State& state)
{
    RunProgram(state, u"JScript", kJsChains);
}
void BM_LongStringChain(benchmark::State& state)
{
    RunProgram(state, u"VBScript", kVbsLongChain);
}
void BM_LongStringChain__duktape(benchmark::State& state)
{
    RunProgram(state, u"JScript", kJsLongChain);
}
// Makes as many passes as BM_IntegerAdditions, so comparing the two shows what locals cost against
// top-level variables.
void BM_LoopInFunction(benchmark::State& state)
{
    RunProgram(state, u"VBScript", kVbsLoopInFunction);
}
void BM_LoopInFunction__duktape(benchmark::State& state)
{
    RunProgram(state, u"JScript", kJsLoopInFunction);
}
// The time includes the loop around the calls, not the calls alone.
void BM_FunctionCalls(benchmark::State& state)
{
    RunProgram(state, u"VBScript", kVbsCalls);
}
void BM_FunctionCalls__duktape(benchmark::State& state)
{
    RunProgram(state, u"JScript", kJsCalls);
}
void BM_Dictionary(benchmark::State& state)
{
    RunProgram(state, u"VBScript", kVbsDictionary);
}
void BM_Dictionary__duktape(benchmark::State& state)
{
    RunProgram(state, u"JScript", kJsDictionary);
}

// One iteration is a whole program run, so times are reported in milliseconds. Benchmarks run in
// the order of registration by default, which puts each peer right after its VBScript counterpart.
BENCHMARK(BM_IntegerAdditions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegerAdditions__duktape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringConcatenations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringConcatenations__duktape)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StringChains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringChains__duktape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongStringChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongStringChain__duktape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopInFunction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopInFunction__duktape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FunctionCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FunctionCalls__duktape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dictionary__duktape)->Unit(benchmark::kMillisecond);

} // namespace
