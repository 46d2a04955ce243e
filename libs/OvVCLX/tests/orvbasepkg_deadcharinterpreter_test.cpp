// The dead-key interpreter on the German layout (chosen by its setting), worked with
// the forms' driver over edits that offer the text selection: the text each key
// sequence leaves and the keys that reached the edit.
#include "orvbasepkg_deadcharinterpreter.h"

#include <knobwork_editbase.h>

#include <platform/keyboard.h>
#include <platform/registry.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_edit.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TDeadCharInterpreter;
using Vcl::Testing::FormDriver;

// These are the spacing accents, the form in which an accent appears in the text when it composes
// with nothing, as in "´x".
constexpr char16_t kAcute = 0xB4;
constexpr char16_t kGrave = 0x60;

// The interpreter calls this with the waiting accent and the next character. False means that the
// pair has no composed form, and result is then left as it was. The match is exact in case: acute
// with E gives É, while grave with E is not in the table and gives false.
bool Compose(char16_t dead, char16_t ch, Textura::StringT<char16_t>& result)
{
    struct Entry
    {
        char16_t dead, ch, composed;
    };
    static constexpr Entry kTable[] = {{kAcute, u'e', u'é'}, {kAcute, u'E', u'É'}, {kGrave, u'e', u'è'}};
    for (const Entry& entry : kTable)
        if (entry.dead == dead && entry.ch == ch) {
            // The string is built from zero-terminated text, so the single character needs a
            // terminator after it.
            const char16_t text[] = {entry.composed, 0};
            result = Textura::StringT<char16_t>(text);
            return true;
        }
    return false;
}

// An edit that offers the text selection through its identity, as the system's edits do.
class TSelectionEdit : public TEdit
{
public:
    using TEdit::TEdit;

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        // A null out skips this branch and is left to TEdit, as is every other interface. The
        // pointer is handed out without AddRef, since counting has no effect here.
        if (out && IsEqualGUID(iid, uuidT<Knobwork::ITextSelection>::uuid())) {
            *out = static_cast<Knobwork::ITextSelection*>(&m_selection);
            return S_OK;
        }
        return TEdit::QueryInterface(iid, out);
    }

    std::vector<std::string> keys; // the keys that reached the edit

private:
    // Components are not counted: the owner ends them.
    class Selection final : public Knobwork::ITextSelection
    {
    public:
        explicit Selection(TSelectionEdit& edit) : m_edit(edit) {}
        // Queries go back to the edit, so the edit and its selection answer for the same set of
        // interfaces.
        HRESULT QueryInterface(REFIID iid, void** out) override { return m_edit.QueryInterface(iid, out); }
        std::uint32_t AddRef() override { return 1; }
        std::uint32_t Release() override { return 1; }
        bool CanSelect() override { return true; }
        bool IsReadOnly() override { return m_edit.ReadOnly(); }
        int GetSelLength() override { return m_edit.SelLength(); }
        int GetSelStart() override { return m_edit.SelStart(); }
        Knobwork::StringW GetSelText() override { return Knobwork::StringW(m_edit.SelText()); }
        void SetSelLength(int length) override { m_edit.SetSelLength(length); }
        void SetSelStart(int start) override { m_edit.SetSelStart(start); }
        // The text is narrowed to the ANSI code page on its way into the edit, so a test can use
        // only characters which that page holds, such as é.
        void SetSelText(const Knobwork::StringW& text) override { m_edit.SetSelText(AnsiString(text)); }
        void Select(int start, int length) override
        {
            // The start goes first because the length counts from the current start, and setting
            // the start of a VCL edit collapses the selection.
            m_edit.SetSelStart(start);
            m_edit.SetSelLength(length);
        }
        void SelectAll() override { m_edit.SelectAll(); }

    private:
        TSelectionEdit& m_edit;
    };
    Selection m_selection{*this};
};

struct KeyLog : TObject
{
    // The key is only recorded and not set to 0, so the edit goes on to process it. Digits and
    // letters are logged as themselves and others in hex: 0x35 gives "5", 0x25 gives "0x25".
    void KeyDown(TObject* sender, std::uint16_t& key, TShiftState)
    {
        // The longest name, "0xFFFF" for a 16-bit key, takes 7 bytes with its terminator.
        char name[8];
        if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
            std::snprintf(name, sizeof name, "%c", char(key));
        else
            std::snprintf(name, sizeof name, "0x%02X", unsigned(key));
        // The cast holds because SetUp gives this handler to TSelectionEdit objects only.
        static_cast<TSelectionEdit*>(sender)->keys.push_back(name);
    }
};

class DeadCharInterpreterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form_ = CreateOwned<TForm>(nullptr);
        form_->SetName("frmKeys");
        form_->SetBorderStyle(bsNone);
        form_->SetBounds(20, 20, 400, 200);
        for (int i = 0; i < 2; ++i) {
            TSelectionEdit* edit = Create<TSelectionEdit>(form_.get());
            edit->SetName(i == 0 ? "edtFirst" : "edtSecond");
            edit->SetParent(form_.get());
            edit->SetBounds(10, 10 + 40 * i, 200, 24);
            edit->SetText("");
            edit->OnKeyDown = {&log_, &KeyLog::KeyDown};
            edits_[i] = edit;
        }
        interpreter_ = orvBasePkg::Create_DeadCharInterpreter(form_.get(), &Compose);
        form_->Show();
        driver_ = std::make_unique<FormDriver>();
        // The user's layout setting, read as the application reads it when it starts.
        platform::HKEY key = nullptr;
        ASSERT_EQ(0u, platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, u"Keyboard Layout\\Preload", 0,
                                               nullptr, 0, platform::KEY_ALL_ACCESS, nullptr, &key, nullptr));
        // The size passed below is in bytes and includes the terminator, as REG_SZ data should: 9
        // characters of 2 bytes make 18.
        const char16_t german[] = u"00000407";
        ASSERT_EQ(0u, platform::RegSetValueEx(key, u"1", 0, platform::REG_SZ,
                                              reinterpret_cast<const std::uint8_t*>(german), sizeof german));
        platform::RegCloseKey(key);
        // This reads the Preload value just written, so it must come after it. Without it the key
        // sequences would run on whatever layout was active before.
        platform::keyboard::LoadPreloadedKeyboardLayout();
        // The call returns the earlier setting, which TearDown puts back so that other tests in
        // the program are not affected.
        translating_ = platform::winuser::SetTranslateCharacters(true);
        driver_->Focus("frmKeys.edtFirst");
    }
    void TearDown() override
    {
        platform::winuser::SetTranslateCharacters(translating_);
        platform::LoadKeyboardLayoutW(u"00000409", platform::KLF_ACTIVATE);
        // The driver goes before the form it works on, and the last ProcessMessages handles what
        // ending the form left in the queue.
        driver_.reset();
        form_.reset();
        Application->ProcessMessages();
    }

    // Declared before form_ and so destroyed after it: the edits hold a pointer to this object in
    // OnKeyDown.
    KeyLog log_;
    TOwnedPtr<TForm> form_;
    TSelectionEdit* edits_[2] = {};
    TDeadCharInterpreter* interpreter_ = nullptr;
    std::unique_ptr<FormDriver> driver_;
    bool translating_ = false;
};

TEST_F(DeadCharInterpreterTest, KeysAfterAnAccentKey)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> keys; // each one PressKeys
        bool readOnly;
        std::u16string text;
        std::vector<std::string> reached;
        // The accent still waiting when the keys are done, or 0.
        char16_t pending;
    };
    // A key missing from reached was taken by the interpreter before the edit saw it. For OEM_6, e
    // both are taken and é is put in. For OEM_6, 5 the accent is written out and the digit goes on
    // to the edit as a normal key. Shift+e types a plain E and leaves the accent waiting, and Left
    // passes through without dropping it, so the e after it still composes. In a read-only edit
    // the letter passes through, and neither text nor a waiting accent remains.
    const Case cases[] = {
        {"a letter it composes with", {"OEM_6", "e"}, false, u"é", {}, 0},
        {"a space", {"OEM_6", "Space"}, false, u"´", {}, 0},
        {"a letter it does not compose with", {"OEM_6", "x"}, false, u"´x", {}, 0},
        {"a digit", {"OEM_6", "5"}, false, u"´5", {"5"}, 0},
        {"a second accent", {"OEM_6", "OEM_6"}, false, u"´´", {}, 0},
        {"Shift and a letter", {"OEM_6", "Shift+e"}, false, u"E", {"E"}, kAcute},
        // Shift comes before the accent is waiting: the edit sees it.
        {"the grave accent with Shift", {"Shift+OEM_6", "e"}, false, u"è", {"0x10"}, 0},
        {"a key that types nothing", {"OEM_6", "Left", "e"}, false, u"é", {"0x25"}, 0},
        {"a read-only edit", {"OEM_6", "e"}, true, u"", {"E"}, 0},
    };
    TSelectionEdit& edit = *edits_[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit.SetReadOnly(c.readOnly);
        edit.SetText("");
        // A key in the other edit drops an accent the case before left waiting.
        driver_->Focus("frmKeys.edtSecond");
        driver_->PressKeys("Space");
        driver_->Focus("frmKeys.edtFirst");
        // Emptied only after the focus has moved back, so that just the keys of this case are
        // compared.
        edit.keys.clear();
        for (const char* keys : c.keys)
            driver_->PressKeys(keys);
        EXPECT_EQ(driver_->TextOfW("frmKeys.edtFirst"), c.text);
        EXPECT_EQ(edit.keys, c.reached);
        EXPECT_EQ(interpreter_->PendingDeadChar(), c.pending);
    }
}

TEST_F(DeadCharInterpreterTest, MovingTheFocusDropsTheAccent)
{
    driver_->PressKeys("OEM_6");
    // Without this check the test would also pass if the accent had never been waiting.
    EXPECT_EQ(interpreter_->PendingDeadChar(), kAcute);
    driver_->Focus("frmKeys.edtSecond");
    driver_->PressKeys("e");
    // The accent is dropped, not written: the edit it was typed in stays empty, and the e in the
    // second edit arrives as an ordinary key.
    EXPECT_EQ(driver_->TextOfW("frmKeys.edtFirst"), u"");
    EXPECT_EQ(driver_->TextOfW("frmKeys.edtSecond"), u"e");
    EXPECT_EQ(edits_[1]->keys, std::vector<std::string>{"E"});
    EXPECT_EQ(interpreter_->PendingDeadChar(), 0);
}

TEST_F(DeadCharInterpreterTest, WithoutTheInterpreterTheLayoutComposesItself)
{
    // The interpreter gone, the layout's own dead key types into the edit as before.
    interpreter_->Free();
    // The pointer interpreter_ is dead from here on. The é now comes from the layout alone, which
    // also shows that the layout and the character translation made in SetUp are in force.
    driver_->PressKeys("OEM_6");
    driver_->PressKeys("e");
    EXPECT_EQ(driver_->TextOfW("frmKeys.edtFirst"), u"é");
}

} // namespace
} // namespace OvVclxTest
