// TOvMemo: the library's multi-line text edit, a TOvEditBase over a native
// Knobwork::Memo; 150 x 150, wrapping words, scroll bars shown when the text
// overflows. The in-place flag (set by grids that show the memo in a cell) only
// repaints the control on a change.
//
// Main thread only.
#pragma once

#include "oveditbase.h"

#include <knobwork_memo.h>

namespace orvBasePkg {

class TOvMemo : public TOvEditBase
{
public:
    explicit TOvMemo(Vcl::TComponent* Owner);
    ~TOvMemo() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // ---- new virtual operation ----
    virtual bool GetDefaultWordWrap() const;

    // Empty without a native control.
    Holdwell::CoPtr<Knobwork::Memo> GetMemo_() const;

    int GetDefaultHeight() const override;
    int GetDefaultWidth() const override;
    ShowScrollBarEnum GetDefaultShowHorzScrollBar() const override;
    ShowScrollBarEnum GetDefaultShowVertScrollBar() const override;
    void InitControlProperties() override;

    bool _GetWordWrap() const;
    void _SetWordWrap(bool value);
    bool InplaceEdit() const noexcept { return m_bInplaceEdit; }
    // Stores and invalidates on a change only.
    void _SetInplaceEdit(bool value);

protected:
    void CreateControl() override;

private:
    bool m_bInplaceEdit = false;
};

namespace Ovmemo {
void Register();
} // namespace Ovmemo

} // namespace orvBasePkg
