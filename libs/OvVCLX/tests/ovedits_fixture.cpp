/*
 * Puts up the form the edit tests share and plays the user's part on it: focusing, selecting and
 * choosing from a control's popup. A menu runs a message loop of its own, so the choice is
 * prepared in the control's BeforeShowPopupMenu event as posted messages, which that loop then
 * finds waiting. The items are read once the popup has closed.
 */
#include "ovedits_fixture.h"

#include <platform/winuser.h>

namespace OvVclxTest {

using namespace Vcl;

void EditFormTest::SetUp()
{
    // The names given here make up the paths, such as "frmEdits.E", by which the driver finds the
    // controls.
    form->SetName("frmEdits");
    form->SetBounds(50, 50, 420, 320);
    edit = Place<orvBasePkg::TOvEdit>("E", 10, 21);
    memo = Place<orvBasePkg::TOvMemo>("M", 50, 150);
    form->Show();
    d.RunUntilIdle();
}

SeenMenu EditFormTest::Popup(const std::string& path, orvBasePkg::TOvEditBase* control,
                             const std::string& choose)
{
    return PopupOf(d, path, control, choose);
}

SeenMenu PopupOf(Vcl::Testing::FormDriver& d, const std::string& path, orvBasePkg::TOvEditBase* control,
                 const std::string& choose, std::optional<Vcl::TPoint> point)
{
    struct Chooser : TObject
    {
        std::string caption;
        void Before(TObject*, TPopupMenu* menu)
        {
            for (int i = 0; i < menu->Items()->Count(); ++i) {
                // The command is posted before the Escape, and posted messages keep their order,
                // so the choice is handled first. An empty or unknown caption posts the Escape
                // alone.
                TMenuItem* item = menu->Items()->Items(i);
                if (!caption.empty() && std::string(item->Caption().c_str()) == caption)
                    platform::PostMessageW(PopupListWindow(), platform::WM_COMMAND, item->Command(), 0);
            }
            platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
        }
    } chooser;
    chooser.caption = choose;
    control->BeforeShowPopupMenu = orvBasePkg::TPopupMenuEvent(&chooser, &Chooser::Before);
    d.RightClick(path, point);
    d.RunUntilIdle();
    // The handler points to the local chooser and must be removed before this function returns.
    control->BeforeShowPopupMenu = {};
    SeenMenu seen;
    // Without a popup menu the lists stay empty.
    if (TPopupMenu* menu = control->OwnPopupMenu()) {
        for (int i = 0; i < menu->Items()->Count(); ++i) {
            TMenuItem* item = menu->Items()->Items(i);
            seen.captions.emplace_back(item->Caption().c_str());
            seen.enabled.push_back(item->Enabled());
            seen.images.push_back(item->ImageIndex());
        }
    }
    return seen;
}

std::u16string EditFormTest::ClipboardText()
{
    std::u16string text;
    platform::GetClipboardText(nullptr, text);
    return text;
}

void EditFormTest::FocusWith(const std::string& path, orvBasePkg::TOvEditBase* control,
                             const std::u16string& text, int start, int length)
{
    // The selection comes after the text, since setting a text would discard it.
    d.Focus(path);
    control->SetText(Vcl::WideString(text.c_str()));
    control->Select(start, length);
    d.RunUntilIdle();
}

} // namespace OvVclxTest
