// What the editor's units share: an undo step (the document as it was) and the
// bracket every public call runs in.
#pragma once

#include "platform/richview/rvedit.h"

#include "rv_items.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace RichView {

// What a reader sets of a run's look beyond its face and size: the attributes, the
// colours (none: the automatic text colour, no back colour) and no hover colours.
inline void RVSetRunLook(TFontInfo& look, bool bold, bool italic, bool underline, bool strike,
                         std::optional<TColor> colour, std::optional<TColor> back)
{
    TFontStyles fs;
    if (bold)
        fs.Include(Vcl::fsBold);
    if (italic)
        fs.Include(Vcl::fsItalic);
    if (underline)
        fs.Include(Vcl::fsUnderline);
    if (strike)
        fs.Include(Vcl::fsStrikeOut);
    look.SetStyle(fs);
    look.SetStyleEx({});
    look.SetColor(colour ? *colour : Vcl::clWindowText);
    look.SetBackColor(back ? *back : Vcl::clNone);
    look.SetHoverColor(Vcl::clNone);
    look.SetHoverBackColor(Vcl::clNone);
}

// The text style of the sheet equal to `look` under `mask`, else `look` added as a
// new style (not standard): how every reader and the actions map a look onto the sheet.
inline int RVFindOrAddTextStyle(TRVStyle& sheet, const TFontInfo& look, TRVFontInfoProperties mask)
{
    TFontInfos& styles = *sheet.TextStyles();
    const int found = styles.FindSuchStyle(0, &look, mask);
    if (found >= 0)
        return found;
    TFontInfo* added = styles.Add();
    added->Assign(const_cast<TFontInfo*>(&look));
    added->SetStandard(false);
    return styles.Count() - 1;
}

// A run of the document's items (whole paragraphs), its checkpoints' data, the
// selection and the current text style. Restoring puts Items in place of the Count
// items from First that the document holds by then.
struct TRVSnapshot
{
    int First = 0;
    int Count = 0;
    std::vector<TRVItem> Items;
    std::vector<std::pair<TRVCheckpoint*, TRVCheckpoint>> Checkpoints;
    TRVCheckpoint* Pending = nullptr;
    int Selection[4] = {};
    int CurTextStyle = 0;
};

struct TRVUndoStep
{
    TRVUndoType Type = rvutNone;
    AnsiString Caption;
    // Undo restores it; for a redo step, the document after the step.
    std::unique_ptr<TRVSnapshot> State;
    // Where a typing step's caret stands after its last character: typing merges only
    // while the caret is still there.
    int TypingItem = -1;
    int TypingOffset = -1;
};

// The bracket of one public call: the events, the formatting and the caret follow
// when the outermost call (or update bracket) ends.
class TRVCallScope
{
public:
    explicit TRVCallScope(TCustomRichViewEdit& editor)
        : m_editor(editor), m_exceptions(std::uncaught_exceptions())
    {
        m_editor.EnterCall_();
    }
    ~TRVCallScope() noexcept(false)
    {
        if (std::uncaught_exceptions() > m_exceptions) {
            --m_editor.m_callDepth;
            return;
        }
        m_editor.LeaveCall_();
    }
    TRVCallScope(const TRVCallScope&) = delete;
    TRVCallScope& operator=(const TRVCallScope&) = delete;

private:
    TCustomRichViewEdit& m_editor;
    int m_exceptions;
};

template <class F>
bool TCustomRichViewEdit::Change_(TRVUndoType type, F&& edit, bool typing, bool clearRedo)
{
    TRVCallScope scope(*this);
    if (!BeforeChange(false))
        return false;
    EnsureItem_();
    int first = 0, last = 0;
    ChangeRange_(first, last);
    std::unique_ptr<TRVSnapshot> before = Take_(first, last);
    const int count = ItemCount();
    bool changed = false;
    try {
        changed = edit();
    } catch (...) {
        before->Count = last - first + 1 + ItemCount() - count;
        Restore_(*before);
        throw;
    }
    before->Count = last - first + 1 + ItemCount() - count;
    if (!changed)
        return false;
    MarkDirty_(before->First, before->Count, static_cast<int>(before->Items.size()));
    Record_(type, RVUndoCaption(type), std::move(before), typing);
    m_needFormat = true;
    DoChange(clearRedo);
    return true;
}

} // namespace RichView
