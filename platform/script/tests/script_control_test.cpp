// The Script-Control-like host through its COM interfaces, in both languages:
// errors with their positions, time-outs, procedures, Run/Eval/ExecuteStatement,
// and calls into an automation object built like the system's own.
#include "dispatch_bridge.h"
#include "dispatch_host.h"
#include "test_host.h"

#include "platform/codepage.h"
#include "platform/script.h"

#include <gtest/gtest.h>

using namespace platform::script;
using platform::script::test::DispatchHost;

namespace {

// Owns a BSTR for as long as the object lives. Used as a temporary argument, it is freed at the
// end of the full expression, so the string outlasts the call it is passed to but not the
// statement.
class Bstr
{
public:
    // Passing the length means the view needs no terminator and may hold embedded null characters.
    explicit Bstr(std::u16string_view s) : m_b(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
    ~Bstr() { SysFreeString(m_b); }
    operator BSTR() const { return m_b; }

private:
    BSTR m_b;
};

// Takes ownership of a BSTR returned by a COM call, copies it by its stored length and frees it. A
// null BSTR, which is a valid empty string in COM, gives an empty result. The caller must not use
// the pointer afterwards.
std::u16string Take(BSTR b)
{
    std::u16string s = b ? std::u16string(b, SysStringLen(b)) : std::u16string();
    SysFreeString(b);
    return s;
}

// A snapshot of the error object's fields, copied so that a test can go on using them after the
// COM object has been released.
struct ErrorState
{
    LONG number = 0, line = 0, column = 0;
    std::u16string description, source, text;
};

// Holds one reference to a script control for the length of a test scope. The arrow operator
// reaches the raw interface, while the named helpers wrap the calls that need BSTR or VARIANT
// handling.
class Control
{
public:
    explicit Control(std::u16string_view language)
    {
        // These checks are EXPECT and not ASSERT because a fatal assertion returns from the
        // enclosing function, which a constructor does not allow.
        EXPECT_EQ(CreateScriptControl(CLSID_ScriptControl, IID_IScriptControl, reinterpret_cast<void**>(&c)),
                  S_OK);
        EXPECT_EQ(c->put_Language(Bstr(language)), S_OK);
    }
    ~Control() { c->Release(); }
    IScriptControl* operator->() const { return c; }

    HRESULT Add(std::u16string_view code) { return c->AddCode(Bstr(code)); }
    // Reading does not clear the error, so tests may call this several times in a row to check one
    // field at a time.
    ErrorState Error() const
    {
        IScriptError* e = nullptr;
        c->get_Error(&e);
        ErrorState s;
        BSTR b = nullptr;
        e->get_Number(&s.number);
        e->get_Line(&s.line);
        e->get_Column(&s.column);
        // The same variable serves three getters in turn. This leaks nothing because Take frees
        // each string before the next getter overwrites the pointer.
        e->get_Description(&b);
        s.description = Take(b);
        e->get_Source(&b);
        s.source = Take(b);
        e->get_Text(&b);
        s.text = Take(b);
        e->Release();
        return s;
    }
    // Evaluates and converts to text (for simple checks).
    std::u16string Eval(std::u16string_view expression)
    {
        VARIANT v;
        HRESULT hr = c->Eval(Bstr(expression), &v);
        // A failed evaluation comes back as readable text, so a mismatch in EXPECT_EQ shows the
        // script's own error message.
        if (FAILED(hr))
            return u"<error " + platform::FromUtf8(platform::ToUtf8(Error().description)) + u">";
        VARIANT t;
        // VariantChangeType clears its destination before writing to it, so t has to be a valid
        // empty VARIANT first.
        VariantInit(&t);
        // The ALPHABOOL flag turns Booleans into words instead of -1 and 0. Numbers become plain
        // digits, which is why callers compare with strings such as "42".
        VariantChangeType(&t, &v, VARIANT_ALPHABOOL, VT_BSTR);
        VariantClear(&v);
        // Take frees the converted string, so t needs no VariantClear of its own.
        std::u16string s = Take(t.bstrVal);
        return s;
    }

    // Public because the re-entrancy test hands the raw pointer to its host object and adjusts the
    // reference count directly.
    IScriptControl* c = nullptr;
};

// Narrow text for the messages streamed into gtest assertions.
std::string U8(std::u16string_view s)
{
    return platform::ToUtf8(s);
}

// ---- errors and their positions ----

TEST(ScriptControl, VbsCompileErrorsReportNumberLineAndColumn)
{
    struct Case
    {
        std::u16string code;
        LONG number;
        LONG line;
        LONG column;
        // The source line at the error without its line ending, but with its leading spaces, since
        // the column counts them.
        std::u16string text;
    } cases[] = {
        {u"x = (1 + 2\n", 1006, 1, 10, u"x = (1 + 2"},
        {u"x = 1\r\ny = \"abc\r\n", 1033, 2, 4, u"y = \"abc"},
        {u"x = 5 +\n", 1023, 1, 7, u"x = 5 +"},
        {u"For i = 1 To 3\n  x = i\nLoop\n", 1020, 3, 0, u"Loop"},
        {u"Sub A()\nEnd Function\n", 1016, 2, 4, u"End Function"},
        {u"Call Foo(1, 2\n", 1006, 1, 13, u"Call Foo(1, 2"},
        {u"Foo(1, 2)\n", 1044, 1, 3, u"Foo(1, 2)"},
        {u"x = 1 $ 2\n", 1032, 1, 6, u"x = 1 $ 2"},
        {u"If x Then\n  y = 1\n", 1014, 3, 0, u""},
        {u"Dim a\nDim a\n", 1041, 2, 4, u"Dim a"},
        {u"Exit For\n", 1039, 1, 5, u"Exit For"},
        {u"x = _\n  1 +\n", 1023, 2, 5, u"  1 +"},
        {u"x = 1\nOn Error GoTo Handler\n", 1002, 2, 14, u"On Error GoTo Handler"},
        {u"Class C\n  Public Default Property Let P(v)\n  End Property\nEnd Class\n", 1058, 2, 9,
         u"  Public Default Property Let P(v)"},
    };
    // A new control for each case keeps an earlier case's code and error from influencing the next
    // one.
    for (const Case& c : cases) {
        Control control(u"VBScript");
        HRESULT hr = control.Add(c.code);
        // The error number sits in the low 16 bits of the HRESULT: 1006 is 0x3EE, so AddCode
        // returns 0x800A03EE.
        EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0000u | c.number)) << U8(c.code);
        ErrorState e = control.Error();
        EXPECT_EQ(e.number, c.number) << U8(c.code);
        EXPECT_EQ(e.line, c.line) << U8(c.code);
        EXPECT_EQ(e.column, c.column) << U8(c.code);
        EXPECT_EQ(e.text, c.text) << U8(c.code);
        EXPECT_EQ(e.source, u"Microsoft VBScript compilation error");
    }
    Control control(u"VBScript");
    // No newline follows here, so the end of the code must end the statement and raise the same
    // error as a line end would.
    control.Add(u"x = (1");
    EXPECT_EQ(control.Error().description, u"Expected ')'");
}

TEST(ScriptControl, JsCompileErrorsReportTheLine)
{
    Control control(u"JScript");
    // 0x3EA is 1002, the number checked below.
    EXPECT_EQ(control.Add(u"var a = 1;\n\nvar b = ;\n"), static_cast<HRESULT>(0x800A03EA));
    ErrorState e = control.Error();
    EXPECT_EQ(e.number, 1002);
    EXPECT_EQ(e.line, 3);
    // JScript reports column 0 even though the stray semicolon is at index 8 of the line, so the
    // line is all that locates the error.
    EXPECT_EQ(e.column, 0);
    EXPECT_EQ(e.text, u"var b = ;");
}

TEST(ScriptControl, RuntimeErrorsReportTheLineOfTheFailingStatement)
{
    Control vbs(u"VBScript");
    EXPECT_EQ(vbs.Add(u"Function Half(v)\n  Dim x\n  x = v / 0\n  Half = x\nEnd Function\n"), S_OK);
    VARIANT r;
    // Run takes its arguments as a zero-based SAFEARRAY of VARIANTs, in the order in which the
    // procedure declares them.
    SAFEARRAY* args = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    LONG i = 0;
    VARIANT one;
    one.vt = VT_I4;
    one.lVal = 1;
    SafeArrayPutElement(args, &i, &one);
    EXPECT_EQ(vbs->Run(Bstr(u"Half"), &args, &r), static_cast<HRESULT>(0x800A000B));
    // Run receives a pointer to the array but does not take it over, so the test destroys it, on
    // the failure path too.
    SafeArrayDestroy(args);
    ErrorState e = vbs.Error();
    EXPECT_EQ(e.number, 11);
    EXPECT_EQ(e.description, u"Division by zero");
    EXPECT_EQ(e.line, 3);
    EXPECT_EQ(e.source, u"Microsoft VBScript runtime error");

    EXPECT_EQ(vbs.Add(u"a = 1\nb = undefinedThing(2)\n"), static_cast<HRESULT>(0x800A000D));
    EXPECT_EQ(vbs.Error().line, 2);
    EXPECT_EQ(vbs.Error().description, u"Type mismatch: 'undefinedThing'");

    Control js(u"JScript");
    EXPECT_EQ(js.Add(u"var a = 1;\nvar o = null;\no.x = 2;\n"), static_cast<HRESULT>(0x800A138F));
    EXPECT_EQ(js.Error().line, 3);
    EXPECT_EQ(js.Add(u"\nthrow new Error('mine');\n"), static_cast<HRESULT>(0x800A139E));
    EXPECT_EQ(js.Error().description, u"mine");
    EXPECT_EQ(js.Error().line, 2);
}

TEST(ScriptControl, EndlessLoopsEndAtTheTimeout)
{
    // The cases differ in what could hide the time-out. On Error Resume Next must not swallow it,
    // and in the Forever case it has to unwind through two procedure calls. That inner loop does
    // not end because i is set back to 1 each time round, so Next only ever brings it to 2, which
    // is still within the limit.
    struct Case
    {
        std::u16string language, code;
    } cases[] = {
        {u"VBScript", u"Do\nLoop\n"},
        {u"VBScript", u"On Error Resume Next\nWhile True\n  x = x + 1\nWend\n"},
        {u"VBScript", u"Sub Forever()\n  Forever2\nEnd Sub\nSub Forever2()\n  For i = 1 To 2\n    i = 1\n  "
                      u"Next\nEnd Sub\nForever\n"},
        {u"JScript", u"while (true) {}\n"},
        {u"JScript", u"function f() { for (;;) { var x = 1; } }\nf();\n"},
    };
    for (const Case& c : cases) {
        Control control(c.language);
        LONG timeout = 0;
        control->get_Timeout(&timeout);
        // The default is checked before it is lowered. The unit is milliseconds, so 150 keeps the
        // test quick.
        EXPECT_EQ(timeout, 10000);
        control->put_Timeout(150);
        EXPECT_EQ(control.Add(c.code), E_ABORT) << U8(c.code);
        EXPECT_EQ(control.Error().description, u"Script execution timed out");
        // The control stays usable.
        EXPECT_EQ(control.Eval(u"1 + 1"), u"2");
    }
    // A procedure run through Run, as event scripts are, ends the same way.
    for (std::u16string_view code :
         {u"Sub Spin()\n  Do\n  Loop\nEnd Sub\n", u"function Spin() { for (;;) {} }\n"}) {
        // The first letter is enough to tell the two sources apart: "Sub" begins with S and
        // "function" with f.
        Control control(code[0] == u'S' ? u"VBScript" : u"JScript");
        ASSERT_EQ(control.Add(code), S_OK);
        control->put_Timeout(150);
        VARIANT r;
        EXPECT_EQ(control->Run(Bstr(u"Spin"), nullptr, &r), E_ABORT) << U8(code);
        EXPECT_EQ(control.Error().description, u"Script execution timed out");
    }
}

TEST(ScriptControl, TheMemoryLimitIsSettableAndHolds)
{
    for (std::u16string_view language : {u"VBScript", u"JScript"}) {
        Control control(language);
        // 8 << 20 is 8,388,608 bytes. The scripts below try to keep 1001 strings of over 100,000
        // characters each, more than 100 million characters, so they must hit the limit part of
        // the way through the loop.
        ASSERT_EQ(platform::script::SetScriptMemoryLimit(control.operator->(), std::size_t(8) << 20), S_OK);
        HRESULT hr = control.Add(
            language == u"VBScript"
                ? u"s = String(100000, \"x\")\nDim a(1000)\nFor i = 0 To 1000\n  a(i) = s & i\nNext\n"
                : u"(function () { var a = [], s = new Array(100001).join('x');\n"
                  u"  for (var i = 0; i <= 1000; i++) a.push(s + i); })();\n");
        EXPECT_TRUE(FAILED(hr)) << U8(language);
        // The exact number and text are checked for VBScript alone, where 0x800A0007 is error 7.
        // For JScript the test asks just for a failure.
        if (language == u"VBScript") {
            EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0007));
            EXPECT_EQ(control.Error().description, u"Out of memory");
        }
        // The limit stays through a change of language, and the control goes on.
        control->put_Language(Bstr(language));
        // In VBScript this asks for 5,000,000 characters, 10,000,000 bytes at two bytes each,
        // which is over the limit. In JScript, String(5000000, "x") merely converts the number to
        // text, so that language is let through whatever the result.
        EXPECT_TRUE(FAILED(control.Add(u"x = String(5000000, \"x\")\n")) || language == u"JScript");
        EXPECT_EQ(control.Eval(u"1 + 1"), u"2");
    }
    EXPECT_EQ(platform::script::SetScriptMemoryLimit(nullptr, 1), E_INVALIDARG);
}

// ---- procedures, Run, Eval, ExecuteStatement ----

TEST(ScriptControl, ProceduresListNamesArgumentsAndReturnValues)
{
    Control vbs(u"VBScript");
    // Main is declared without parentheses and must still be listed, with zero arguments.
    ASSERT_EQ(vbs.Add(u"Sub OnSave(doc)\nEnd Sub\nFunction Total(a, b)\n  Total = a + b\nEnd Function\n"
                      u"Sub Main\nEnd Sub\n"),
              S_OK);
    IScriptProcedureCollection* list = nullptr;
    ASSERT_EQ(vbs->get_Procedures(&list), S_OK);
    LONG count = 0;
    list->get_Count(&count);
    ASSERT_EQ(count, 3);
    struct Expect
    {
        std::u16string name;
        LONG args;
        VARIANT_BOOL returns;
    } expected[] = {{u"OnSave", 1, VARIANT_FALSE}, {u"Total", 2, VARIANT_TRUE}, {u"Main", 0, VARIANT_FALSE}};
    // The collection counts from 1 and the expected array from 0, hence the i - 1 below. The list
    // follows the order of definition.
    for (LONG i = 1; i <= count; ++i) {
        VARIANT index;
        index.vt = VT_I4;
        index.lVal = i;
        IScriptProcedure* p = nullptr;
        ASSERT_EQ(list->get_Item(index, &p), S_OK);
        BSTR name = nullptr;
        LONG args = -1;
        // 1 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), and -1 is no possible argument
        // count, so a getter that leaves its output untouched fails the checks.
        VARIANT_BOOL returns = 1;
        p->get_Name(&name);
        p->get_NumArgs(&args);
        p->get_HasReturnValue(&returns);
        EXPECT_EQ(Take(name), expected[i - 1].name);
        EXPECT_EQ(args, expected[i - 1].args);
        EXPECT_EQ(returns, expected[i - 1].returns);
        p->Release();
    }
    VARIANT byName;
    byName.vt = VT_BSTR;
    // Lower case on purpose: the lookup by name must find Total regardless of case.
    byName.bstrVal = SysAllocString(u"total");
    IScriptProcedure* p = nullptr;
    EXPECT_EQ(list->get_Item(byName, &p), S_OK);
    if (p)
        p->Release();
    VariantClear(&byName);
    VARIANT bad;
    bad.vt = VT_I4;
    // One past the last valid index, as the list holds three procedures.
    bad.lVal = 4;
    EXPECT_EQ(list->get_Item(bad, &p), DISP_E_BADINDEX);
    list->Release();

    Control js(u"JScript");
    ASSERT_EQ(js.Add(u"function onSave(doc, mode) { return 1; }\nvar notAFunction = 3;\n"), S_OK);
    ASSERT_EQ(js->get_Procedures(&list), S_OK);
    list->get_Count(&count);
    // A global variable that holds a number is not listed, so onSave is the sole entry.
    ASSERT_EQ(count, 1);
    VARIANT first;
    first.vt = VT_I4;
    first.lVal = 1;
    list->get_Item(first, &p);
    LONG args = 0;
    VARIANT_BOOL returns = 0;
    p->get_NumArgs(&args);
    p->get_HasReturnValue(&returns);
    EXPECT_EQ(args, 2);
    EXPECT_EQ(returns, VARIANT_TRUE);
    p->Release();
    list->Release();
}

TEST(ScriptControl, RunEvalAndExecuteStatementInBothLanguages)
{
    struct Case
    {
        std::u16string language, code, statement;
    } cases[] = {
        {u"VBScript",
         u"Dim total\nFunction Join3(a, b, c)\n  Join3 = a & \"-\" & b & \"-\" & c\nEnd Function\n",
         u"total = 40 + 2"},
        {u"JScript", u"var total;\nfunction Join3(a, b, c) { return a + '-' + b + '-' + c; }\n",
         u"total = 40 + 2;"},
    };
    for (const Case& c : cases) {
        Control control(c.language);
        ASSERT_EQ(control.Add(c.code), S_OK);
        // Elements go in the order a, b, c. This differs from a raw IDispatch call, where the
        // arguments are passed last first.
        SAFEARRAY* args = SafeArrayCreateVector(VT_VARIANT, 0, 3);
        const char16_t* words[] = {u"a", u"b", u"c"};
        for (LONG i = 0; i < 3; ++i) {
            VARIANT v;
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(words[i]);
            SafeArrayPutElement(args, &i, &v);
            // SafeArrayPutElement stores its own copy of the string, so the local one has to be
            // freed here.
            VariantClear(&v);
        }
        VARIANT result;
        ASSERT_EQ(control->Run(Bstr(u"Join3"), &args, &result), S_OK);
        SafeArrayDestroy(args);
        ASSERT_EQ(result.vt, VT_BSTR);
        // Take frees the string inside the result, which stands in for a VariantClear.
        EXPECT_EQ(Take(result.bstrVal), u"a-b-c");
        EXPECT_EQ(control->ExecuteStatement(Bstr(c.statement)), S_OK);
        // Reads the variable back through a third entry point: AddCode declared it,
        // ExecuteStatement set it to 40 + 2, and Eval sees the same global scope.
        EXPECT_EQ(control.Eval(u"total"), u"42");
        // HRESULT is signed and failures are negative, so this accepts any failure code.
        EXPECT_LT(control->Run(Bstr(u"NoSuchProcedure"), nullptr, &result), 0);
    }
}

TEST(ScriptControl, SettingTheLanguageOrResetDiscardsCode)
{
    Control control(u"VBScript");
    ASSERT_EQ(control.Add(u"Function F()\n  F = 1\nEnd Function\n"), S_OK);
    VARIANT r;
    EXPECT_EQ(control->Run(Bstr(u"F"), nullptr, &r), S_OK);
    // A null language leaves the control without an engine, and AddCode then answers E_UNEXPECTED
    // until a language is set again.
    control->put_Language(nullptr);
    EXPECT_EQ(control.Add(u"x = 1"), E_UNEXPECTED);
    // The language name is matched without regard to case. F, defined before the change, must be
    // gone.
    control->put_Language(Bstr(u"vbscript"));
    EXPECT_LT(control->Run(Bstr(u"F"), nullptr, &r), 0);
    ASSERT_EQ(control.Add(u"Function F()\n  F = 1\nEnd Function\n"), S_OK);
    control->Reset();
    EXPECT_LT(control->Run(Bstr(u"F"), nullptr, &r), 0);
    EXPECT_EQ(control->put_Language(Bstr(u"Perl")), E_INVALIDARG);
}

TEST(ScriptControl, MessageBoxesGoThroughTheHookUnlessUiIsRefused)
{
    // Static, because a lambda without captures can still reach static variables.
    static std::u16string seen;
    static std::uint32_t seenStyle;
    static void* seenOwner;
    auto previous = platform::SetMessageBoxHook(
        [](void* owner, const char16_t* text, const char16_t* caption, std::uint32_t style) {
            seen = std::u16string(caption) + u": " + std::u16string(text);
            seenStyle = style;
            seenOwner = owner;
            return platform::IDNO;
        });
    // The answer arrives holding the default text. Appending to it proves that both the default
    // and the prompt reach the hook: "Ann" becomes "Ann for Name?".
    auto previousInput =
        SetInputBoxHook([](void*, std::u16string_view prompt, std::u16string_view, std::u16string& answer) {
            answer += u" for " + std::u16string(prompt);
            return true;
        });
    Control control(u"VBScript");
    // Just a recognisable value to compare with the owner the hook receives; no such window is
    // needed.
    control->put_SitehWnd(0x1234);
    // The hook answers IDNO, which is 7, and MsgBox returns that number to the script.
    EXPECT_EQ(control.Eval(u"MsgBox(\"Save?\", vbYesNo + vbQuestion, \"Title\")"), u"7");
    EXPECT_EQ(seen, u"Title: Save?");
    EXPECT_EQ(seenStyle, 4u + 32u);
    EXPECT_EQ(seenOwner, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(control.Eval(u"InputBox(\"Name?\", \"T\", \"Ann\")"), u"Ann for Name?");
    control->put_AllowUI(VARIANT_FALSE);
    // Both hooks are still installed here, so the refusal comes from AllowUI. 0x46 is 70,
    // VBScript's "Permission denied".
    EXPECT_EQ(control.Add(u"MsgBox \"x\""), static_cast<HRESULT>(0x800A0046));
    EXPECT_EQ(control.Error().description, u"Permission denied");
    // The hooks are not part of the control and would stay in place for later tests, so the former
    // ones are put back. The checks after this point depend on it.
    SetInputBoxHook(previousInput);
    platform::SetMessageBoxHook(previous);
    // Without hooks nothing blocks: MsgBox answers its default button, InputBox
    // its default text.
    control->put_AllowUI(VARIANT_TRUE);
    // The second button of a Yes/No box is No, so the default answer is again 7.
    EXPECT_EQ(control.Eval(u"MsgBox(\"Continue?\", vbYesNo + vbDefaultButton2)"), u"7");
    EXPECT_EQ(control.Eval(u"InputBox(\"Name?\", \"T\", \"Ann\")"), u"Ann");
}

// ---- calls into an automation object ----

struct HostCase
{
    // Also serves as the name suffix of the test instance, so it must be unique and made of
    // characters that gtest allows in names.
    std::u16string language;
    std::u16string code; // asserts through ok(condition, message)
};

class HostObject : public ::testing::TestWithParam<HostCase>
{};

TEST_P(HostObject, CallsReachTheObjectWithVbScriptsFlags)
{
    const HostCase& c = GetParam();
    DispatchHost* host = DispatchHost::Create();
    auto asserts = test::AssertHost::Create();
    IDispatch* assertDispatch = DispatchOf(asserts.get());
    {
        // The inner scope destroys the control before the reference count is checked below.
        Control control(c.language);
        // Host is added without global members, so scripts must write Host.Name. Assert is added
        // with them, which lets the scripts call ok without a prefix.
        ASSERT_EQ(control->AddObject(Bstr(u"Host"), host, VARIANT_FALSE), S_OK);
        ASSERT_EQ(control->AddObject(Bstr(u"Assert"), assertDispatch, VARIANT_TRUE), S_OK);
        HRESULT hr = control.Add(c.code);
        EXPECT_EQ(hr, S_OK) << U8(control.Error().description) << " at line " << control.Error().line;
    }
    // A failed ok is collected by the assert object and does not show in the HRESULT, so the
    // failures are turned into test failures here.
    for (const std::string& f : asserts->failures)
        ADD_FAILURE() << "ok failed: " << f;
    // Guards against a script that finishes without error but has checked nothing.
    EXPECT_GT(asserts->passed, 0);
    assertDispatch->Release();
    // The one reference left is the test's own, from Create.
    EXPECT_EQ(host->Refs(), 1u) << "the control keeps no reference to the object";
    host->Release();
}

// The flags are METHOD 1, PROPERTYGET 2, PROPERTYPUT 4 and PROPERTYPUTREF 8. VBScript cannot tell
// a read from a call with a result, so it passes 1 + 2 = 3, while JScript passes 2 for a read and
// 3 for a call. LastFlags gives the flags of the call before it, so keep such a check directly
// after the call it tests. The languages show host errors differently: VBScript's 438 and 450 are
// JScript's 0x800A01B6 and 0x800A01C2, where "| 0" makes the constant a signed 32-bit number like
// the error's.
INSTANTIATE_TEST_SUITE_P(
    Languages, HostObject,
    ::testing::Values(
        HostCase{
            u"VBScript",
            u"ok Host.Name = \"host\", \"property get\"\n"
            u"ok Host.LastFlags = 3, \"a read passes METHOD | PROPERTYGET\"\n"
            u"Host.Name = Host.Name\n"
            u"ok Host.LastFlags = 4, \"an assignment passes PROPERTYPUT\"\n"
            u"Host.Name = \"renamed\"\n"
            u"ok Host.Name = \"renamed\", \"property put\"\n"
            u"ok Host.Count = 7, \"read-only property\"\n"
            u"ok Host.Add(2, 3) = 5, \"method with a result\"\n"
            u"Host.Touch\n"
            u"ok Host.LastFlags = 1, \"a call statement passes METHOD\"\n"
            u"Dim a, b, n\n"
            u"n = Host.GetValues(a, b)\n"
            u"ok a = 42 And b = \"out\" And n = 2, \"out arguments by reference\"\n"
            u"Host.GetValues a, b\n"
            u"ok a = 42, \"out arguments in a call statement\"\n"
            u"Dim cells(1)\n"
            u"Host.GetValues cells(0), cells(1)\n"
            u"ok cells(0) = 42 And cells(1) = \"out\", \"out arguments into array elements\"\n"
            u"Class Receiver\n  Public A, B\n  Sub Fill()\n    Dim c, d\n    Host.GetValues c, d\n"
            u"    Host.GetValues A, B\n    ok c = 42 And d = \"out\", \"out arguments into locals\"\n"
            u"  End Sub\nEnd Class\n"
            u"Dim filled\nSet filled = New Receiver\nfilled.Fill\n"
            u"ok filled.A = 42 And filled.B = \"out\", \"out arguments into an object's fields\"\n"
            u"Dim v, sum\n"
            u"For Each v In Host\n  sum = sum + v\nNext\n"
            u"ok sum = 6, \"For Each over a host collection\"\n"
            u"On Error Resume Next\n"
            u"Host.Fail\n"
            u"ok Err.Number = &H80040201, \"the host's error number reaches Err\"\n"
            u"ok Err.Description = \"Host failure\" And Err.Source = \"DispatchHost\", \"and its text\"\n"
            u"Err.Clear\n"
            u"Host.NoSuchMember\n"
            u"ok Err.Number = 438, \"an unknown member\"\n"
            u"Err.Clear\n"
            u"n = Host.Add(1)\n"
            u"ok Err.Number = 450, \"the host refuses the argument count\"\n"
            u"On Error GoTo 0\n"
            u"ok Host.IsSame(Host), \"the host object comes back as itself\"\n"
            u"ok Host(3) = \"item 3\" And Host.Item(4) = \"item 4\", \"the default member\"\n"
            u"Class Pinger\n  Function Ping(w)\n    Ping = \"pong:\" & w\n  End Function\nEnd Class\n"
            u"ok Host.CallBack(New Pinger) = \"pong:ping\", \"the host calls a script object\"\n"
            u"Set Host.Child = New Pinger\n"
            u"ok Host.LastFlags = 8, \"Set passes PROPERTYPUTREF\"\n"
            u"ok Host.Child.Ping(1) = \"pong:1\", \"a script object kept by the host\"\n"
            u"Set Host.Child = Nothing\n"},
        HostCase{u"JScript",
                 u"ok(Host.Name == 'host', 'property get');\n"
                 u"ok(Host.LastFlags == 2, 'a JScript read passes PROPERTYGET');\n"
                 u"Host.Name = 'renamed';\n"
                 u"ok(Host.Name == 'renamed', 'property put');\n"
                 u"ok(Host.Count == 7, 'read-only property');\n"
                 u"ok(Host.Add(2, 3) == 5, 'method with a result');\n"
                 u"ok(Host.LastFlags == 3, 'a call passes METHOD | PROPERTYGET');\n"
                 u"Host.Touch();\n"
                 u"var caught = null;\n"
                 u"try { Host.Fail(); } catch (e) { caught = e; }\n"
                 u"ok(caught && caught.number == (0x80040201 | 0), 'the host error reaches catch');\n"
                 u"ok(caught.description == 'Host failure', 'and its text');\n"
                 u"ok(Host.IsSame(Host), 'the host object comes back as itself');\n"
                 u"ok(Host.Item(3) == 'item 3', 'the default member by name');\n"
                 u"var unknown = null;\n"
                 u"try { Host.NoSuchMember(); } catch (e) { unknown = e; }\n"
                 u"ok(unknown && unknown.number == (0x800A01B6 | 0), 'an unknown member');\n"
                 u"var count = null;\n"
                 u"try { Host.Add(1); } catch (e) { count = e; }\n"
                 u"ok(count && count.number == (0x800A01C2 | 0), 'the host refuses the argument count');\n"
                 u"var a, b, byValue = null;\n"
                 u"try { Host.GetValues(a, b); } catch (e) { byValue = e; }\n"
                 u"ok(byValue && a === undefined, 'JScript passes variables by value');\n"
                 u"var sum = 0;\n"
                 u"for (var en = new Enumerator(Host); !en.atEnd(); en.moveNext()) sum += en.item();\n"
                 u"ok(sum == 6, 'Enumerator over a host collection');\n"
                 u"var pinger = { Ping: function (w) { return 'pong:' + w; } };\n"
                 u"ok(Host.CallBack(pinger) == 'pong:ping', 'the host calls a script object');\n"
                 u"Host.Child = pinger;\n"
                 u"ok(Host.Child.Ping(1) == 'pong:1', 'a script object kept by the host');\n"
                 u"Host.Child = null;\n"}),
    [](const ::testing::TestParamInfo<HostCase>& info) { return U8(info.param.language); });

TEST(ScriptControl, JScriptEnumeratesCollectionsAndReadsArrays)
{
    Control js(u"JScript");
    // Enumerating a dictionary yields its keys, hence "ab" below. Items() returns a COM array,
    // which JScript can read only through VBArray.
    ASSERT_EQ(js.Add(u"var d = new ActiveXObject('Scripting.Dictionary');\n"
                     u"d.Add('a', 1); d.Add('b', 2);\n"
                     u"var keys = '';\n"
                     u"for (var e = new Enumerator(d); !e.atEnd(); e.moveNext()) keys += e.item();\n"
                     u"var items = new VBArray(d.Items()).toArray();\n"),
              S_OK)
        << U8(js.Error().description);
    EXPECT_EQ(js.Eval(u"keys"), u"ab");
    // The two keys have indexes 0 and 1, so the upper bound is 1.
    EXPECT_EQ(js.Eval(u"items.join(',') + '/' + new VBArray(d.Keys()).ubound()"), u"1,2/1");
    EXPECT_EQ(js.Eval(u"typeof Enumerator"), u"function");

    Control vbs(u"VBScript");
    ASSERT_EQ(vbs.Add(u"Function Pair()\n  Pair = Array(\"x\", 2)\nEnd Function\n"), S_OK);
    VARIANT r;
    ASSERT_EQ(vbs->Run(Bstr(u"Pair"), nullptr, &r), S_OK);
    // A script array leaves the control as a SAFEARRAY of VARIANTs, so its elements may differ in
    // type, as "x" and 2 do.
    EXPECT_EQ(r.vt, VT_ARRAY | VT_VARIANT);
    LONG hi = 0;
    SafeArrayGetUBound(r.parray, 1, &hi);
    EXPECT_EQ(hi, 1);
    // Frees the array together with the string in it.
    VariantClear(&r);
}

TEST(ScriptControl, HostCallsWriteBackThroughByRefParametersOfScriptObjects)
{
    Control vbs(u"VBScript");
    ASSERT_EQ(
        vbs.Add(
            u"Class Doubler\n  Sub Fill(ByRef v, ByVal w)\n    v = v * 2\n    w = 0\n  End Sub\nEnd Class\n"
            u"Function Make()\n  Set Make = New Doubler\nEnd Function\n"),
        S_OK);
    VARIANT made;
    ASSERT_EQ(vbs->Run(Bstr(u"Make"), nullptr, &made), S_OK);
    ASSERT_EQ(made.vt, VT_DISPATCH);
    // GetIDsOfNames takes pointers to writable text, so the name is kept in a string object. Its
    // lower case also checks that the lookup of Fill ignores case.
    std::u16string member = u"fill";
    LPOLESTR names[1] = {member.data()};
    DISPID fill = DISPID_UNKNOWN;
    ASSERT_EQ(made.pdispVal->GetIDsOfNames(IID_NULL, names, 1, 0, &fill), S_OK);
    VARIANT v, w;
    v.vt = VT_I4;
    v.lVal = 21;
    w.vt = VT_I4;
    w.lVal = 5;
    VARIANT refs[2]; // last argument first
    // Both arguments are passed by reference, including the one for the ByVal parameter. The
    // script object itself must therefore copy w before assigning 0 to it.
    refs[0].vt = VT_BYREF | VT_VARIANT;
    refs[0].pvarVal = &w;
    refs[1].vt = VT_BYREF | VT_VARIANT;
    refs[1].pvarVal = &v;
    DISPPARAMS params{refs, nullptr, 2, 0};
    EXPECT_EQ(made.pdispVal->Invoke(fill, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              S_OK);
    // v goes in as 21 and is doubled in the caller's own variable, keeping its integer type.
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 42) << "a ByRef parameter writes back to the caller's variant";
    EXPECT_EQ(w.vt, VT_I4);
    EXPECT_EQ(w.lVal, 5) << "a ByVal parameter does not";
    // Drops the script object while the control that created it is still alive.
    VariantClear(&made);
}

// A host object whose method resets or releases the control that runs the script.
class Reentrant final : public Object
{
public:
    // A plain pointer without a reference of its own; the test sets it before any script runs.
    IScriptControl* control = nullptr;
    HRESULT resetResult = S_OK;
    DispId GetIdOfName(std::u16string_view name) override
    {
        // The ids 1 and 2 are the values Invoke tells apart. Names are compared exactly, so
        // scripts must use this spelling.
        return name == u"ResetControl" ? 1 : name == u"ReleaseControl" ? 2 : kDispIdUnknown;
    }
    void Invoke(DispId id, std::uint16_t flags, std::span<const Arg>, Value*) override
    {
        if (!(flags & kDispatchMethod))
            Raise(kErrNoSuchMember); // methods only: a property read is refused
        // The result is stored and not raised, so the script carries on after a refused Reset and
        // the test can inspect the code later.
        if (id == 1)
            resetResult = control->Reset();
        else
            control->Release();
    }
};

TEST(ScriptControl, RunningCodeCannotBeDiscardedUnderItsFeet)
{
    for (std::u16string language : {u"VBScript", u"JScript"}) {
        RefPtr<Reentrant> host(new Reentrant);
        IDispatch* dispatch = DispatchOf(host.get());
        {
            Control control(language);
            host->control = control.c;
            control->AddObject(Bstr(u"Host"), dispatch, VARIANT_FALSE);
            // The statement after the host call shows that the running code survives: x must be
            // set even though Reset was tried in the middle.
            EXPECT_EQ(control.Add(language == u"VBScript" ? u"Host.ResetControl\nx = 1\n"
                                                          : u"Host.ResetControl(); var x = 1;"),
                      S_OK);
            EXPECT_EQ(host->resetResult, E_UNEXPECTED);
            EXPECT_EQ(control.Eval(u"x"), u"1");
            // The last outside reference goes while the code runs.
            control.c->AddRef();
            // The Release made from inside the script gives back the AddRef just above, so
            // Control's destructor still has its own reference to drop afterwards.
            EXPECT_EQ(control.Add(language == u"VBScript" ? u"Host.ReleaseControl\ny = 2\n"
                                                          : u"Host.ReleaseControl(); var y = 2;"),
                      S_OK);
        }
        // Released after the control has gone, since the control was given this interface as its
        // Host object.
        dispatch->Release();
    }
}

TEST(ScriptControl, HostCountsTouchesFromStatementCalls)
{
    DispatchHost* host = DispatchHost::Create();
    {
        Control control(u"VBScript");
        control->AddObject(Bstr(u"Host"), host, VARIANT_TRUE);
        // Three forms of the same call: a plain statement, Call with parentheses, and the bare
        // name, which works because the object was added with its members as globals. Together
        // they must give a count of 3.
        ASSERT_EQ(control.Add(u"Host.Touch\nCall Host.Touch()\nTouch\n"), S_OK);
        EXPECT_EQ(host->touches, 3);
        EXPECT_EQ(host->lastFlags, DISPATCH_METHOD) << "a call statement passes METHOD only";
        // The assignment has to reach the host's property instead of creating a script variable
        // called Name.
        ASSERT_EQ(control.Add(u"Name = \"global\"\n"), S_OK);
        EXPECT_EQ(host->name, u"global") << "members of an object added with addMembers are global names";
        EXPECT_EQ(host->lastFlags, DISPATCH_PROPERTYPUT);
        // In a COM property put, the new value travels as a named argument, so exactly one is
        // expected.
        EXPECT_EQ(host->lastNamedArgs, 1u);
    }
    host->Release();
}

} // namespace
