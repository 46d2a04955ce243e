// The insert-hyperlink action and its dialog (a form file compiled into the library).
#include "platform/richview/rvactions.h"

#include "rv_edit_internal.h"

#include "platform/codepage.h"
#include "platform/resources.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vcl_screen.h"
#include "platform/vcl/vcl_stdregister.h"
#include "platform/vcl/vcl_sysutils.h"

#include <Textura_Resources.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace RichView {

using namespace Vcl;

namespace {

// Ids after the undo captions' in the kit's module.
enum : unsigned
{
    IDS_HYPERLINK_CAPTION = 201,
    IDS_HYPERLINK_HINT,
    IDS_HYPERLINK_DIALOG,
    IDS_HYPERLINK_TEXT,
    IDS_HYPERLINK_TARGET,
    IDS_HYPERLINK_OK,
    IDS_HYPERLINK_CANCEL,
    IDS_HYPERLINK_INSERT_STEP,
    IDS_HYPERLINK_MODIFY_STEP
};

// A row is an id, the German text and the English text. In captions "&" marks the accelerator key,
// and in the hint "|" parts the short text from the long one.
constexpr platform::ResourceString kStrings[] = {
    {IDS_HYPERLINK_CAPTION, u"&Hyperlink einf\u00FCgen...", u"Insert &Hyperlink..."},
    {IDS_HYPERLINK_HINT,
     u"Hyperlink|F\u00FCgt einen neuen Hyperlink ein oder bearbeitet den Hyperlink an der "
     u"Einf\u00FCgemarke",
     u"Hyperlink|Inserts a new hyperlink or edits the hyperlink at the caret"},
    {IDS_HYPERLINK_DIALOG, u"Hyperlink", u"Hyperlink"},
    {IDS_HYPERLINK_TEXT, u"&Text:", u"&Text:"},
    {IDS_HYPERLINK_TARGET, u"&Ziel:", u"T&arget:"},
    {IDS_HYPERLINK_OK, u"OK", u"OK"},
    {IDS_HYPERLINK_CANCEL, u"Abbrechen", u"Cancel"},
    // Undo step names are the kit's own, in English like the editor's others.
    {IDS_HYPERLINK_INSERT_STEP, u"Insert Hyperlink", u"Insert Hyperlink"},
    {IDS_HYPERLINK_MODIFY_STEP, u"Modify Hyperlink", u"Modify Hyperlink"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

AnsiString Res(unsigned id)
{
    return Textura::_LoadResStrFromModuleA(PLATFORM_THIS_MODULE(), id);
}

// The dialog of tests/forms' kind: the form file gives its controls, the string
// table their texts in the program's language.
class TfrmRvHyperlink : public TForm
{
public:
    explicit TfrmRvHyperlink(TComponent* owner) : TForm(owner) {}
    // The texts in the program's language (after the form file was read).
    void Translate()
    {
        // Needs the control fields to be filled in already: they start as null and get their
        // values when the form file is read, so calling this earlier would go through null
        // pointers.
        SetCaption(Res(IDS_HYPERLINK_DIALOG));
        lblText->SetCaption(Res(IDS_HYPERLINK_TEXT));
        lblTarget->SetCaption(Res(IDS_HYPERLINK_TARGET));
        btnOk->SetCaption(Res(IDS_HYPERLINK_OK));
        btnCancel->SetCaption(Res(IDS_HYPERLINK_CANCEL));
    }
    static TClass ClassInfo()
    {
        using C = TfrmRvHyperlink;
        // Ties component names to the members that hold them. A name here has to match the
        // component's name in the form file, or the member stays null and Translate fails on it.
        static constexpr TFieldInfo kFields[] = {
            Field<&C::lblText>("lblText"),     Field<&C::edtText>("edtText"),
            Field<&C::lblTarget>("lblTarget"), Field<&C::edtTarget>("edtTarget"),
            Field<&C::btnOk>("btnOk"),         Field<&C::btnCancel>("btnCancel")};
        static constexpr TClassInfo kClass = {"TfrmRvHyperlink",
                                              &TForm::ClassInfo,
                                              &ComponentFactory<TfrmRvHyperlink>,
                                              nullptr,
                                              {},
                                              {},
                                              kFields};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

    TLabel* lblText = nullptr;
    TEdit* edtText = nullptr;
    TLabel* lblTarget = nullptr;
    TEdit* edtTarget = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
};

// Builds a tag in the document's tag mode. With pchars the tag is a newly allocated copy of the
// text, and empty text still gives a non-null pointer to an empty string. Otherwise the tag is the
// number the text starts with: "42" gives 42, and text without a leading number gives 0.
TRVTag MakeTag(bool pchars, const AnsiString& text)
{
    if (pchars)
        return reinterpret_cast<TRVTag>(StrNew(text.c_str() ? text.c_str() : ""));
    return TRVTag(std::atol(text.c_str() ? text.c_str() : "0"));
}

// The run of jump items at the caret (or holding the whole selection): items
// first ... last of one paragraph with equal tags. False when there is none.
bool LinkRun(TCustomRichViewEdit& e, int& first, int& last)
{
    // Works in three steps: take the caret's item or the selected items, check that they form one
    // link, then widen to both sides. With items 3 to 5 sharing a link and the caret in item 4,
    // the result is first = 3 and last = 5. On false, first and last are left untouched.
    const TFontInfos& styles = *e.Style()->TextStyles();
    const auto isJump = [&](int i) {
        const int s = e.GetItemStyle(i);
        // Breaks and list markers have style numbers that are no index into the text styles, so
        // the sign is tested before Items is called.
        return s >= 0 && styles.Items(s)->Jump();
    };
    const bool pchars = e.Options().Contains(rvoTagsArePChars);
    int a = e.GetCurItemNo();
    int b = a;
    if (e.SelectionExists()) {
        int o0, o1;
        e.GetSelectionBounds(a, o0, b, o1, true);
    }
    if (a < 0 || a >= e.ItemCount())
        return false;
    // One plain item, a different tag or a paragraph start inside the selection is enough to
    // refuse. Execute then treats the selection as text for a new link.
    for (int i = a; i <= b; ++i)
        if (!isJump(i) || !SameTag(pchars, e.GetItemTag(i), e.GetItemTag(a)) || (i > a && e.IsParaStart(i)))
            return false;
    // The paragraph test comes before the step: an item that starts a paragraph has no neighbour
    // before it in that paragraph. Two adjacent links with different targets stay separate because
    // their tags differ.
    while (a > 0 && !e.IsParaStart(a) && isJump(a - 1) &&
           SameTag(pchars, e.GetItemTag(a - 1), e.GetItemTag(a)))
        --a;
    while (b + 1 < e.ItemCount() && !e.IsParaStart(b + 1) && isJump(b + 1) &&
           SameTag(pchars, e.GetItemTag(b + 1), e.GetItemTag(b)))
        ++b;
    first = a;
    last = b;
    return true;
}

} // namespace

TrvActionInsertHyperlink::TrvActionInsertHyperlink(TComponent* owner) : TCustomAction(owner)
{
    SetCaption(Res(IDS_HYPERLINK_CAPTION));
    SetHint(Res(IDS_HYPERLINK_HINT));
    SetCategory("Insert");
}

TClass TrvActionInsertHyperlink::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TrvActionInsertHyperlink", &TCustomAction::ClassInfo,
                                          &ComponentFactory<TrvActionInsertHyperlink>};
    return &kClass;
}

TClass TrvActionInsertHyperlink::ClassType() const
{
    return ClassInfo();
}

void TrvActionInsertHyperlink::SetControl(TCustomRichViewEdit* value)
{
    // Setting the same editor again must not touch the notification. For a new one, the old
    // editor's request is withdrawn first, so that its later destruction no longer concerns this
    // action.
    if (m_control == value)
        return;
    if (m_control)
        m_control->RemoveFreeNotification(this);
    m_control = value;
    if (m_control)
        m_control->FreeNotification(this);
}

void TrvActionInsertHyperlink::Notification(TComponent* component, TOperation operation)
{
    TCustomAction::Notification(component, operation);
    // The editor may be destroyed before the action. Clearing the pointer here keeps Editor_ from
    // returning a dead object; it then falls back to the focused control.
    if (operation == opRemove && component == m_control)
        m_control = nullptr;
}

TCustomRichViewEdit* TrvActionInsertHyperlink::Editor_() const
{
    // A control that was set explicitly wins over the focus. Without one, the result is null when
    // the focused control is no rich text editor.
    if (m_control)
        return m_control;
    return Screen ? dynamic_cast<TCustomRichViewEdit*>(Screen->ActiveControl()) : nullptr;
}

// Gives the number of a text style that looks like styleNo but carries the link's attributes. An
// index outside the sheet, such as the -1 from Execute, means the current style, clamped into
// range; the sheet needs at least one text style for that.
int TrvActionInsertHyperlink::GetHyperlinkStyleNo(TCustomRichViewEdit* editor, int styleNo)
{
    TRVStyle& sheet = *editor->Style();
    if (styleNo < 0 || styleNo >= sheet.TextStyles()->Count())
        styleNo = std::clamp(editor->CurTextStyleNo(), 0, sheet.TextStyles()->Count() - 1);
    // The look is put together in a temporary, so the base style in the sheet stays as it is and
    // text using it does not change.
    TFontInfo look(nullptr);
    look.Assign(sheet.TextStyles()->Items(styleNo));
    look.SetJump(true);
    look.SetJumpCursor(crJump);
    look.SetColor(Color);
    look.SetHoverColor(HoverColor);
    look.SetBackColor(BackColor);
    look.SetHoverBackColor(HoverBackColor);
    look.SetStyle(Style);
    // A style that already matches in the compared properties is reused, so inserting many links
    // with the same look does not grow the sheet.
    return RVFindOrAddTextStyle(sheet, look, RVAllFontInfoProperties);
}

AnsiString TrvActionInsertHyperlink::EncodeTarget(const WideString& target)
{
    std::u16string_view s(target.c_str() ? target.c_str() : u"", std::size_t(target.Length()));
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.remove_suffix(1);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // A surrogate pair is one character; a lone surrogate is kept as U+FFFD.
        std::u16string one(1, c);
        // Both halves must reach the encoder together, because UTF-8 encodes the whole character:
        // D83D DE00 becomes F0 9F 98 80. The increment of i skips the second half in the outer
        // loop.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            one += s[++i];
        // The byte is taken as unsigned so that 0xC3 prints as "%C3" and is not sign-extended to a
        // longer number. The buffer holds the percent sign, two digits and the NUL.
        for (unsigned char b : platform::Encode(platform::kCpUtf8, one)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", b);
            out += hex;
        }
    }
    return AnsiString(out.c_str());
}

bool TrvActionInsertHyperlink::Update()
{
    // When the base class has handled the update, the enabled state is left as it was set there.
    // Otherwise it follows the same three conditions that Execute tests.
    if (TCustomAction::Update())
        return true;
    TCustomRichViewEdit* e = Editor_();
    SetEnabled(e && !e->ReadOnly() && e->Style());
    return true;
}

// Runs in three stages: collect text and target from the document, let the handler or the dialog
// change them, then write the result as one undo step. It returns false when there is no editor to
// work on, and true after a cancel too, since the action was handled.
bool TrvActionInsertHyperlink::Execute()
{
    if (TCustomAction::Execute())
        return true;
    TCustomRichViewEdit* e = Editor_();
    if (!e || e->ReadOnly() || !e->Style())
        return false;
    const bool pchars = e->Options().Contains(rvoTagsArePChars);
    int first = -1, last = -1;
    const bool existing = LinkRun(*e, first, last);
    AnsiString text;
    AnsiString target;
    WideString oldText;
    if (existing) {
        // A link may be made of several items with different formatting, so its text is joined
        // from the whole run.
        for (int i = first; i <= last; ++i)
            oldText = oldText + e->GetItemTextW(i);
        text = AnsiString(
            platform::Encode(platform::kCp1252, std::u16string(oldText.c_str() ? oldText.c_str() : u"",
                                                               std::size_t(oldText.Length())))
                .c_str());
        target = TagText(pchars, e->GetItemTag(first));
    } else {
        text = e->GetSelText();
    }
    // Kept to tell later whether the text was edited. If it was not, the items can stay and keep
    // their own formatting.
    const AnsiString textBefore = text;
    bool proceed = true;
    // A handler replaces the built-in dialog completely. It gets text and target to change in
    // place and can cancel by clearing proceed.
    if (OnHyperlinkForm) {
        OnHyperlinkForm(this, !existing, text, target, proceed);
    } else {
        // The form file names its control classes, so they have to be registered before the form
        // is created.
        RegisterStdControls();
        TOwnedPtr<TfrmRvHyperlink> form = CreateOwned<TfrmRvHyperlink>(nullptr);
        form->Translate();
        form->edtText->SetText(text);
        form->edtTarget->SetText(target);
        proceed = form->ShowModal() == mrOk;
        // Both values are copied out before the form is freed at the end of this block. After a
        // cancel they are read as well but not used.
        text = form->edtText->Text();
        target = form->edtTarget->Text();
    }
    if (AfterHyperlinkForm)
        AfterHyperlinkForm(this);
    if (!proceed)
        return true;
    const std::u16string wideTarget =
        platform::Decode(platform::kCp1252, std::string_view(target.c_str() ? target.c_str() : "",
                                                             std::size_t(target.Length())));
    const AnsiString tagText = EncodeTarget(WideString(wideTarget.data(), int(wideTarget.size())));
    // With no text given, the target is shown as it was typed, not in its percent-escaped form.
    const AnsiString shown = text.Length() ? text : target;
    const std::u16string wideShown = platform::Decode(
        platform::kCp1252, std::string_view(shown.c_str() ? shown.c_str() : "", std::size_t(shown.Length())));
    const WideString newText(wideShown.data(), int(wideShown.size()));
    if (!existing) {
        // A new link without a target would lead nowhere, so the document is left unchanged and no
        // undo step is opened.
        if (!tagText.Length())
            return true;
        const int styleNo = GetHyperlinkStyleNo(e, -1);
        // Remembered and set back after the insertion, so that text typed next does not go on in
        // the link's style.
        const int before = e->CurTextStyleNo();
        // The name is given before group mode starts; the deletion and the insertion are then
        // undone together.
        e->BeginUndoCustomGroup(Res(IDS_HYPERLINK_INSERT_STEP));
        e->SetUndoGroupMode(true);
        if (e->SelectionExists())
            e->DeleteSelection();
        e->SetCurTextStyleNo(styleNo);
        e->InsertStringWTag(newText, MakeTag(pchars, tagText));
        e->SetUndoGroupMode(false);
        e->SetCurTextStyleNo(before);
        return true;
    }
    e->BeginUndoCustomGroup(Res(IDS_HYPERLINK_MODIFY_STEP));
    e->SetUndoGroupMode(true);
    if (!tagText.Length()) {
        // Back to plain text: each item the non-jump variant of its style.
        TRVStyle& sheet = *e->Style();
        for (int i = first; i <= last; ++i) {
            TFontInfo look(nullptr);
            look.Assign(sheet.TextStyles()->Items(e->GetItemStyle(i)));
            look.SetJump(false);
            // The cursor is part of the style comparison. Taking it from style 0 lets the lookup
            // match an ordinary text style where one exists.
            look.SetJumpCursor(sheet.TextStyles()->Items(0)->JumpCursor());
            const int plain = RVFindOrAddTextStyle(sheet, look, RVAllFontInfoProperties);
            e->SetSelectionBounds(i, e->GetOffsBeforeItem(i), i, e->GetOffsAfterItem(i));
            e->ApplyTextStyle(plain);
            e->SetItemTagEd(i, 0);
        }
    } else if (text != textBefore) {
        // The style is read before the run is deleted. The new text is a single string, so it
        // takes the first item's style throughout.
        const int styleNo = e->GetItemStyle(first);
        e->SetSelectionBounds(first, e->GetOffsBeforeItem(first), last, e->GetOffsAfterItem(last));
        e->DeleteSelection();
        e->SetCurTextStyleNo(styleNo);
        e->InsertStringWTag(newText, MakeTag(pchars, tagText));
    } else {
        // MakeTag runs once per item, so in pointer mode no two items share one string.
        for (int i = first; i <= last; ++i)
            e->SetItemTagEd(i, MakeTag(pchars, tagText));
    }
    e->SetUndoGroupMode(false);
    return true;
}

} // namespace RichView
