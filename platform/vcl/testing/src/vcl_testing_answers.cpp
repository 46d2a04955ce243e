// The prepared answers to modal forms and message boxes, taken first in, first out.
#include "vcl_testing_internal.h"

#include <platform/vcl/forms.h>

#include <algorithm>
#include <cstdio>

namespace Vcl::Testing {

using namespace Private;

namespace {

// Queues prepared answers and hands them out as modal forms and message boxes open. The Answer...
// methods just append, while TakeModal_ and TakeBox_ look at the front entry alone, so answers
// must be queued in the order the windows will appear. An entry of another kind stays in the queue
// and the call fails; one of the right kind is popped before its name is compared, so a mismatch
// uses it up. After a failure the form is cancelled or the box gets its default answer, and the
// program under test can go on.
struct BoxKind
{
    const char* name;
    std::vector<int> buttons;
};

// The buttons of each MB_TYPEMASK value of a style.
const BoxKind& KindOf(std::uint32_t style)
{
    using namespace platform;
    static const BoxKind kinds[] = {
        {"MB_OK", {IDOK}},
        {"MB_OKCANCEL", {IDOK, IDCANCEL}},
        {"MB_ABORTRETRYIGNORE", {IDABORT, IDRETRY, IDIGNORE}},
        {"MB_YESNOCANCEL", {IDYES, IDNO, IDCANCEL}},
        {"MB_YESNO", {IDYES, IDNO}},
        {"MB_RETRYCANCEL", {IDRETRY, IDCANCEL}},
        {"MB_CANCELTRYCONTINUE", {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
    };
    // The low four bits are the index into the table, so its order is that of the MB_ values. A
    // style of 0x24 gives 4, MB_YESNO, with the icon bits dropped; types 7 to 15 fall back to
    // MB_OK.
    const std::uint32_t type = style & 0xF;
    return type < std::size(kinds) ? kinds[type] : kinds[0];
}

std::string AnswerName(int answer)
{
    // Indexed by button id. "8" and "9" hold places so that IDTRYAGAIN stays at 10 and IDCONTINUE
    // at 11.
    static const char* const names[] = {"0",     "IDOK", "IDCANCEL", "IDABORT", "IDRETRY",    "IDIGNORE",
                                        "IDYES", "IDNO", "8",        "9",       "IDTRYAGAIN", "IDCONTINUE"};
    return answer >= 0 && answer < int(std::size(names)) ? names[answer] : std::to_string(answer);
}

} // namespace

void FormDriver::AnswerNextModal(const std::string& name, Actions actions)
{
    answers_.push_back(Answer{Answer::Modal, name, std::move(actions)});
}

void FormDriver::AnswerModalResult(const std::string& name, TModalResult result)
{
    // With no actions stored, TakeModal_ sets this result on the form directly.
    answers_.push_back(Answer{Answer::Modal, name, {}, result});
}

// The text need only occur somewhere in the message, so an empty one matches any box. The button
// is checked against the style when the box appears.
void FormDriver::AnswerMessageBox(const std::string& expectedText, int answer)
{
    answers_.push_back(Answer{Answer::Box, expectedText, {}, mrNone, answer});
}

void FormDriver::AddAnswerKind(const std::string& formClass, Actions actions)
{
    AnswerNextModal(formClass, std::move(actions));
}

void FormDriver::TakeModal_(TCustomForm* form)
{
    if (answers_.empty() || answers_.front().kind != Answer::Modal) {
        Fail_("unexpected modal form " + Described(form));
        form->SetModalResult(mrCancel);
        return;
    }
    // Moved out and popped first, because the actions may queue answers or open another modal
    // form, which then meets the next entry.
    const Answer answer = std::move(answers_.front());
    answers_.pop_front();
    if (!SameText(form->Name(), answer.name.c_str()) && !SameText(form->ClassName(), answer.name.c_str())) {
        Fail_("expected the modal form " + answer.name + ", got " + Described(form));
        form->SetModalResult(mrCancel);
        return;
    }
    if (!answer.actions) {
        form->SetModalResult(answer.result);
        return;
    }
    // The form may go while its actions run: a watch tells.
    bool gone = false;
    struct Watcher : TComponent
    {
        using TComponent::TComponent;
        bool* gone = nullptr;
        TComponent* watched = nullptr;
        void Notification(TComponent* component, TOperation operation) override
        {
            if (component == watched && operation == opRemove)
                *gone = true;
            TComponent::Notification(component, operation);
        }
    };
    TOwnedPtr<Watcher> watcher = CreateOwned<Watcher>(nullptr);
    watcher->gone = &gone;
    watcher->watched = form;
    form->FreeNotification(watcher.get());
    const std::string described = Described(form);
    answer.actions(*this);
    // From here the form pointer would dangle, so nothing below may touch it.
    if (gone)
        return;
    form->RemoveFreeNotification(watcher.get());
    // Actions that leave the result at mrNone would keep the modal loop waiting, hence the forced
    // cancel.
    if (form->ModalResult() == mrNone) {
        Fail_(Str(form->Name()) + " was answered but did not close");
        form->SetModalResult(mrCancel);
    }
}

int FormDriver::TakeBox_(const char16_t* text, const char16_t* caption, std::uint32_t style)
{
    // Starts with the default answer, which is replaced only when both text and button fit.
    RecordedBox box{text, caption, style, platform::DefaultMessageBoxAnswer(style)};
    const std::string said = Utf8(box.text);
    if (answers_.empty() || answers_.front().kind != Answer::Box) {
        char number[16];
        std::snprintf(number, sizeof number, "0x%X", unsigned(style));
        Fail_("unexpected message box '" + said + "' (caption " + Utf8(box.caption) + ", style " + number +
              ")");
    } else {
        const Answer answer = std::move(answers_.front());
        answers_.pop_front();
        const BoxKind& kind = KindOf(style);
        if (said.find(answer.name) == std::string::npos)
            Fail_("message box said '" + said + "', expected '" + answer.name + "'");
        else if (std::find(kind.buttons.begin(), kind.buttons.end(), answer.box) == kind.buttons.end())
            Fail_(AnswerName(answer.box) + " is no button of " + kind.name);
        else
            box.answer = answer.box;
    }
    boxes_.push_back(box);
    return box.answer;
}

} // namespace Vcl::Testing
