// A shown form holding a TOvEdit "E" and a TOvMemo "M", worked through the forms' test
// driver on a clipboard of the test's own, and the popup of a control chosen from: the
// item's command and an Escape are posted to the popup's window before its loop starts,
// so the command runs from the popup's window as a user's choice does.
#pragma once

#include <ovedit.h>
#include <ovmemo.h>

#include <platform/clipboard_testing.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/vcl/vcl_menus.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace OvVclxTest {

// What the popup showed: each item's caption ("-" for a separator), whether it was
// enabled and its image index.
struct SeenMenu
{
    std::vector<std::string> captions;
    std::vector<bool> enabled;
    std::vector<int> images;
};

// Right-clicks the control at `path` (at `point` of it, else its centre) and chooses
// the item of that caption from its popup (an empty caption closes it with Escape);
// what the popup showed.
SeenMenu PopupOf(Vcl::Testing::FormDriver& d, const std::string& path, orvBasePkg::TOvEditBase* control,
                 const std::string& choose = "", std::optional<Vcl::TPoint> point = {});

class EditFormTest : public ::testing::Test
{
protected:
    void SetUp() override;

    template <class T>
    T* Place(const char* name, int top, int height)
    {
        T* c = Vcl::Create<T>(form);
        c->SetName(name);
        c->SetParent(form);
        c->SetBounds(10, top, 200, height);
        c->SetTabStop(true);
        return c;
    }
    // PopupOf through the fixture's driver.
    SeenMenu Popup(const std::string& path, orvBasePkg::TOvEditBase* control, const std::string& choose = "");
    // The clipboard's CF_UNICODETEXT ("" without).
    static std::u16string ClipboardText();
    // Focus in the control's native edit, the text set and [start, start + length)
    // selected.
    void FocusWith(const std::string& path, orvBasePkg::TOvEditBase* control, const std::u16string& text,
                   int start, int length);

    platform::TemporaryClipboard clipboard;
    Vcl::Testing::FormDriver d;
    Vcl::TOwnedPtr<Vcl::TComponent> root = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    Vcl::TForm* form = Vcl::CreateNew<Vcl::TForm>(root.get());
    orvBasePkg::TOvEdit* edit = nullptr;
    orvBasePkg::TOvMemo* memo = nullptr;
};

} // namespace OvVclxTest
