// The message-box form: platform::MessageBox as a modal form of the class library.
#include "platform/vcl/vcl_msgform.h"
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_clipbrd.h"
#include "platform/vcl/vcl_screen.h"
#include "vcl_resources.h"

#include <platform/codepage.h>
#include <platform/resources.h>

#include <algorithm>

namespace Vcl {

namespace Private {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_MSG_OK, u"OK", u"OK"},
    {IDS_MSG_CANCEL, u"Abbrechen", u"Cancel"},
    {IDS_MSG_ABORT, u"&Abbrechen", u"&Abort"},
    {IDS_MSG_RETRY, u"&Wiederholen", u"&Retry"},
    {IDS_MSG_IGNORE, u"&Ignorieren", u"&Ignore"},
    {IDS_MSG_YES, u"&Ja", u"&Yes"},
    {IDS_MSG_NO, u"&Nein", u"&No"},
    {IDS_MSG_TRY_AGAIN, u"&Erneut versuchen", u"&Try Again"},
    {IDS_MSG_CONTINUE, u"&Weiter", u"&Continue"},
    {IDS_MSG_ERROR_CAPTION, u"Fehler", u"Error"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

namespace {

using namespace platform;

// The measures of the box, in pixels of its client area; Prepare lays it out with them and
// PaintWindow places the icon by them.
constexpr int kMargin = 11;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

struct ButtonKind
{
    int answer;
    Private::ResourceId caption;
};

// The buttons of each MB_ type, left to right.
std::vector<ButtonKind> ButtonsOf(std::uint32_t style)
{
    using namespace Private;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, IDS_MSG_OK}, {IDCANCEL, IDS_MSG_CANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, IDS_MSG_ABORT}, {IDRETRY, IDS_MSG_RETRY}, {IDIGNORE, IDS_MSG_IGNORE}};
    case MB_YESNOCANCEL:
        return {{IDYES, IDS_MSG_YES}, {IDNO, IDS_MSG_NO}, {IDCANCEL, IDS_MSG_CANCEL}};
    case MB_YESNO:
        return {{IDYES, IDS_MSG_YES}, {IDNO, IDS_MSG_NO}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, IDS_MSG_RETRY}, {IDCANCEL, IDS_MSG_CANCEL}};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, IDS_MSG_CANCEL}, {IDTRYAGAIN, IDS_MSG_TRY_AGAIN}, {IDCONTINUE, IDS_MSG_CONTINUE}};
    // MB_OK, and any type not listed above. There is thus always at least one button, which
    // Prepare needs for its default.
    default:
        return {{IDOK, IDS_MSG_OK}};
    }
}

std::uint16_t IconOf(std::uint32_t style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    // Zero stands for no icon; Prepare then moves the text to the left margin.
    default:
        return 0;
    }
}

std::u16string Wide(const AnsiString& text)
{
    // An empty AnsiString may give a null c_str(), from which a string_view must not be built.
    return Decode(kCp1252, std::string_view(text.c_str() ? text.c_str() : "", text.Length()));
}

// A push button of the system's "Button" class whose click ends the box with its answer.
class TMessageButton : public TWinControl
{
public:
    explicit TMessageButton(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

    static TClass ClassInfo()
    {
        // The system sends a button's click to its parent window; it comes back to the button as
        // CN_COMMAND.
        static constexpr TMessageEntry kMessages[] = {
            MessageHandler<&TMessageButton::CNCommand>(CN_COMMAND),
        };
        static constexpr TClassInfo kClass = {
            "TMessageButton", &TWinControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

    int answer = 0;
    bool isDefault = false;

protected:
    void CreateParams(TCreateParams& params) override
    {
        TWinControl::CreateParams(params);
        CreateSubClass(params, u"Button");
        // Read when the window is created, so isDefault has to be set before that.
        params.Style |= isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    }
    void CNCommand(TMessage& message)
    {
        if (message.WParamHi() == BN_CLICKED)
            if (TCustomForm* form = GetParentForm(this))
                form->SetModalResult(answer);
    }
};

TRect OwnerRect(HWND owner)
{
    RECT r{};
    // An owner that is missing, gone or hidden gives no useful place, so the box is centred in the
    // work area instead.
    if (owner && IsWindow(owner) && IsWindowVisible(owner) && GetWindowRect(owner, &r))
        return TRect{r.left, r.top, r.right, r.bottom};
    return Screen->WorkAreaRect();
}

} // namespace

// ---- TMessageForm ------------------------------------------------------------------------------

TClass TMessageForm::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TMessageForm::CMDialogKey>(CM_DIALOGKEY),
    };
    static constexpr TClassInfo kClass = {
        "TMessageForm", &TForm::ClassInfo, &ComponentFactory<TMessageForm>, nullptr, {}, {}, {}, {},
        kMessages};
    return &kClass;
}

TClass TMessageForm::ClassType() const
{
    return ClassInfo();
}

TMessageForm::TMessageForm(TComponent* owner) : TForm(owner)
{
    SetBorderStyle(bsDialog);
    // Keeps the form from being moved on showing; Prepare works out the place itself.
    SetPosition(poDesigned);
    // The focus sits on a button, so without the preview the form's KeyDown would not see Ctrl+C.
    SetKeyPreview(true);
}

// Does all the layout once, before ShowModal: it measures the text, places the buttons and sets
// the form's size and place. PaintWindow and Answer use what it leaves behind, so it is to be
// called exactly once per form.
void TMessageForm::Prepare(HWND owner, const std::u16string& text, const std::u16string& caption,
                           std::uint32_t style)
{
    m_ownerWindow = owner && IsWindow(owner) ? owner : nullptr;
    m_text = text;
    m_caption = caption.empty() ? Wide(Private::ResText(Private::IDS_MSG_ERROR_CAPTION)) : caption;
    // The form's own caption is limited to Windows-1252; CreateParams gives the window the full
    // text from m_caption.
    SetCaption(AnsiString(Encode(kCp1252, m_caption).c_str()));
    const std::uint16_t iconId = IconOf(style);
    // A system icon is shared, so it is not destroyed with the form.
    m_icon = iconId ? LoadIconW(nullptr, MakeIntResource<const char16_t>(iconId)) : nullptr;

    // The text, broken at words to three quarters of the work area.
    const int textLeft = m_icon ? kMargin + kIconSize + kMargin : kMargin;
    // A work area 1920 wide allows 1440. The lower bound of 1 keeps the rectangle valid.
    const int maxWidth = std::max(1, Screen->WorkAreaWidth() * 3 / 4);
    RECT r{0, 0, maxWidth, 0};
    if (!m_text.empty()) {
        const HDC dc = GetDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, Font()->Handle());
        // Only measures: DT_CALCRECT shrinks the width to the longest line and sets the height.
        // The other flags and the font must match those in PaintWindow, or the lines would break
        // differently there.
        DrawTextExW(dc, m_text.c_str(), int(m_text.size()), &r,
                    DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS, nullptr);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    } else {
        r.right = 0;
    }
    // A word longer than the line is cut at its edge (the text breaks at words only).
    const int textWidth = std::min(int(r.right - r.left), maxWidth);
    const int textHeight = r.bottom - r.top;
    // A short text stands beside the icon's middle.
    const int textTop = m_icon && textHeight < kIconSize ? kMargin + (kIconSize - textHeight) / 2 : kMargin;
    m_textRect = TRect{textLeft, textTop, textLeft + textWidth, textTop + textHeight};
    const int contentBottom = std::max(m_icon ? kMargin + kIconSize : 0, int(m_textRect.bottom));

    // The buttons, centred at the bottom.
    const std::vector<ButtonKind> kinds = ButtonsOf(style);
    const int count = int(kinds.size());
    // Three buttons take 3 * 75 + 2 * 6 = 237, so with both margins the client area is at least
    // 259 wide, however short the text.
    const int rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    const int clientWidth = std::max(int(m_textRect.right) + kMargin, rowWidth + 2 * kMargin);
    const int buttonsTop = contentBottom + 2 * kMargin;
    // MB_DEFBUTTON2 is 0x100 and gives index 1. An index beyond the row, such as the third of two
    // buttons, falls back to the first.
    const int defaultIndex = int((style & MB_DEFMASK) >> 8) < count ? int((style & MB_DEFMASK) >> 8) : 0;
    int x = (clientWidth - rowWidth) / 2;
    // What Escape and Close mean: OK in a box with only that button, Cancel where there is one
    // (set in the loop), else 0 for no answer.
    m_escapeAnswer = (style & MB_TYPEMASK) == MB_OK ? IDOK : 0;
    for (int i = 0; i < count; ++i) {
        auto* button = Create<TMessageButton>(this);
        button->answer = kinds[std::size_t(i)].answer;
        // Before SetParent, after which the button's window may be created with the style this
        // decides.
        button->isDefault = i == defaultIndex;
        button->SetCaption(Private::ResText(kinds[std::size_t(i)].caption));
        button->SetBounds(x, buttonsTop, kButtonWidth, kButtonHeight);
        button->SetParent(this);
        m_buttons.push_back(button);
        if (button->answer == IDCANCEL)
            m_escapeAnswer = IDCANCEL;
        x += kButtonWidth + kButtonGap;
    }
    m_default = m_buttons[std::size_t(defaultIndex)];
    SetActiveControl(m_default);
    // The client size comes before Width() and Height() are read below, as those include the
    // frame.
    SetClientWidth(clientWidth);
    SetClientHeight(buttonsTop + kButtonHeight + kMargin);

    // Centred on the owner's window, kept inside the work area.
    const TRect area = Screen->WorkAreaRect();
    const TRect at = OwnerRect(m_ownerWindow);
    const int w = Width();
    const int h = Height();
    // An owner from 100 to 500 and a box 300 wide give a left edge of 150. The inner max keeps the
    // upper limit from falling below the lower one, which std::clamp does not allow; a box larger
    // than the work area thus starts at its left or top edge.
    SetBounds(std::clamp(at.left + (at.right - at.left - w) / 2, int(area.left),
                         std::max(int(area.left), int(area.right) - w)),
              std::clamp(at.top + (at.bottom - at.top - h) / 2, int(area.top),
                         std::max(int(area.top), int(area.bottom) - h)),
              w, h);
}

// Turns the modal result into one of the box's answers, so the caller never gets one for which
// there is no button.
int TMessageForm::Answer(TModalResult result) const
{
    for (TWinControl* button : m_buttons)
        if (static_cast<TMessageButton*>(button)->answer == result)
            return result;
    // Escape, Close, or the application's end.
    if (m_escapeAnswer)
        return m_escapeAnswer;
    // A Yes/No box ended together with the application has neither a Cancel nor an escape answer
    // and reports its default button.
    return static_cast<TMessageButton*>(m_default)->answer;
}

bool TMessageForm::CloseQuery()
{
    // Without a Cancel (or MB_OK's OK) nothing but a button ends the box.
    if (ModalResult() == mrCancel && m_escapeAnswer == 0)
        return false;
    return TForm::CloseQuery();
}

void TMessageForm::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    // Tested again, because the owner may have gone between Prepare and the creation of the
    // window. As its owned window, the box stays above it.
    if (m_ownerWindow && IsWindow(m_ownerWindow))
        params.WndParent = m_ownerWindow;
    params.Caption = m_caption;
}

void TMessageForm::PaintWindow(HDC dc)
{
    TForm::PaintWindow(dc);
    if (m_icon)
        DrawIconEx(dc, kMargin, kMargin, m_icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    if (m_text.empty())
        return;
    RECT r{m_textRect.left, m_textRect.top, m_textRect.right, m_textRect.bottom};
    const HGDIOBJ old = SelectObject(dc, Font()->Handle());
    // The letters are drawn over the form's background without boxes of their own; mode and font
    // are put back afterwards, as the device context is not the form's to change.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextExW(dc, m_text.c_str(), int(m_text.size()), &r, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS,
                nullptr);
    SetBkMode(dc, oldMode);
    SelectObject(dc, old);
}

std::u16string TMessageForm::CopyText() const
{
    // Windows' layout: rules of 27 dashes around the caption, the text and the
    // buttons, each button's caption without its "&" and followed by three spaces.
    const std::u16string rule = u"---------------------------\r\n";
    std::u16string buttons;
    for (TWinControl* button : m_buttons) {
        // "&Yes" becomes "Yes" and three spaces.
        for (char16_t c : Wide(button->Caption()))
            if (c != u'&')
                buttons += c;
        buttons += u"   ";
    }
    return rule + m_caption + u"\r\n" + rule + m_text + u"\r\n" + rule + buttons + u"\r\n" + rule;
}

void TMessageForm::KeyDown(std::uint16_t& key, TShiftState shift)
{
    if (key == 'C' && shift == TShiftState{ssCtrl}) {
        // The clipboard's text is Windows-1252.
        Clipboard()->SetAsText(AnsiString(Encode(kCp1252, CopyText()).c_str()));
        // Marks the key as used, so nothing else acts on it.
        key = 0;
        return;
    }
    TForm::KeyDown(key, shift);
}

void TMessageForm::CMDialogKey(TMessage& message)
{
    switch (message.WParam) {
    case VK_RETURN: {
        // The focused button, else the default one.
        TWinControl* pressed = m_default;
        for (TWinControl* button : m_buttons)
            if (button->HandleAllocated() && GetFocus() == button->Handle())
                pressed = button;
        SetModalResult(static_cast<TMessageButton*>(pressed)->answer);
        message.Result = 1;
        return;
    }
    case VK_ESCAPE:
        // Without an escape answer the key does nothing, but it is still reported as handled
        // below.
        if (m_escapeAnswer)
            SetModalResult(m_escapeAnswer == IDOK ? mrOk : mrCancel);
        message.Result = 1;
        return;
    default:
        // Other dialog keys, such as Tab, get the usual form handling.
        TCustomForm::CMDialogKey(message);
    }
}

// ---- the functions ------------------------------------------------------------------------------

int MessageFormHook(void* owner, const char16_t* text, const char16_t* caption, std::uint32_t style)
{
    // The application owns it while it is shown, so that it goes with the application
    // should the program end meanwhile.
    TMessageForm* form = CreateNew<TMessageForm>(Application);
    try {
        form->SetName("MessageForm");
        form->Prepare(static_cast<HWND>(owner), text ? text : u"", caption ? caption : u"", style);
        // ShowModal returns when the box has closed; Answer reads the buttons, so the form must
        // live until then.
        const int answer = form->Answer(form->ShowModal());
        form->Free();
        return answer;
    } catch (...) {
        // Freed here too, whether Prepare or the modal loop failed; otherwise the form would stay
        // until the application goes.
        form->Free();
        throw;
    }
}

MessageBoxHook InstallMessageForm()
{
    // Returns the hook that was in place, so the caller can put it back.
    return SetMessageBoxHook(&MessageFormHook);
}

void ShowMessage(const AnsiString& text)
{
    Application->MessageBox(text.c_str(), Application->Title().c_str(), MB_OK);
}

} // namespace Vcl
