// TStatusBar with its panels: a window of the class library's own class, painted by
// the control.
//
// Painting: the panels are laid from the left at their widths with 2 pixels between
// them, the last one reaching the right edge, each over the whole height; a panel is
// framed with DrawEdge (pbLowered BDR_SUNKENOUTER, pbRaised BDR_RAISEDINNER, pbNone
// nothing) and its text drawn 2 pixels inside, single-line, vertically centred, with
// an ellipsis at the end and the panel's alignment; psOwnerDraw panels go to
// OnDrawPanel instead. The simple panel (one lowered panel over the whole width with
// SimpleText) shows instead of the panels while SimplePanel is true, and always when
// there are no panels. SizeGrip is stored only: no grip is drawn.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_collections.h"
#include "platform/vcl/vcl_controls.h"

namespace Vcl {

class TStatusBar;

enum class TStatusPanelBevel
{
    pbNone,
    pbLowered,
    pbRaised
};
using enum TStatusPanelBevel;
extern const TTypeInfo kTStatusPanelBevelTypeInfo;

enum class TStatusPanelStyle
{
    psText,
    psOwnerDraw
};
using enum TStatusPanelStyle;
extern const TTypeInfo kTStatusPanelStyleTypeInfo;

class TStatusPanel : public TCollectionItem
{
public:
    explicit TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

    static TClass ClassInfo();
    TClass ClassType() const override;

    const AnsiString& Text() const noexcept { return m_text; }
    void SetText(const AnsiString& value);
    int Width() const noexcept { return m_width; }
    void SetWidth(int value);
    TAlignment Alignment() const noexcept { return m_alignment; }
    void SetAlignment(TAlignment value);
    TStatusPanelBevel Bevel() const noexcept { return m_bevel; }
    void SetBevel(TStatusPanelBevel value);
    TStatusPanelStyle Style() const noexcept { return m_style; }
    void SetStyle(TStatusPanelStyle value);

    void Assign(TPersistent* source) override;

protected:
    AnsiString GetDisplayName() override;

private:
    AnsiString m_text;
    int m_width = 50;
    TAlignment m_alignment = taLeftJustify;
    TStatusPanelBevel m_bevel = pbLowered;
    TStatusPanelStyle m_style = psText;
};

class TStatusPanels : public TOwnedCollection
{
public:
    explicit TStatusPanels(TStatusBar* bar);

    static TClass ClassInfo();
    TClass ClassType() const override;

    TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
    TStatusPanel* Items(int index) const { return static_cast<TStatusPanel*>(TCollection::Items(index)); }

protected:
    void Update(TCollectionItem* item) override;

private:
    TStatusBar* m_bar;
};

using TDrawPanelEvent = TEvent<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;
extern const TTypeInfo kTDrawPanelEventTypeInfo;

class TStatusBar : public TCustomControl
{
public:
    // Aligned to the bottom, 19 high, clBtnFace, in the status font.
    explicit TStatusBar(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    TStatusPanels* Panels() noexcept { return &m_panels; }
    void SetPanels(TStatusPanels* value) { m_panels.Assign(value); }
    bool SimplePanel() const noexcept { return m_simplePanel; }
    void SetSimplePanel(bool value);
    const AnsiString& SimpleText() const noexcept { return m_simpleText; }
    void SetSimpleText(const AnsiString& value);
    bool AutoHint() const noexcept { return m_autoHint; }
    void SetAutoHint(bool value) { m_autoHint = value; }
    bool SizeGrip() const noexcept { return m_sizeGrip; }
    void SetSizeGrip(bool value) { m_sizeGrip = value; }
    // True: the font is the status font of the non-client metrics, taken again when
    // set true; a change of Font sets it false.
    bool UseSystemFont() const noexcept { return m_useSystemFont; }
    void SetUseSystemFont(bool value);

    // The rectangle of panel `index` in the client area as painted (the simple panel's
    // for -1).
    TRect PanelRect(int index);

    // With AutoHint a THintAction's hint goes to OnHint when set, else into SimpleText
    // (with SimplePanel or no panels) or the first panel.
    bool ExecuteAction(TBasicAction* action) override;

    TNotifyEvent OnHint;
    TDrawPanelEvent OnDrawPanel;

protected:
    void Paint() override;
    virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);
    void CMFontChanged(TMessage& message);

private:
    void TakeSystemFont_();
    void DrawText_(const AnsiString& text, TAlignment alignment, TRect rect);

    TStatusPanels m_panels;
    AnsiString m_simpleText;
    bool m_simplePanel = false;
    bool m_autoHint = false;
    bool m_sizeGrip = true;
    bool m_useSystemFont = true;
    bool m_takingFont = false;
};

} // namespace Vcl
