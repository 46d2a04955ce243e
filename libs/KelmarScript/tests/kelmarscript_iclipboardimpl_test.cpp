/*
 * Checks the script object for the clipboard: which format a text is written in, what is read
 * back, and which calls are refused. Put sets the clipboard to a known content, a call goes
 * through IDispatch, and Held reads everything back for comparison, formats in order. The fixture
 * makes the object directly, without a processor; one case publishes it to VBScript through its
 * association. Put and Held open the clipboard themselves, so neither may run while another holder
 * has it.
 */
#include "kelmarscript_TestSupport.h"

#include <kelmarscript_clipboardscriptassoc.h>
#include <kelmarscript_iclipboardimpl.h>
#include <kelmarscript_ieventlistenerimpl.h>

#include <Paneler_WinClipboard.h>

#include <kelmar/testing/Raised.h>

#include <platform/clipboard_testing.h>

#include <functional>

namespace KelmarScriptTest {
namespace {

using KelmarScript::IClipboardImpl;
using KelmarTest::RaisedCode;
// Each format in order with its data: Unicode text as it is, any other format's
// bytes one code unit each.
using Content = std::vector<std::pair<UINT, std::u16string>>;

const std::string kClipboardSource = "KelmarScript::IClipboardImpl";
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kRead = DISPATCH_METHOD | DISPATCH_PROPERTYGET; // as a script reads

// The clipboard as a test sees it.
Content Held()
{
    // EnumClipboardFormats works only on an open clipboard, so this object has to exist before the
    // loop starts and live until it ends.
    const Paneler::WinClipboard clipboard;
    Content held;
    // The enumeration starts from 0, continues from the format found last and ends when 0 comes
    // back. Formats come in the order they were put, so a Content comparison checks the order too.
    for (UINT format = platform::EnumClipboardFormats(0); format != 0;
         format = platform::EnumClipboardFormats(format)) {
        if (format == platform::CF_UNICODETEXT) {
            held.emplace_back(format, KelmarTest::Wide(clipboard.GetTextW()));
            continue;
        }
        Textura::StringT<char> bytes;
        clipboard.GetContent(format, bytes);
        std::u16string units;
        // The cast through unsigned char keeps bytes from 80 up in range. Where char is signed,
        // byte E9 would otherwise become FFE9 instead of 00E9.
        for (int i = 0; i < bytes.Length(); ++i)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
        held.emplace_back(format, units);
    }
    return held;
}

void Put(const Content& content)
{
    Paneler::WinClipboard clipboard;
    // Emptying first makes the content exactly what is given, so Put with an empty list leaves an
    // empty clipboard.
    clipboard.Empty();
    for (const auto& [format, data] : content) {
        if (format == platform::CF_UNICODETEXT) {
            clipboard.AddContent(Textura::StringT<char16_t>(data.c_str()), format);
            continue;
        }
        std::string bytes;
        // Each code unit is cut down to one byte, so the data of a format other than Unicode text
        // must stay within 00 to FF.
        for (const char16_t unit : data)
            bytes += static_cast<char>(unit);
        clipboard.AddContent(Textura::StringT<char>(bytes.c_str(), static_cast<int>(bytes.size())), format);
    }
}

// What a call answered, as the table states it: "I4 <n>", "BSTR <text>" or nothing.
std::u16string ValueOf(const Vexbind::ComVariant& value)
{
    if (value.vt == VT_I4) {
        const std::string number = std::to_string(value.lVal);
        return u"I4 " + std::u16string(number.begin(), number.end());
    }
    // An empty string gives "BSTR " with its trailing space, while a call without a value gives an
    // empty text. The table can thus tell the two apart.
    if (value.vt == VT_BSTR)
        return u"BSTR " + std::u16string(value.bstrVal, SysStringLen(value.bstrVal));
    // A value of another type fails here and does not pass as no value.
    EXPECT_EQ(VT_EMPTY, value.vt);
    return u"";
}

// Builds the expected value for a format number known only at run time, in the same notation as
// ValueOf.
std::u16string I4(UINT number)
{
    const std::string text = std::to_string(number);
    return u"I4 " + std::u16string(text.begin(), text.end());
}

class ClipboardFixture : public ::testing::Test
{
protected:
    // Declared first, so the temporary clipboard is in place before the other members are made and
    // goes away after them.
    platform::TemporaryClipboard clipboard_;
    const UINT rtf = IClipboardImpl::GetRichTextFormat();
    const Dispatch object{Actwell::MakeDynamicObject<IClipboardImpl>()};
};

TEST_F(ClipboardFixture, MembersAreNumberedInRegistrationOrder)
{
    // The numbers start at 1, hence the index id - 1. Properties take a single number here, unlike
    // those of the block object.
    const char16_t* const names[] = {u"Format", u"Text", u"PlainText", u"Clear"};
    for (DISPID id = 1; id <= 4; ++id)
        EXPECT_EQ(id, IdOf(object.Get(), names[id - 1])) << Text(String(names[id - 1]));
}

TEST_F(ClipboardFixture, TheRichTextFormatIsOneRegisteredNumberWhateverItsCase)
{
    EXPECT_GE(rtf, platform::kFirstRegisteredClipboardFormat);
    EXPECT_EQ(rtf, IClipboardImpl::GetRichTextFormat());
    // Registering a name that already exists returns its existing number, and upper or lower case
    // makes no difference. The object and other programs therefore mean the same format.
    EXPECT_EQ(rtf, platform::RegisterClipboardFormatW(u"rich text format"));
}

TEST_F(ClipboardFixture, EachCallReadsOrChangesTheClipboardAsItsKindSays)
{
    const UINT unicode = platform::CF_UNICODETEXT;
    const Content both = {{rtf, u"{\\rtf1 a}"}, {unicode, u"a"}};
    // This is the same data as both in the opposite order. The two rows that read Format use it to
    // show that the format put first is the one reported.
    const Content unicodeFirst = {{unicode, u"a"}, {rtf, u"{\\rtf1 a}"}};
    const Content rtfOnly = {{rtf, u"{\\rtf1 x}"}};
    const Vexbind::ComVariant written = Bstr(u"{\\rtf1 x}"), plain = Bstr(u"plain");
    // Every row states the content afterwards as well, so a read or a refused call is also shown
    // to leave the clipboard as it was.
    struct Case
    {
        const char* what;
        Content before;
        const char16_t* member;
        WORD flags;
        Arguments args;
        HRESULT hr;
        std::u16string value;
        Content after;
    };
    // A write replaces the whole clipboard: rich text written over both formats leaves only rich
    // text. Text puts "{\\rtf1 x}" under the rich text format and "plain" under Unicode text,
    // while PlainText stores even the former as Unicode text. Writing the empty text leaves no
    // format at all. Rich text is kept in bytes, so the snowman becomes "?" and byte 80 reads back
    // as the euro sign. An omitted argument arrives as an error variant and is refused as a type
    // mismatch.
    const std::vector<Case> cases = {
        {"rich text before Unicode text", both, u"Text", kRead, {}, S_OK, u"BSTR {\\rtf1 a}", both},
        {"the Unicode text beside rich text", both, u"PlainText", kRead, {}, S_OK, u"BSTR a", both},
        {"Unicode text only",
         {{unicode, u"\u00E4\u2603"}},
         u"Text",
         kRead,
         {},
         S_OK,
         u"BSTR \u00E4\u2603",
         {{unicode, u"\u00E4\u2603"}}},
        {"nothing to read", {}, u"Text", kRead, {}, S_OK, u"BSTR ", {}},
        {"rich text written", both, u"Text", kPut, {written}, S_OK, u"", rtfOnly},
        {"no Unicode text beside it", rtfOnly, u"PlainText", kRead, {}, S_OK, u"BSTR ", rtfOnly},
        {"read back", rtfOnly, u"Text", kRead, {}, S_OK, u"BSTR {\\rtf1 x}", rtfOnly},
        {"plain text written", both, u"Text", kPut, {plain}, S_OK, u"", {{unicode, u"plain"}}},
        {"a number written as text",
         {},
         u"Text",
         kPut,
         {Vexbind::ComVariant(7)},
         S_OK,
         u"",
         {{unicode, u"7"}}},
        {"rich text as plain text",
         both,
         u"PlainText",
         kPut,
         {written},
         S_OK,
         u"",
         {{unicode, u"{\\rtf1 x}"}}},
        {"the empty text", both, u"PlainText", kPut, {Bstr(u"")}, S_OK, u"", {}},
        // Windows-1252 holds the e acute (byte E9) but no snowman.
        {"rich text in the ANSI code page",
         {},
         u"Text",
         kPut,
         {Bstr(u"{\\rtf1 \u00E9\u2603}")},
         S_OK,
         u"",
         {{rtf, u"{\\rtf1 \u00E9?}"}}},
        {"widened from the ANSI code page",
         {{rtf, u"{\\rtf1 \u0080}"}},
         u"Text",
         kRead,
         {},
         S_OK,
         u"BSTR {\\rtf1 \u20AC}",
         {{rtf, u"{\\rtf1 \u0080}"}}},
        {"empty clipboard", {}, u"Format", kRead, {}, S_OK, u"I4 0", {}},
        {"the first format put", both, u"Format", kRead, {}, S_OK, I4(rtf), both},
        {"the first format put", unicodeFirst, u"Format", kRead, {}, S_OK, u"I4 13", unicodeFirst},
        {"cleared", both, u"Clear", DISPATCH_METHOD, {}, S_OK, u"", {}},
        {"Clear read as a property",
         both,
         u"Clear",
         DISPATCH_PROPERTYGET,
         {},
         DISP_E_BADPARAMCOUNT,
         u"",
         both},
        {"Text with two arguments", both, u"Text", kPut, {plain, plain}, DISP_E_BADPARAMCOUNT, u"", both},
        {"PlainText without argument", both, u"PlainText", kPut, {}, DISP_E_BADPARAMCOUNT, u"", both},
        {"Text called", both, u"Text", DISPATCH_METHOD, {plain}, DISP_E_BADPARAMCOUNT, u"", both},
        {"Format called", both, u"Format", DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT, u"", both},
        {"an omitted argument",
         both,
         u"Text",
         kPut,
         {Vexbind::ComVariant_Error(DISP_E_PARAMNOTFOUND)},
         DISP_E_TYPEMISMATCH,
         u"",
         both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The content is set anew for each row, so no row depends on what the one before left
        // behind.
        Put(c.before);
        const Outcome outcome = Call(object.Get(), c.member, c.flags, c.args);
        EXPECT_EQ(c.hr, outcome.hr);
        EXPECT_EQ(c.value, ValueOf(outcome.value));
        EXPECT_EQ(c.after, Held());
        // The refused rows of this table answer with a bare HRESULT, so the code stays 0 for them
        // too.
        EXPECT_EQ(0, outcome.code);
    }
}

TEST_F(ClipboardFixture, AVBScriptUsesTheClipboardThroughItsAssociation)
{
    // This fixture has no processor of its own, so the case makes one and has to clear it at the
    // end.
    const Actwell::ScriptProcessorPtr processor = Actwell::NewScriptProcessor(true);
    KelmarScript::ClipboardScriptAssocFactory factory;
    processor->SetCode(u"Function Run()\r\n"
                       u"Clipboard.Text = \"{\\rtf1 y}\"\r\n"
                       u"Run = Clipboard.Text & \"|\" & Clipboard.PlainText & \"|\"\r\n"
                       u"Clipboard.PlainText = \"z\"\r\n"
                       u"Run = Run & Clipboard.Format & \"|\"\r\n"
                       u"Clipboard.Clear\r\n"
                       u"Run = Run & Clipboard.Format\r\n"
                       u"End Function\r\n",
                       u"VBScript");
    processor->SetScriptObject(u"Clipboard",
                               Dispatch(processor->Get(factory, false)->GetDispatchObject()).Get());
    const Vexbind::ComVariant result = processor->Execute(u"Run");
    ASSERT_EQ(VT_BSTR, result.vt);
    // After the rich text is written, Text gives it back and PlainText is empty, hence the two
    // bars in a row. Writing "z" replaces it with Unicode text, format 13, and after Clear the
    // format is 0.
    EXPECT_EQ("{\\rtf1 y}||13|0", TextOf(result.bstrVal));
    // The published object and the registered association hold the processor, so both calls are
    // needed to let it go, as in the destructor of ScriptFixture.
    processor->EmptyScriptStorage();
    processor->Reset();
}

TEST_F(ClipboardFixture, WritingTheFormatIsRefusedWithItsText)
{
    const Content before = {{platform::CF_UNICODETEXT, u"a"}};
    Put(before);
    ExpectRefused(object.Get(),
                  {{"Format written",
                    u"Format",
                    kPut,
                    {Vexbind::ComVariant(1)},
                    DISP_E_EXCEPTION,
                    10003,
                    "\"Clipboard.Format\" property is read only"}},
                  kClipboardSource);
    // The refusal must come before the clipboard is touched, so the earlier text is still there.
    EXPECT_EQ(before, Held());
}

TEST_F(ClipboardFixture, AClipboardHeldByAnotherThreadRaisesItsSystemErrorAndChangesNothing)
{
    const Content before = {{platform::CF_UNICODETEXT, u"a"}};
    Put(before);
    {
        // The holder lives only in this inner block. It has to be gone before Held opens the
        // clipboard below.
        const platform::ClipboardHeldElsewhere holder;
        const std::vector<std::function<void()>> calls = {
            [&] { Call(object.Get(), u"Format", kRead); },
            [&] { Call(object.Get(), u"Text", kRead); },
            [&] { Call(object.Get(), u"Text", kPut, {Bstr(u"b")}); },
            [&] { Call(object.Get(), u"PlainText", kPut, {Bstr(u"b")}); },
            [&] { Call(object.Get(), u"Clear", DISPATCH_METHOD); },
        };
        // The failure leaves Invoke as a raised error, not as an HRESULT, so each call is wrapped
        // in RaisedCode. Code 5 is the system's access denied, which opening a clipboard held
        // elsewhere gives.
        for (const auto& call : calls)
            EXPECT_EQ(5, RaisedCode(call));
    }
    EXPECT_EQ(before, Held());
    // Each member closed the clipboard again: another thread can open it.
    const platform::ClipboardHeldElsewhere afterwards;
}

TEST_F(ClipboardFixture, TheClassIdAnswersTheObjectItself)
{
    const Holdwell::CoPtr<IClipboardImpl> impl = Actwell::MakeDynamicObject<IClipboardImpl>();
    void* answer = nullptr;
    ASSERT_EQ(S_OK, impl->QueryInterface(uuidT<IClipboardImpl>::uuid(), &answer));
    // Asking for the class's own id must give the address of the implementation itself, because
    // the caller casts the untyped pointer straight back to the class.
    EXPECT_EQ(static_cast<IClipboardImpl*>(impl.Get()), answer);
    // A successful QueryInterface adds a reference, which is given back here; without this the
    // object would never be freed.
    static_cast<IClipboardImpl*>(answer)->Release();
    ASSERT_EQ(S_OK, impl->QueryInterface(uuidT<Actwell::DynamicObject>::uuid(), &answer));
    static_cast<Actwell::DynamicObject*>(answer)->Release();
    // The pointer is set to something other than null first, so the last check proves that the
    // failed query cleared it.
    answer = &answer;
    EXPECT_EQ(E_NOINTERFACE, impl->QueryInterface(uuidT<KelmarScript::IEventListenerImpl>::uuid(), &answer));
    EXPECT_EQ(nullptr, answer);
}

} // namespace
} // namespace KelmarScriptTest
