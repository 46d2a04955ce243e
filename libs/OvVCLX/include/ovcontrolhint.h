// TOvControlHint: a component that shows a small hint window with a text at a screen
// point or just below the mouse cursor, and hides it again after a time-out. The
// window (a TOvHintWindow, a top-level window on the desktop) exists only while the
// hint is shown. A 100 ms timer checks the time-out (TimeOut 0: never).
//
// The first Show() goes to the cursor, later ones to the last place, until
// SetFirstShow(true). An empty text shows nothing and hides a shown hint.
//
// Main thread only.
#pragma once

#include "ovhintwindow.h"

#include <Chronel_DateTime.h>
#include <Textura_String.h>

#include <platform/vcl/vcl_extctrls.h>
#include <platform/vcl/vcl_graphicsobjects.h>

namespace orvBasePkg {

class TOvControlHint : public Vcl::TComponent
{
public:
    using StringW = Textura::StringT<char16_t>;

    explicit TOvControlHint(Vcl::TComponent* Owner);
    ~TOvControlHint() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // At the cursor while the first show is due, else at (Left, Top).
    void Show();
    void Show(int x, int y);
    // At the cursor, half the cursor's height lower.
    void ShowAtCursorPos();
    void Hide();
    void SetText(const StringW& text);
    StringW GetText() const { return m_Text; }
    void SetFirstShow(bool value) { m_bFirstShow = value; }
    Vcl::TFont* GetFont_() { return m_pFont.get(); }
    TOvHintWindow* GetHintWindow() const { return m_pHintWindow; }
    Vcl::TTimer* GetTimer() const { return m_pTimer; }

    // ---- properties ----
    Vcl::TColor _GetColor() const { return m_Color; }
    void _SetColor(Vcl::TColor value);
    // A null font is an assertion.
    void _SetFont(Vcl::TFont* value);
    bool _IsStored_Font();
    int _GetTimeOut() const { return m_nTimeOut; }
    // Negative values count as 0.
    void _SetTimeOut(int value);
    Vcl::WideString _GetText() const { return m_Text; }
    void _SetText(const Vcl::WideString value) { SetText(value); }
    bool _GetVisible() const;
    void _SetVisible(bool value);
    int _GetLeft() const { return m_nLeft; }
    void _SetLeft(int value);
    int _GetTop() const { return m_nTop; }
    void _SetTop(int value);
    int _GetWidth() const;
    int _GetHeight() const;

protected:
    void Timer_Timer(Vcl::TObject* Sender);
    void Font_Changed(Vcl::TObject* Sender);

private:
    void CheckTimeOut();

    Vcl::TTimer* m_pTimer = nullptr;
    TOvHintWindow* m_pHintWindow = nullptr;
    Vcl::TColor m_Color = Vcl::clInfoBk;
    Vcl::TOwnedPtr<Vcl::TFont> m_pFont;
    StringW m_Text;
    Chronel::DateTime m_ShowTime;
    int m_nTimeOut = 5000;
    int m_nLeft = 0;
    int m_nTop = 0;
    bool m_bFirstShow = true;
};

} // namespace orvBasePkg
