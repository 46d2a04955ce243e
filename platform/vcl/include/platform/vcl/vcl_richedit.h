// TCustomRichEdit and TRichEdit: a memo over the rich edit's "RichEdit20W" class,
// with the selection's character formats and the paragraph's alignment and
// numbering read and set through the window.
//
// The rich edit's library is loaded with the first window and kept for the process.
// The event mask is ENM_CHANGE | ENM_SELCHANGE from the window's making on: EN_CHANGE
// reaches OnChange (as the memo's), EN_SELCHANGE OnSelectionChange.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_graphicsobjects.h"
#include "platform/vcl/vcl_memo.h"

#include <platform/richedit.h>

namespace Vcl {

class TCustomRichEdit;

// The character formats of the rich edit's selection (reading answers the first
// character's where they differ).
class TTextAttributes : public TPersistent
{
public:
    explicit TTextAttributes(TCustomRichEdit* richEdit) : m_richEdit(richEdit) {}

    static TClass ClassInfo();
    TClass ClassType() const override;

    TFontStyles Style();
    void SetStyle(TFontStyles value);
    AnsiString Name();
    void SetName(const AnsiString& value);
    // In points.
    int Size();
    void SetSize(int value);
    TColor Color();
    void SetColor(TColor value);

private:
    void Get_(platform::CHARFORMAT2W& format);
    void Set_(platform::CHARFORMAT2W& format);

    TCustomRichEdit* m_richEdit;
};

enum class TNumberingStyle
{
    nsNone,
    nsBullet
};
using enum TNumberingStyle;

// The formats of the paragraph the selection begins in.
class TParaAttributes : public TPersistent
{
public:
    explicit TParaAttributes(TCustomRichEdit* richEdit) : m_richEdit(richEdit) {}

    static TClass ClassInfo();
    TClass ClassType() const override;

    TAlignment Alignment();
    void SetAlignment(TAlignment value);
    TNumberingStyle Numbering();
    void SetNumbering(TNumberingStyle value);

private:
    TCustomRichEdit* m_richEdit;
};

class TCustomRichEdit : public TCustomMemo
{
public:
    explicit TCustomRichEdit(TComponent* owner);
    ~TCustomRichEdit() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Lines are read and written as plain text (else as RTF) by files and streams.
    bool PlainText() const noexcept { return m_plainText; }
    void SetPlainText(bool value) { m_plainText = value; }
    TTextAttributes* SelAttributes() noexcept { return &m_selAttributes; }
    TParaAttributes* Paragraph() noexcept { return &m_paragraph; }

    TNotifyEvent OnSelectionChange;

protected:
    virtual void SelectionChange();
    bool SetTextNotifies() override { return true; }
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void CNNotify(TMessage& message);

private:
    TTextAttributes m_selAttributes{this};
    TParaAttributes m_paragraph{this};
    bool m_plainText = false;
};

class TRichEdit : public TCustomRichEdit
{
public:
    using TCustomRichEdit::TCustomRichEdit;
    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl
