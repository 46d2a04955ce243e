/*
 * A path edit with an optional browse button at its right. The button, Return and Browse() lead to
 * DoBrowse, which runs the before, choose, result and after steps and writes the path back only
 * when one was chosen. Each step goes to the event handler if one is assigned, otherwise up the
 * parent chain to an IPathBrowse that accepts it. Ctrl with Return or a click raises OnNavigate
 * instead. The custom class holds this behaviour; its descendant publishes the properties and is
 * registered at start-up.
 */
#include "ovfilepathedit.h"

#include "edits/ovedits_props.h"
#include "ovvclx_controlhelpers.h"

#include <Holdwell_CoPtr.h>

#include <platform/codepage.h>
#include <platform/keyboard.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_registry.h>

#include <algorithm>
#include <string_view>

namespace orvBasePkg {

namespace {

constexpr int kMaxButtonWidth = 25;

// Asks the control and then each parent for IPathBrowse; the first whose call
// answers true ends the search with true.
template <class Call>
bool AskPathBrowse(Vcl::TWinControl* start, Call call)
{
    // A control that lacks the interface or answers false is passed over, so a form or panel can
    // serve the path edits placed on it.
    for (Vcl::TWinControl* control = start; control; control = control->Parent()) {
        const auto browse = ControlInterface<IPathBrowse>(control);
        if (browse && call(*browse))
            return true;
    }
    return false;
}

} // namespace

// These three must stay above kPaletteRegistration: its constructor calls ClassInfo at start-up,
// and the property rows built there point at them.
const Vcl::TTypeInfo kTBrowseEventTypeInfo = Vcl::MethodType<TBrowseEvent>("TBrowseEvent");
const Vcl::TTypeInfo kTBrowseResultEventTypeInfo = Vcl::MethodType<TBrowseResultEvent>("TBrowseResultEvent");
const Vcl::TTypeInfo kTNavigateEventTypeInfo = Vcl::MethodType<TNavigateEvent>("TNavigateEvent");

// ---- class records ----------------------------------------------------------------------

Vcl::TClass TOvCustomFilePathEdit::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TOvCustomFilePathEdit", &TOvEditBase::ClassInfo};
    return &kClass;
}

Vcl::TClass TOvCustomFilePathEdit::ClassType() const
{
    return ClassInfo();
}

Vcl::TClass TOvFilePathEdit::ClassInfo()
{
    using Vcl::Default;
    using Vcl::Read;
    using Vcl::Write;
    using C = TOvCustomFilePathEdit;
    // Eight rows of its own make 37 with the 17 shared and 12 events. BeforeBrowse reuses the
    // result event's type, since both handlers take the sender and a path they may change.
    static const auto kProperties = EditProps::Record(
        true,
        std::array<Vcl::TPropInfo, 8>{{
            {"BrowseButtonHint", &Vcl::kWideStringTypeInfo, Read<&C::GetBrowseButtonHint_>,
             Write<&C::SetBrowseButtonHint_>},
            {"BrowseOnVKReturn", &Vcl::kBooleanTypeInfo, Read<&C::BrowseOnVKReturn>,
             Write<&C::BrowseOnVKReturn>, Default(true)},
            {"ShowBrowseButton", &Vcl::kBooleanTypeInfo, Read<&C::GetShowBrowseButton_>,
             Write<&C::SetShowBrowseButton_>, Default(false)},
            {"OnBrowse", &kTBrowseEventTypeInfo, Read<&C::OnBrowse>, Write<&C::_SetOnBrowse>},
            {"OnBrowseResult", &kTBrowseResultEventTypeInfo, Read<&C::OnBrowseResult>,
             Write<&C::OnBrowseResult>},
            {"AfterBrowse", &Vcl::kTNotifyEventTypeInfo, Read<&C::AfterBrowse>, Write<&C::AfterBrowse>},
            {"BeforeBrowse", &kTBrowseResultEventTypeInfo, Read<&C::BeforeBrowse>, Write<&C::BeforeBrowse>},
            {"OnNavigate", &kTNavigateEventTypeInfo, Read<&C::OnNavigate>, Write<&C::OnNavigate>},
        }});
    static const Vcl::TClassInfo kClass = {"TOvFilePathEdit",
                                           &TOvCustomFilePathEdit::ClassInfo,
                                           &Vcl::ComponentFactory<TOvFilePathEdit>,
                                           nullptr,
                                           {},
                                           kProperties};
    return &kClass;
}

Vcl::TClass TOvFilePathEdit::ClassType() const
{
    return ClassInfo();
}

// ---- life ------------------------------------------------------------------------------

TOvCustomFilePathEdit::TOvCustomFilePathEdit(Vcl::TComponent* Owner) : TOvEditBase(Owner) {}

TOvCustomFilePathEdit::~TOvCustomFilePathEdit() = default;

TOvFilePathEdit::TOvFilePathEdit(Vcl::TComponent* Owner) : TOvCustomFilePathEdit(Owner) {}

void TOvCustomFilePathEdit::CreateControl()
{
    m_pControl = Holdwell::CoPtr<Knobwork::Control>(new Knobwork::Edit());
    // The action and the button are owned by this control and are freed with it.
    m_pBrowseAction = Vcl::Create<Vcl::TAction>(this);
    m_pBrowseAction->SetCaption("...");
    m_pBrowseAction->SetOnExecute({this, &TOvCustomFilePathEdit::BrowseAction_Execute});
    m_pBrowseAction->OnUpdate = {this, &TOvCustomFilePathEdit::BrowseAction_Update};
    m_pBrowseButton = Vcl::Create<Vcl::TSpeedButton>(this);
    m_pBrowseButton->SetParent(this);
    // The button takes its caption, click and enabled state from the action, so read-only is
    // handled in BrowseAction_Update alone.
    m_pBrowseButton->SetAction(m_pBrowseAction);
    // Detached from the parent's setting, so the button's hint shows even where the parent has
    // hints off.
    m_pBrowseButton->SetParentShowHint(false);
    m_pBrowseButton->SetShowHint(true);
}

Holdwell::CoPtr<Knobwork::Edit> TOvCustomFilePathEdit::GetEdit_() const
{
    if (!m_pControl)
        return {};
    return Holdwell::CoPtr<Knobwork::Edit>(m_pControl);
}

bool TOvCustomFilePathEdit::GetDefaultAutoSize() const
{
    return true;
}

int TOvCustomFilePathEdit::GetDefaultHeight() const
{
    return 21;
}

int TOvCustomFilePathEdit::GetDefaultWidth() const
{
    return 200;
}

bool TOvCustomFilePathEdit::Destroying_() const
{
    return ComponentState().Contains(Vcl::csDestroying);
}

// ---- the button ------------------------------------------------------------------------

Vcl::WideString TOvCustomFilePathEdit::GetBrowseButtonHint_() const
{
    if (!m_pBrowseButton)
        return {};
    const Vcl::AnsiString& hint = m_pBrowseButton->Hint();
    // The button stores its hint in narrow characters. Reading and writing both use code page
    // 1252, so a character outside it cannot be kept as given.
    const std::u16string wide = platform::Decode(
        platform::kCp1252, std::string_view(hint.c_str() ? hint.c_str() : "", hint.Length()));
    return Vcl::WideString(wide.c_str(), int(wide.size()));
}

void TOvCustomFilePathEdit::SetBrowseButtonHint_(const Vcl::WideString value)
{
    if (!m_pBrowseButton)
        return;
    const std::string narrow =
        platform::Encode(platform::kCp1252, std::u16string_view(value.c_str(), std::size_t(value.Length())));
    m_pBrowseButton->SetHint(Vcl::AnsiString(narrow.c_str(), int(narrow.size())));
}

bool TOvCustomFilePathEdit::GetShowBrowseButton_() const
{
    return m_pBrowseButton && m_pBrowseButton->Visible();
}

void TOvCustomFilePathEdit::SetShowBrowseButton_(bool value)
{
    // An unchanged value causes no new layout or repaint.
    if (!m_pBrowseButton || value == m_pBrowseButton->Visible())
        return;
    m_pBrowseButton->SetVisible(value);
    // The edit has to give up the button's width or get it back.
    Resize();
    if (HandleAllocated())
        Invalidate();
}

int TOvCustomFilePathEdit::ButtonWidth_(int height) const
{
    // Square up to the limit: a height of 21 gives a width of 21, a height of 60 gives 25.
    return std::min(height, kMaxButtonWidth);
}

// ---- layout ----------------------------------------------------------------------------

void TOvCustomFilePathEdit::ResizeContentToControl()
{
    Vcl::TRect area = ClientRect();
    if (GetShowBrowseButton_()) {
        const int height = area.bottom - area.top;
        const int width = ButtonWidth_(height);
        // In a client area 200 wide and 21 high the button starts at 179, and the edit below gets
        // 0 to 179.
        m_pBrowseButton->SetBounds(area.right - width, 0, width, height);
        area.right -= width;
    }
    if (m_pControl)
        m_pControl->SetBounds(area);
}

bool TOvCustomFilePathEdit::CanResize(int& newWidth, int& newHeight)
{
    if (!TOvControlBase::CanResize(newWidth, newHeight))
        return false;
    if (!m_pControl)
        return true;
    if (!GetShowBrowseButton_())
        return m_pControl->CanResize(newWidth, newHeight);
    const int button = ButtonWidth_(newHeight);
    // The native edit judges only its own part: for 200 by 21 with the button shown, it is asked
    // about 179.
    newWidth -= button;
    const bool allowed = m_pControl->CanResize(newWidth, newHeight);
    // Added back even on a refusal, because the caller's variable stands for the whole control's
    // width.
    newWidth += button;
    return allowed;
}

// ---- browsing --------------------------------------------------------------------------

bool TOvCustomFilePathEdit::Browse()
{
    // The read-only test is here and in KeyDown, not in DoBrowse, so a new caller of DoBrowse has
    // to make its own.
    if (GetEffectiveReadOnly())
        return false;
    return DoBrowse();
}

bool TOvCustomFilePathEdit::DoBrowse()
{
    if (Destroying_())
        return false;
    // A working copy that the handlers change by reference; the control's text stays as it is
    // until SetText below.
    StringW path = GetText();
    // The answer is ignored: this step can change the starting path but cannot cancel the
    // browsing.
    DoBeforeBrowse(path);
    // Noted before the chooser opens, since a dialog takes the focus away.
    const bool wasActive = IsActive();
    bool chosen = false;
    if (DoBrowse_(path)) {
        // The chooser may have begun to close the form: store nothing then.
        if (Destroying_())
            return false;
        // Runs before SetText, so a handler can still correct the path that will be stored.
        DoGotBrowseResult(path);
        SetText(path);
        chosen = true;
    }
    if (wasActive && m_pControl)
        m_pControl->SetFocus();
    // Reached after a cancelled choice too; only a closing form skips it.
    DoAfterBrowse(path);
    return chosen;
}

bool TOvCustomFilePathEdit::DoBeforeBrowse(StringW& path)
{
    // An assigned handler takes precedence, and the parents are then not asked.
    if (BeforeBrowse) {
        BeforeBrowse(this, path);
        return true;
    }
    return AskPathBrowse(this, [&](IPathBrowse& b) { return b.BeforeBrowse(path); });
}

bool TOvCustomFilePathEdit::DoBrowse_(StringW& path)
{
    bool result = false;
    if (OnBrowse) {
        OnBrowse(this, path, result);
        return result;
    }
    // Two answers are kept apart: the call's return says that someone took the request, `result`
    // that a path was chosen. A parent returning true with `result` false, as for a cancelled
    // dialog, ends the search and makes this false.
    if (!AskPathBrowse(this, [&](IPathBrowse& b) { return b.Browse(path, result); }))
        return false;
    return result;
}

bool TOvCustomFilePathEdit::DoGotBrowseResult(StringW& path)
{
    if (Destroying_())
        return false;
    if (OnBrowseResult) {
        OnBrowseResult(this, path);
        return true;
    }
    return AskPathBrowse(this, [&](IPathBrowse& b) { return b.GotBrowseResult(path); });
}

bool TOvCustomFilePathEdit::DoAfterBrowse(StringW& path)
{
    if (AfterBrowse) {
        // The event receives only the sender; an IPathBrowse below also gets the path.
        AfterBrowse(this);
        return true;
    }
    return AskPathBrowse(this, [&](IPathBrowse& b) { return b.AfterBrowse(path); });
}

bool TOvCustomFilePathEdit::DoNavigate()
{
    if (!OnNavigate)
        return false;
    bool handled = false;
    OnNavigate(this, GetText(), handled);
    return handled;
}

void TOvCustomFilePathEdit::BrowseAction_Execute(Vcl::TObject*)
{
    // Relies on BrowseAction_Update having disabled the action while the control is read-only.
    DoBrowse();
}

void TOvCustomFilePathEdit::BrowseAction_Update(Vcl::TObject*)
{
    m_pBrowseAction->SetEnabled(!GetEffectiveReadOnly());
}

// ---- keys and clicks -------------------------------------------------------------------

void TOvCustomFilePathEdit::KeyDown(std::uint16_t& Key, Vcl::TShiftState Shift)
{
    if (Key == platform::VK_RETURN) {
        // Ctrl+Return is used up even when OnNavigate is unassigned, because DoNavigate's answer
        // is not looked at.
        if (Shift.Contains(Vcl::ssCtrl))
            DoNavigate();
        else if (BrowseOnVKReturn && !GetEffectiveReadOnly())
            DoBrowse();
        else {
            // With browsing on Return switched off, or a read-only control, Return is an ordinary
            // key and must keep its value.
            TOvEditBase::KeyDown(Key, Shift);
            return;
        }
        // Zero marks the key as handled for VCL.
        Key = 0;
        return;
    }
    TOvEditBase::KeyDown(Key, Shift);
}

void TOvCustomFilePathEdit::Click()
{
    // GetKeyState sets the high bit of its short while the key is down, which makes the value
    // negative. Such a click does not reach the inherited Click.
    if (platform::GetKeyState(platform::VK_CONTROL) < 0) {
        DoNavigate();
        return;
    }
    TOvEditBase::Click();
}

namespace {
// Its constructor registers the class during static initialisation, so no explicit Register call
// is needed.
struct PaletteRegistration
{
    PaletteRegistration() { Vcl::RegisterComponents("orv Sys", {TOvFilePathEdit::ClassInfo()}); }
} const kPaletteRegistration;
} // namespace

} // namespace orvBasePkg
