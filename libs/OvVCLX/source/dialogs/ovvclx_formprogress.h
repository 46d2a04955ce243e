// The progress object's window: the form file TfrmProgress compiled into the library
// gives its controls; this class keeps the units, lays the form out and turns the
// user's clicks and keys into its two events.
#pragma once

#include <platform/vcl/comctrls.h>
#include <platform/vcl/extctrls.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/stdctrls.h>

#include <cstdint>

namespace orvBasePkg::Private {

using TProgressErrorListEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, const Vcl::AnsiString& Document, const Vcl::AnsiString& Detail)>;

class TfrmProgress : public Vcl::TForm
{
public:
    explicit TfrmProgress(Vcl::TComponent* Owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    void AfterConstruction() override;

    void SetMessage(const Vcl::AnsiString& message);
    void SetUnitsCount(std::int64_t count);
    // Nothing while the count is negative; otherwise the units done limited to
    // 0 .. count and the bar at 100 x done / count (0 for a count of 0).
    void SetProgressUnits(std::int64_t count);
    std::int64_t UnitsCount() const noexcept { return m_nUnitsCount; }
    std::int64_t UnitsDone() const noexcept { return m_nUnitsDone; }
    void ShowInterruptButton(bool value);
    bool InterruptButton() const noexcept { return m_bInterruptButton; }
    void AddError(const Vcl::AnsiString& document, const Vcl::AnsiString& detail,
                  const Vcl::AnsiString& message);
    bool ErrorsShown() const noexcept { return m_bErrorsShown; }
    void SetMayClose(bool value) noexcept { m_bMayClose = value; }
    void LayoutForm();

    Vcl::TNotifyEvent OnInterrupt;
    TProgressErrorListEvent OnErrorListDblClick;

    Vcl::TPanel* Panel1 = nullptr;
    Vcl::TPanel* pnlNotes = nullptr;
    Vcl::TLabel* lblProgressNotes = nullptr;
    Vcl::TPanel* pnlInfo = nullptr;
    Vcl::TProgressBar* ProgressBar = nullptr;
    Vcl::TButton* btnClose = nullptr;
    Vcl::TButton* btnAbort = nullptr;
    Vcl::TPanel* pnlErrors = nullptr;
    Vcl::TLabel* Label2 = nullptr;
    Vcl::TListView* lvwErrors = nullptr;

    // The form file's bindings.
    void FormClose(Vcl::TObject* Sender, Vcl::TCloseAction& Action);
    void FormCloseQuery(Vcl::TObject* Sender, bool& CanClose);
    void FormKeyDown(Vcl::TObject* Sender, std::uint16_t& Key, Vcl::TShiftState Shift);
    void FormShow(Vcl::TObject* Sender);
    void btnCloseClick(Vcl::TObject* Sender);
    void btnAbortClick(Vcl::TObject* Sender);
    void btnAbortKeyDown(Vcl::TObject* Sender, std::uint16_t& Key, Vcl::TShiftState Shift);
    void lvwErrorsDblClick(Vcl::TObject* Sender);

private:
    void Interrupt_();

    std::int64_t m_nUnitsCount = -1;
    std::int64_t m_nUnitsDone = 0;
    bool m_bMayClose = false;
    bool m_bInterruptButton = false;
    bool m_bErrorsShown = false;
};

} // namespace orvBasePkg::Private
