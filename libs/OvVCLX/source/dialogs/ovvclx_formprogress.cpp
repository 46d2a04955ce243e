/*
 * Runs a progress window: callers push in a message, unit counts and errors, and the user's clicks
 * and keys go out through OnInterrupt and OnErrorListDblClick. A new message, a change of the
 * interrupt button and the first error each end in LayoutForm, which sizes the window again. The
 * window refuses to close until m_bMayClose is set, and closing it frees it, so a pointer kept
 * past that point dangles.
 */
#include "dialogs/ovvclx_formprogress.h"

#include <platform/keyboard.h>

namespace orvBasePkg::Private {

using namespace Vcl;

TfrmProgress::TfrmProgress(TComponent* Owner) : TForm(Owner) {}

void TfrmProgress::AfterConstruction()
{
    // The form file is read here, so the controls exist only from now on.
    TForm::AfterConstruction();
    // Drops any rows the form file brought, so that the list starts empty.
    lvwErrors->Items()->Clear();
    LayoutForm();
}

TClass TfrmProgress::ClassInfo()
{
    using C = TfrmProgress;
    // These names tie form file entries to members, so a renamed control or handler has to change
    // in both places.
    static constexpr TFieldInfo kFields[] = {Field<&C::Panel1>("Panel1"),
                                             Field<&C::pnlNotes>("pnlNotes"),
                                             Field<&C::lblProgressNotes>("lblProgressNotes"),
                                             Field<&C::pnlInfo>("pnlInfo"),
                                             Field<&C::ProgressBar>("ProgressBar"),
                                             Field<&C::btnClose>("btnClose"),
                                             Field<&C::btnAbort>("btnAbort"),
                                             Field<&C::pnlErrors>("pnlErrors"),
                                             Field<&C::Label2>("Label2"),
                                             Field<&C::lvwErrors>("lvwErrors")};
    static constexpr TMethodInfo kMethods[] = {Method<&C::FormClose>("FormClose"),
                                               Method<&C::FormCloseQuery>("FormCloseQuery"),
                                               Method<&C::FormKeyDown>("FormKeyDown"),
                                               Method<&C::FormShow>("FormShow"),
                                               Method<&C::btnCloseClick>("btnCloseClick"),
                                               Method<&C::btnAbortClick>("btnAbortClick"),
                                               Method<&C::btnAbortKeyDown>("btnAbortKeyDown"),
                                               Method<&C::lvwErrorsDblClick>("lvwErrorsDblClick")};
    static constexpr TClassInfo kClass = {
        "TfrmProgress", &TForm::ClassInfo, &ComponentFactory<TfrmProgress>, nullptr, {}, {},
        kFields,        kMethods};
    return &kClass;
}

TClass TfrmProgress::ClassType() const
{
    return ClassInfo();
}

void TfrmProgress::SetMessage(const AnsiString& message)
{
    // The same message again skips the layout.
    if (lblProgressNotes->Caption() == message)
        return;
    lblProgressNotes->SetCaption(message);
    // Must follow the new caption, because the layout reads the label's width and height.
    LayoutForm();
}

void TfrmProgress::SetUnitsCount(std::int64_t count)
{
    // A negative count, as at the start, turns SetProgressUnits into a no-op.
    m_nUnitsCount = count;
    m_nUnitsDone = 0;
}

void TfrmProgress::SetProgressUnits(std::int64_t count)
{
    if (m_nUnitsCount < 0)
        return;
    // With a count of 3, 2 units done put the bar at 200 / 3 = 66; 5 are cut to 3 and give 100.
    m_nUnitsDone = count < 0 ? 0 : count > m_nUnitsCount ? m_nUnitsCount : count;
    // 64-bit: a count of billions of units times 100 still fits.
    ProgressBar->SetPosition(m_nUnitsCount == 0 ? 0 : static_cast<int>(100 * m_nUnitsDone / m_nUnitsCount));
}

void TfrmProgress::ShowInterruptButton(bool value)
{
    if (m_bInterruptButton == value)
        return;
    m_bInterruptButton = value;
    LayoutForm();
}

void TfrmProgress::AddError(const AnsiString& document, const AnsiString& detail, const AnsiString& message)
{
    // The first error opens the list for good, since nothing clears the flag; it is set before
    // LayoutForm, which reads it.
    if (!m_bErrorsShown) {
        m_bErrorsShown = true;
        LayoutForm();
    }
    TListItem* item = lvwErrors->Items()->Add();
    item->SetCaption(message);
    if (!document.IsEmpty())
        item->SubItems()->Add(document);
    if (!detail.IsEmpty())
        item->SubItems()->Add(detail);
    item->SetFocused(true);
}

void TfrmProgress::LayoutForm()
{
    SetClientWidth(lblProgressNotes->Width() + 20);
    // The notes panel takes on the label's height: a label of 39 in a panel of 26 gives a delta of
    // 13.
    const int delta = lblProgressNotes->Height() - pnlNotes->Height();
    if (delta != 0) {
        pnlNotes->SetHeight(pnlNotes->Height() + delta);
        SetClientHeight(ClientHeight() + delta);
    }
    btnAbort->SetVisible(m_bInterruptButton);
    btnClose->SetVisible(m_bErrorsShown);
    // Either button shortens the bar, and the width comes from btnClose even when only btnAbort
    // shows.
    if (m_bInterruptButton || m_bErrorsShown)
        ProgressBar->SetWidth(btnClose->Left() - 10);
    if (m_bErrorsShown) {
        SetBorderStyle(bsSizeable);
        // Panels of 40, 50 and 120 give a client height of 210, or 90 without the error panel.
        SetClientHeight(pnlNotes->Height() + pnlInfo->Height() + pnlErrors->Height());
        pnlErrors->SetVisible(true);
    } else {
        SetClientHeight(pnlNotes->Height() + pnlInfo->Height());
        pnlErrors->SetVisible(false);
    }
}

void TfrmProgress::Interrupt_()
{
    if (OnInterrupt)
        OnInterrupt(this);
}

void TfrmProgress::FormClose(TObject*, TCloseAction& Action)
{
    Action = caFree;
}

void TfrmProgress::FormCloseQuery(TObject*, bool& CanClose)
{
    CanClose = m_bMayClose;
}

void TfrmProgress::FormKeyDown(TObject*, std::uint16_t& Key, TShiftState)
{
    // Escape counts only while btnAbort shows, so ShowInterruptButton governs this key too.
    if (Key == platform::VK_ESCAPE && btnAbort->Visible())
        Interrupt_();
}

void TfrmProgress::FormShow(TObject*)
{
    LayoutForm();
}

void TfrmProgress::btnCloseClick(TObject*)
{
    // Set before Close, which asks FormCloseQuery and would be refused otherwise.
    m_bMayClose = true;
    Close();
}

void TfrmProgress::btnAbortClick(TObject*)
{
    Interrupt_();
}

void TfrmProgress::btnAbortKeyDown(TObject*, std::uint16_t& Key, TShiftState)
{
    if (Key == platform::VK_ESCAPE)
        Interrupt_();
}

void TfrmProgress::lvwErrorsDblClick(TObject*)
{
    TListItem* item = lvwErrors->Selected();
    // A click beside the rows selects no item, and the event may have no handler.
    if (!item || !OnErrorListDblClick)
        return;
    TStrings* sub = item->SubItems();
    // AddError leaves out empty strings, so a row can lack sub-items; the counts keep these reads
    // in range.
    const AnsiString document = sub->Count() > 0 ? sub->Strings(0) : AnsiString();
    const AnsiString detail = sub->Count() > 1 ? sub->Strings(1) : AnsiString();
    OnErrorListDblClick(this, document, detail);
}

} // namespace orvBasePkg::Private
