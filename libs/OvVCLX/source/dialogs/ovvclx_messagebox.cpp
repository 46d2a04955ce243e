#include "dialogs/ovvclx_messagebox.h"

#include "base/ovvclx_strings.h"

#include <Faulter_Errors.h>

#include <platform/gdi.h>
#include <platform/keyboard.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_screen.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvBasePkg::Private {

using namespace Vcl;

namespace {

// DT_WORDBREAK | DT_EXPANDTABS | DT_CALCRECT | DT_NOPREFIX | DT_EDITCONTROL: the text
// measured as the memo wraps it.
constexpr ::UINT kMeasureFlags = 0x2C50;
constexpr int kButtonGap = 7;
// The designed client height and the tops of the controls anchored to the bottom:
// their places follow the form's bottom edge also while they are hidden (a hidden
// control is not moved by the anchors here).
constexpr int kDesignedClientHeight = 96;
constexpr int kDesignedButtonTop = 59;
constexpr int kDesignedCheckBoxTop = 38;

const char16_t* IconId(std::uint16_t id)
{
    return reinterpret_cast<const char16_t*>(std::uintptr_t(id));
}

// The system icon of the icon bits: error, question, information; anything else
// (0x30 included) the warning.
const char16_t* IconOf(int flags)
{
    switch (flags & 0xF0) {
    case 0x10:
        return IconId(platform::IDI_ERROR);
    case 0x20:
        return IconId(platform::IDI_QUESTION);
    case 0x40:
        return IconId(platform::IDI_INFORMATION);
    default:
        return IconId(platform::IDI_WARNING);
    }
}

AnsiString Narrow(const Textura::StringT<char16_t>& text)
{
    return AnsiString(text);
}

} // namespace

TfrmMessageBox::TfrmMessageBox(TComponent* Owner) : TForm(Owner)
{
    m_canvas.SetControl(this);
}

TCanvas* TfrmMessageBox::Canvas()
{
    m_canvas.Font()->Assign(Font());
    return &m_canvas;
}

TClass TfrmMessageBox::ClassInfo()
{
    using C = TfrmMessageBox;
    static constexpr TFieldInfo kFields[] = {Field<&C::Image1>("Image1"),
                                             Field<&C::btnOk>("btnOk"),
                                             Field<&C::cbDontShowAgain>("cbDontShowAgain"),
                                             Field<&C::btnCancel>("btnCancel"),
                                             Field<&C::btnAbort>("btnAbort"),
                                             Field<&C::btnRetry>("btnRetry"),
                                             Field<&C::btnIgnore>("btnIgnore"),
                                             Field<&C::btnYes>("btnYes"),
                                             Field<&C::btnNo>("btnNo"),
                                             Field<&C::memMessage>("memMessage")};
    static constexpr TMethodInfo kMethods[] = {Method<&C::FormKeyDown>("FormKeyDown"),
                                               Method<&C::memMessageKeyDown>("memMessageKeyDown")};
    static constexpr TClassInfo kClass = {
        "TfrmMessageBox", &TForm::ClassInfo, &ComponentFactory<TfrmMessageBox>, nullptr, {}, {},
        kFields,          kMethods};
    return &kClass;
}

TClass TfrmMessageBox::ClassType() const
{
    return ClassInfo();
}

void TfrmMessageBox::Setup(const Textura::StringT<char16_t>& text, const Textura::StringT<char16_t>& caption,
                           int flags)
{
    SetCaption(Narrow(caption));

    platform::NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (platform::SystemParametersInfoW(platform::SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
        const platform::LOGFONTW& font = metrics.lfMessageFont;
        TFontStyles style;
        if (font.lfWeight == 700)
            style.Include(fsBold);
        if (font.lfItalic == 1)
            style.Include(fsItalic);
        Font()->SetStyle(style);
        Font()->SetName(Narrow(Textura::StringT<char16_t>(font.lfFaceName)));
        Font()->SetHeight(font.lfHeight);
    }

    memMessage->SetText(text);

    struct ButtonSet
    {
        TButton* buttons[3];
        unsigned captions[3];
    };
    const ButtonSet sets[] = {
        {{btnOk, nullptr, nullptr}, {0, 0, 0}},
        {{btnOk, btnCancel, nullptr}, {0, IDS_BUTTON_CANCEL, 0}},
        {{btnAbort, btnRetry, btnIgnore}, {IDS_BUTTON_ABORT, IDS_BUTTON_RETRY, IDS_BUTTON_IGNORE}},
        {{btnYes, btnNo, btnCancel}, {IDS_BUTTON_YES, IDS_BUTTON_NO, IDS_BUTTON_CANCEL}},
        {{btnYes, btnNo, nullptr}, {IDS_BUTTON_YES, IDS_BUTTON_NO, 0}},
        {{btnRetry, btnCancel, nullptr}, {IDS_BUTTON_RETRY, IDS_BUTTON_CANCEL, 0}},
    };
    const std::size_t set = static_cast<std::size_t>(flags & 0x0F);
    if (set < std::size(sets))
        for (int i = 0; i < 3; ++i) {
            TButton* button = sets[set].buttons[i];
            if (!button)
                break;
            if (sets[set].captions[i] != 0)
                button->SetCaption(
                    Narrow(Textura::StringT<char16_t>(LoadLibraryString(sets[set].captions[i]))));
            button->SetVisible(true);
            button->SetTabOrder(i + 1);
        }

    switch (flags & 0xF00) {
    case 0x100:
        m_nDefaultButton = 2;
        break;
    case 0x200:
        m_nDefaultButton = 3;
        break;
    case 0x300:
        m_nDefaultButton = 4;
        break;
    default:
        break;
    }

    Image1->Picture()->Icon()->SetHandle(platform::LoadIconW(nullptr, IconOf(flags)));
    Application->ProcessMessages();
}

void TfrmMessageBox::ShowDontShowAgainBox(const Textura::StringT<char16_t>& caption)
{
    SetHeight(Height() + cbDontShowAgain->Height());
    cbDontShowAgain->SetTop(ClientHeight() - (kDesignedClientHeight - kDesignedCheckBoxTop));
    memMessage->SetHeight(cbDontShowAgain->Top() - 15);
    cbDontShowAgain->SetVisible(true);
    cbDontShowAgain->SetCaption(Narrow(caption));
}

void TfrmMessageBox::LayoutForm()
{
    platform::RECT rect{0, 0, 630, Screen->Height()};
    SetWidth(707);
    const Textura::StringT<char16_t> text = memMessage->GetText();
    if (platform::DrawTextExW(Canvas()->Handle(), text.c_str(), static_cast<int>(text.Length()), &rect,
                              kMeasureFlags, nullptr) == 0)
        Faulter::CheckSysError(platform::GetLastError());
    const int w = rect.right;
    const int h = rect.bottom;
    const int dw = w - memMessage->Width();
    const int dh = h - memMessage->Height();

    const int s = Font()->Size();
    const int buttonWidth = std::max(8 * s, 82);
    const int buttonHeight = std::max(2 * s, 23);
    const int extra = std::max(buttonHeight - btnOk->Height(), 0);
    SetHeight(Height() + dh + extra);
    const int buttonsTop = ClientHeight() - (kDesignedClientHeight - kDesignedButtonTop) - extra;
    // A short text is centred in the memo's place: the memo's top moves down and its
    // bottom edge stays, so that it does not reach over the check box or the buttons.
    if (Height() == Constraints()->MinHeight()) {
        const int down = (memMessage->Height() - h) / 2;
        memMessage->SetBounds(memMessage->Left(), memMessage->Top() + down, memMessage->Width(),
                              memMessage->Height() - down);
    }

    // The rest places the children for the final width while the form narrows from
    // 707. Aligned on the way, the visible buttons still at their designed places
    // would make the form show its scroll bars for a moment, and the controls anchored
    // to the bottom would be placed, and keep their anchors, against the client area
    // the bars leave rather than the one shown. Aligned once, at the end, they are not.
    DisableAlign();
    try {
        PlaceForWidth_(s, dw, buttonsTop, buttonWidth, buttonHeight);
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
}

void TfrmMessageBox::PlaceForWidth_(int s, int dw, int buttonsTop, int buttonWidth, int buttonHeight)
{
    if (cbDontShowAgain->Visible()) {
        cbDontShowAgain->SetTop(buttonsTop - cbDontShowAgain->Height() - kButtonGap);
        const Textura::StringT<char16_t> caption(cbDontShowAgain->Caption());
        platform::RECT box{0, 0, Width(), cbDontShowAgain->Height()};
        if (platform::DrawTextExW(Canvas()->Handle(), caption.c_str(), static_cast<int>(caption.Length()),
                                  &box, kMeasureFlags, nullptr) != 0) {
            const int height = cbDontShowAgain->Height();
            cbDontShowAgain->SetWidth(2 * height + box.right);
            cbDontShowAgain->SetHeight(height + std::max(box.bottom - height, 0));
            cbDontShowAgain->SetLeft(Width() / 2 - cbDontShowAgain->Width() / 2);
        }
        SetWidth(std::max(2 * s + Width() + dw, 4 * s + cbDontShowAgain->Width()));
    } else {
        SetWidth(2 * s + Width() + dw);
    }

    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(Controls(i)); button && button->Visible())
            ++n;
    if (n == 0) {
        btnOk->SetVisible(true);
        btnOk->SetTabOrder(1);
        n = 1;
    }

    // The text alone can make the form narrower than its row of buttons (three of them
    // under a short line), which would put the first out of reach; the form is at least
    // as wide as the row with a margin of 2s on each side.
    const int row = n * buttonWidth + (n - 1) * kButtonGap;
    if (Width() < row + 4 * s)
        SetWidth(row + 4 * s);
    int x = (Width() - row) / 2;
    std::vector<TWinControl*> order;
    GetTabOrderList(order);
    int k = 0;
    for (TWinControl* control : order) {
        auto* button = dynamic_cast<TButton*>(control);
        if (!button || !button->Visible())
            continue;
        ++k;
        button->SetBounds(x, buttonsTop, buttonWidth, buttonHeight);
        if (k == m_nDefaultButton) {
            button->SetDefault(true);
            SetActiveControl(button);
        }
        x += buttonWidth + kButtonGap;
    }
}

void TfrmMessageBox::Escape_(std::uint16_t& Key)
{
    if (Key != platform::VK_ESCAPE)
        return;
    TModalResult result = mrCancel;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(Controls(i));
            button && button->Visible() && button->Cancel()) {
            result = button->ModalResult();
            break;
        }
    SetModalResult(result);
    Key = 0;
}

void TfrmMessageBox::FormKeyDown(TObject*, std::uint16_t& Key, TShiftState)
{
    Escape_(Key);
}

void TfrmMessageBox::memMessageKeyDown(TObject*, std::uint16_t& Key, TShiftState)
{
    Escape_(Key);
}

} // namespace orvBasePkg::Private
