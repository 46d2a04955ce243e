// The paste helper against the stand-in's clipboard, with a control of the test that
// pastes the clipboard's text through an inner client object (the aggregation rule of
// the controls' clipboard interfaces).
#include "knobwork_clipboardutils.h"
#include "knobwork_control.h"

#include <Holdwell_ComObj.h>
#include <Paneler_GlobalMemory.h>
#include <Paneler_WinClipboard.h>

#include <kelmar/testing/Raised.h>

#include <platform/clipboard_testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using Knobwork::IClipboardClient;
using TextW = Textura::StringT<char16_t>;
using ViewW = Textura::LightStringT<char16_t>;

constexpr UINT kCustomA = 0xC101;
constexpr UINT kCustomB = 0xC102;

class PasteControl : public Knobwork::Control
{
public:
    bool readOnly = false;
    bool raise = false;
    std::u16string pasted;

    PasteControl() : m_pClient(new Client(this)) {}
    ~PasteControl() override { delete m_pClient; }

    IClipboardClient* GetClient() { return m_pClient; }

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IClipboardClient>(iid, m_pClient, object))
            return S_OK;
        return Control::QueryInterface_(iid, object);
    }

private:
    // The inner object: its IUnknown is the control's.
    class Client final : public IClipboardClient
    {
    public:
        explicit Client(PasteControl* control) : m_Unknown(control->GetUnknown_()), m_pControl(control) {}
        HRESULT QueryInterface(REFIID iid, void** object) override { return m_Unknown.QueryInterface(iid, object); }
        std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
        std::uint32_t Release() override { return m_Unknown.Release(); }
        bool CanPasteFromClipboard() override { return !m_pControl->readOnly; }
        void PasteFromClipboard() override
        {
            if (!CanPasteFromClipboard())
                return;
            if (m_pControl->raise)
                throw std::runtime_error("paste failed");
            const Paneler::WinClipboard clipboard;
            const TextW text = clipboard.GetTextW();
            m_pControl->pasted.append(text.c_str() ? text.c_str() : u"", std::size_t(text.Length()));
        }

    private:
        Holdwell::AggregatedUnknown m_Unknown;
        PasteControl* m_pControl;
    };

    Client* m_pClient;
};

void PutBlock(Paneler::WinClipboard& clipboard, const std::string& bytes, UINT format)
{
    Paneler::GlobalMemory block;
    ASSERT_TRUE(block.Alloc(Paneler::kClipboardBlockFlags, bytes.size()));
    {
        const Paneler::GlobalMemoryLock lock(block);
        std::memcpy(lock.Get(), bytes.data(), bytes.size());
    }
    clipboard.AddContent(block, format);
}

std::string BlockOf(UINT format)
{
    const Paneler::WinClipboard clipboard;
    Paneler::GlobalMemory block;
    if (!clipboard.GetContent(format, block))
        return "<none>";
    const Paneler::GlobalMemoryLock lock(block);
    return std::string(lock.As<const char>(), block.GetSize());
}

std::u16string ClipboardText()
{
    const Paneler::WinClipboard clipboard;
    const TextW text = clipboard.GetTextW();
    return std::u16string(text.c_str() ? text.c_str() : u"", std::size_t(text.Length()));
}

class PasteTest : public testing::Test
{
protected:
    void TearDown() override { control->Release(); }
    // The clipboard as the user left it: nothing, one custom format, or two.
    void Prepare(int formats)
    {
        Paneler::WinClipboard clipboard;
        clipboard.Empty();
        if (formats >= 1)
            PutBlock(clipboard, "first", kCustomA);
        if (formats >= 2)
            PutBlock(clipboard, "second", kCustomB);
    }

    platform::TemporaryClipboard temporary;
    PasteControl* control = new PasteControl;
};

TEST_F(PasteTest, TheClientPastesTheTextAndTheClipboardIsKeptWhenAsked)
{
    struct Case
    {
        const char* name;
        int formats;
        bool keep;
        bool readOnly;
        std::u16string pasted;
        std::u16string clipboardText; // the clipboard's text afterwards
        std::string first;            // the first custom format's block afterwards
        std::string second;
    };
    const Case cases[] = {
        {"no keep", 1, false, false, u"abc", u"abc", "<none>", "<none>"},
        {"keep, empty clipboard", 0, true, false, u"abc", u"abc", "<none>", "<none>"},
        {"keep, one format", 1, true, false, u"abc", u"", "first", "<none>"},
        {"keep, two formats: the first comes back", 2, true, false, u"abc", u"", "first", "<none>"},
        {"read-only, keep", 1, true, true, u"", u"", "first", "<none>"},
        {"read-only, no keep", 1, false, true, u"", u"abc", "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.formats);
        control->pasted.clear();
        control->readOnly = c.readOnly;
        Knobwork::PasteStringWithHelpOfClipboard(control->GetClient(), TextW(u"abc"), c.keep);
        EXPECT_EQ(control->pasted, c.pasted);
        EXPECT_EQ(ClipboardText(), c.clipboardText);
        EXPECT_EQ(BlockOf(kCustomA), c.first);
        EXPECT_EQ(BlockOf(kCustomB), c.second);
    }
}

TEST_F(PasteTest, AFailingPastePutsTheSavedContentBackAndRaisesOn)
{
    Prepare(1);
    control->raise = true;
    try {
        Knobwork::PasteStringWithHelpOfClipboard(control->GetClient(), TextW(u"abc"), true);
        ADD_FAILURE() << "nothing raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "paste failed");
    }
    EXPECT_EQ(BlockOf(kCustomA), "first");
    EXPECT_EQ(ClipboardText(), u"");

    // Without keeping, the text stays.
    Prepare(1);
    EXPECT_THROW(Knobwork::PasteStringWithHelpOfClipboard(control->GetClient(), TextW(u"xyz"), false),
                 std::runtime_error);
    EXPECT_EQ(ClipboardText(), u"xyz");
}

TEST_F(PasteTest, ANullClientStops)
{
    const std::string text =
        KelmarTest::RaisedText([] { Knobwork::PasteStringWithHelpOfClipboard(nullptr, TextW(u"abc"), true); });
    EXPECT_EQ(KelmarTest::AssertedCondition(text), "pClient != NULL");
    EXPECT_NE(text.find("FILE=source\\knobwork_clipboardutils"), std::string::npos) << text;
}

TEST_F(PasteTest, TheInnerClientHoldsTheWholeControl)
{
    IClipboardClient* client = nullptr;
    ASSERT_EQ(control->QueryInterface(uuidT<IClipboardClient>::uuid(), reinterpret_cast<void**>(&client)), S_OK);
    EXPECT_EQ(client, control->GetClient());
    EXPECT_EQ(control->GetRefCount(), 2);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(client->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, control->GetUnknown_());
    unknown->Release();
    client->Release();
    EXPECT_EQ(control->GetRefCount(), 1);
}

} // namespace
