// TCustomMemo and TMemo: a multi-line "Edit" whose Lines read and write the window.
//
// Lines over a window: Count from EM_GETLINECOUNT (an empty last line not counted),
// Strings[i] from EM_LINELENGTH then EM_GETLINE, so a line of any length reads back
// whole; changes by EM_SETSEL and EM_REPLACESEL at EM_LINEINDEX. Text has CR LF after
// each line; setting it turns lone CR and lone LF into CR LF. Without a window the
// lines are the text the object keeps, which the window takes when it is made.
// Reading a line beyond the last answers ""; writing, inserting or deleting one
// raises EStringListError "List index out of bounds (%d)".
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_edit.h"
#include "platform/vcl/vcl_strings.h"

#include <memory>

namespace Vcl {

enum class TScrollStyle
{
    ssNone,
    ssHorizontal,
    ssVertical,
    ssBoth
};
using enum TScrollStyle;
extern const TTypeInfo kTScrollStyleTypeInfo;

class TCustomMemo;

// The lines of a memo.
class TMemoStrings : public TStrings
{
public:
    explicit TMemoStrings(TCustomMemo* memo) : m_memo(memo) {}

    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, const AnsiString& s) override;
    AnsiString GetTextStr() const override;
    void SetTextStr(const AnsiString& text) override;

protected:
    AnsiString Get(int index) const override;
    int GetCount() const override;
    void Put(int index, const AnsiString& s) override;
    void SetUpdateState(bool updating) override;

private:
    TCustomMemo* m_memo;
};

class TCustomMemo : public TCustomEdit
{
public:
    // 185 x 89, no AutoSize, WordWrap and WantReturns.
    explicit TCustomMemo(TComponent* owner);
    ~TCustomMemo() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TStrings* Lines() noexcept { return m_lines.get(); }
    void SetLines(TStrings* value) { m_lines->Assign(value); }
    TAlignment Alignment() const noexcept { return m_alignment; }
    void SetAlignment(TAlignment value);
    TScrollStyle ScrollBars() const noexcept { return m_scrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool WantReturns() const noexcept { return m_wantReturns; }
    void SetWantReturns(bool value);
    bool WantTabs() const noexcept { return m_wantTabs; }
    void SetWantTabs(bool value) { m_wantTabs = value; }
    bool WordWrap() const noexcept { return m_wordWrap; }
    void SetWordWrap(bool value);
    // The caret's line (y) and column (x).
    TPoint CaretPos();
    void SetCaretPos(TPoint value);

    TStrings* GetLines_() { return m_lines.get(); }

protected:
    void CreateParams(TCreateParams& params) override;
    void KeyPress(char& key) override;
    void WMGetDlgCode(TMessage& message);

private:
    std::unique_ptr<TMemoStrings> m_lines;
    TAlignment m_alignment = taLeftJustify;
    TScrollStyle m_scrollBars = ssNone;
    bool m_wantReturns = true;
    bool m_wantTabs = false;
    bool m_wordWrap = true;
};

class TMemo : public TCustomMemo
{
public:
    using TCustomMemo::TCustomMemo;
    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl
