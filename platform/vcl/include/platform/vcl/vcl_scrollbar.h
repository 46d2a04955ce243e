// TScrollBar over the native "ScrollBar" class.
//
// CN_HSCROLL and CN_VSCROLL: the new position from the code (a line: SmallChange, a
// page: LargeChange, the thumb's for track and position, Min for top, Max for
// bottom, unchanged for the end), clamped to Min ... Max, then OnScroll, which may
// change it, then Position := it (clamped again; OnChange when it changed).
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_scrolling.h"

namespace Vcl {

// The SB_ codes, in their order.
enum class TScrollCode
{
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
using enum TScrollCode;

using TScrollEvent = TEvent<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;
extern const TTypeInfo kTScrollEventTypeInfo;

class TScrollBar : public TWinControl
{
public:
    // 121 x SM_CYHSCROLL, a tab stop; Min 0, Max 100, Position 0.
    explicit TScrollBar(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    // A change turns the size, except while the component is loading.
    TScrollBarKind Kind() const noexcept { return m_kind; }
    void SetKind(TScrollBarKind value);
    int Min() const noexcept { return m_min; }
    void SetMin(int value) { SetParams(m_position, value, m_max); }
    int Max() const noexcept { return m_max; }
    void SetMax(int value) { SetParams(m_position, m_min, value); }
    int Position() const noexcept { return m_position; }
    void SetPosition(int value) { SetParams(value, m_min, m_max); }
    int SmallChange() const noexcept { return m_smallChange; }
    void SetSmallChange(int value) { m_smallChange = value; }
    int LargeChange() const noexcept { return m_largeChange; }
    void SetLargeChange(int value) { m_largeChange = value; }
    // Below 0 or above Max raises EInvalidOperation "Scrollbar property out of range".
    int PageSize() const noexcept { return m_pageSize; }
    void SetPageSize(int value);
    // `max` below `min` or below PageSize raises EInvalidOperation "Scrollbar property
    // out of range" and changes nothing; the position is clamped to the range.
    void SetParams(int position, int min, int max);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    virtual void Change();
    virtual void Scroll(TScrollCode code, int& position);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void CNScroll(TMessage& message);

private:
    void UpdateWindow_();

    TScrollBarKind m_kind = sbHorizontal;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_smallChange = 1;
    int m_largeChange = 1;
    int m_pageSize = 0;
};

} // namespace Vcl
