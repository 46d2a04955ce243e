// The rich-text kit's editor: the caret, typing and the editing calls, each an undo
// step, with update brackets and counted events.
//
// Every editing call first asks BeforeChange(false) (false when ReadOnly, else
// OnChanging's CanEdit) and does nothing when it answers false. A change records one
// undo step (the document as it was before it), formats, puts the caret and ends with
// DoChange: OnChange once, the redo list cleared unless asked not to.
//
// Events are raised once per call, key, click or update bracket, after it, and only
// for what changed: OnCaretMove for the caret's (item, offset), OnSelect for the
// selection's ends, the style-changed events for CurTextStyleNo and CurParaStyleNo.
#pragma once

#include "platform/richview/richview.h"
#include "platform/richview/rvundo.h"

#include <memory>
#include <vector>

namespace RichView {

enum class TRVEditorOption
{
    rvoClearTagOnStyleApp,
    rvoCtrlJumps,
    rvoDoNotWantReturns,
    rvoDoNotWantShiftReturns,
    rvoWantTabs,
    rvoAutoSwitchLang,
    rvoHideReadOnlyCaret,
    rvoNoImageResize,
    rvoNoCaretHighlightJumps
};
using enum TRVEditorOption;
using TRVEditorOptions = Vcl::Set<TRVEditorOption>;

enum class TRVGetOutDirection
{
    rvdLeft,
    rvdUp,
    rvdRight,
    rvdDown
};
using enum TRVGetOutDirection;

using TRVChangingEvent = Vcl::TEvent<void(Vcl::TObject* Sender, bool& CanEdit)>;
using TRVOnCaretGetOutEvent = Vcl::TEvent<void(Vcl::TObject* Sender, TRVGetOutDirection Direction)>;
using TRVStyleConversionEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, int StyleNo, int UserData, bool AppliedToText, int& NewStyleNo)>;

struct TRVUndoStep;
struct TRVSnapshot;

class TCustomRichViewEdit : public TCustomRichView
{
public:
    explicit TCustomRichViewEdit(Vcl::TComponent* owner);
    ~TCustomRichViewEdit() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    bool ReadOnly() const noexcept { return m_readOnly; }
    void SetReadOnly(bool value);
    TRVEditorOptions EditorOptions() const noexcept { return m_editorOptions; }
    void SetEditorOptions(TRVEditorOptions value) { m_editorOptions = value; }
    TCustomRichViewEdit* TopLevelEditor() { return this; }

    // ---- the caret ----
    // The selection's end.
    int GetCurItemNo() const;
    int GetOffsetInCurItem() const;
    int CurTextStyleNo() const noexcept { return m_curTextStyle; }
    int GetCurTextStyleNo() const noexcept { return m_curTextStyle; }
    void SetCurTextStyleNo(int value);
    int CurParaStyleNo() const;
    int GetCurParaStyleNo() const { return CurParaStyleNo(); }

    // ---- changing ----
    // False when ReadOnly, else OnChanging's answer (true when unassigned).
    bool BeforeChange(bool fromOutside);
    // OnChange, and the redo list cleared when `clearRedo`.
    void DoChange(bool clearRedo);
    bool CanDelete();

    void InsertText(const AnsiString& text, bool caretBefore = false);
    void InsertTextW(const WideString& text, bool caretBefore = false);
    void InsertStringTag(const AnsiString& text, TRVTag tag);
    void InsertStringWTag(const WideString& text, TRVTag tag);
    void InsertBreak(int width, TRVBreakStyle style, TColor color);
    virtual void DeleteSelection();
    void ApplyTextStyle(int styleNo);
    void ApplyParaStyle(int paraNo);
    void ApplyStyleConversion(int userData);
    void ApplyParaStyleConversion(int userData);
    void ApplyListStyle(int listNo, int level, int startFrom, bool useStartFrom, bool recursive);
    void RemoveLists(bool recursive);
    void SetItemTagEd(int itemNo, TRVTag tag);
    void SetItemTextEd(int itemNo, const AnsiString& text);
    void SetItemTextEdW(int itemNo, const WideString& text);
    void SetCheckpointInfoEd(int itemNo, TRVTag tag, const AnsiString& name, bool raiseEvent);
    void RemoveCheckpointEd(int itemNo);
    void SetBreakInfoEd(int itemNo, int width, TRVBreakStyle style, TColor color);
    void SetItemExtraIntPropertyEd(int itemNo, TRVExtraItemProperty prop, int value);
    // The first item of startItem's paragraph and the last of endItem's.
    void ExpandToPara(int startItem, int endItem, int& firstItem, int& lastItem) const;

    // ---- RTF ----
    // At the caret, replacing the selection, as one undo step "Insert": the first
    // paragraph read joins the caret's paragraph and the last one continues with the
    // rest of it. A text that is not RTF, or that is refused for nesting, inserts
    // nothing and answers false.
    bool InsertRTFFromStreamEd(Vcl::TStream* stream);

    // ---- clipboard ----
    // Copy puts the selection as "Rich Text Format" (rvoAutoCopyRTF), CF_UNICODETEXT
    // (rvoAutoCopyUnicodeText) and CF_TEXT (rvoAutoCopyText), in that order, each
    // ending with a NUL; CutDef copies and deletes as one step "Cut". Paste inserts the
    // first of those the clipboard holds; PasteRTF and PasteText take only theirs.
    // The kit has no clipboard format of its own: CanPasteRVF is false.
    virtual void Copy();
    void CopyDef() { Copy(); }
    virtual void CutDef();
    virtual void Paste();
    void PasteRTF();
    void PasteText();
    virtual bool CanPaste();
    bool CanPasteRTF();
    bool CanPasteRVF() { return false; }

    // ---- update brackets ----
    void BeginUpdate();
    void EndUpdate();

    // ---- undo ----
    TRVUndoType UndoAction() const;
    TRVUndoType RedoAction() const;
    AnsiString UndoName() const;
    AnsiString RedoName() const;
    // The captions, the next undo first.
    std::vector<AnsiString> UndoList() const;
    virtual void Undo();
    virtual void Redo();
    void ClearUndo();
    int UndoLimit() const noexcept { return m_undoLimit; }
    void SetUndoLimit(int value);
    // Name the group that the next change opens; ignored inside an open group.
    void BeginUndoGroup(TRVUndoType type);
    void BeginUndoCustomGroup(const AnsiString& caption);
    void SetUndoGroupMode(bool grouping);

    Vcl::TNotifyEvent OnChange;
    TRVChangingEvent OnChanging;
    Vcl::TNotifyEvent OnCaretMove;
    TRVOnCaretGetOutEvent OnCaretGetOut;
    Vcl::TNotifyEvent OnCurTextStyleChanged;
    Vcl::TNotifyEvent OnCurParaStyleChanged;
    TRVStyleConversionEvent OnStyleConversion;
    TRVStyleConversionEvent OnParaStyleConversion;

    void Format() override;

protected:
    void KeyDown(std::uint16_t& key, Vcl::TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y) override;
    void MouseMove(Vcl::TShiftState shift, int x, int y) override;
    void MouseUp(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y) override;
    void DblClick() override;
    void WndProc(Vcl::TMessage& message) override;
    void SelectionChanged() override;
    void Scrolled_() override;

private:
    friend class TRVCallScope;
    // Brackets every public call: the events and formatting happen when the outermost
    // one ends.
    void EnterCall_();
    void LeaveCall_();
    // One change: refused by BeforeChange, or run with its undo step. `edit` answers
    // whether it changed anything; an exception restores the document first.
    template <class F>
    bool Change_(TRVUndoType type, F&& edit, bool typing = false, bool clearRedo = true);
    // The paragraphs a change at the selection can touch: those from the selection's
    // start to its end and one more on each side (a join takes a neighbour in).
    void ChangeRange_(int& first, int& last) const;
    // Items first ... last (a Count still to be set once the change is made).
    std::unique_ptr<TRVSnapshot> Take_(int first, int last) const;
    // The items first ... first + count - 1 are new (they were oldCount): formatted
    // alone when nothing else changed since the last format.
    void MarkDirty_(int first, int count, int oldCount);
    void Restore_(const TRVSnapshot& snapshot);
    void Replay_(std::vector<std::unique_ptr<TRVUndoStep>>& from,
                 std::vector<std::unique_ptr<TRVUndoStep>>& to);
    void Record_(TRVUndoType type, const AnsiString& caption, std::unique_ptr<TRVSnapshot> before,
                 bool typing);
    void EnsureItem_();
    void CaretMovedByHand_();
    void UpdateCaret_();
    void ScrollToCaret_();
    void FollowCaretStyle_();
    void SetCaret_(int itemNo, int offset, bool extend);

    // The document operations behind the calls (no undo, no events).
    int SplitAt_(int itemNo, int offset);
    void DeleteRange_(int s0, int o0, int s1, int o1);
    bool InsertPlain_(const WideString& text, bool newItems, TRVTag tag, bool caretBefore);
    void BreakParagraph_(bool lineBreak);
    void RemoveStrayEmpties_();
    void StyleSelection_(const std::function<int(int)>& newStyle, bool clearTags);
    void ParagraphRange_(int& first, int& last) const;
    bool DeleteChar_(bool forward, bool word);
    void MoveCaret_(std::uint16_t key, bool ctrl, bool shift);
    void InsertTextAny_(const WideString& text, bool caretBefore, bool typing);

    bool m_readOnly = false;
    TRVEditorOptions m_editorOptions;
    int m_curTextStyle = 0;
    int m_undoLimit = -1;
    std::vector<std::unique_ptr<TRVUndoStep>> m_undo;
    std::vector<std::unique_ptr<TRVUndoStep>> m_redo;
    bool m_typingOpen = false; // the last undo step takes further typed characters
    int m_groupDepth = 0;
    bool m_groupOpen = false; // the current group has its step
    TRVUndoType m_groupType = rvutNone;
    AnsiString m_groupCaption;
    bool m_groupNamed = false;
    int m_callDepth = 0;
    int m_updateLevel = 0;
    bool m_changed = false;
    bool m_needFormat = false;
    int m_dirtyFirst = -1; // -1: everything
    int m_dirtyCount = 0;
    int m_dirtyOld = 0;
    // The state at the start of the outermost call or bracket.
    int m_saved[6] = {};
    int m_savedTextStyle = 0;
    int m_savedParaStyle = 0;
    int m_caretX = -1;   // kept by Up and Down
    char16_t m_char = 0; // the WM_CHAR being handled
    bool m_mouseSelecting = false;
};

class TRichViewEdit : public TCustomRichViewEdit
{
public:
    explicit TRichViewEdit(Vcl::TComponent* owner);
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
};

} // namespace RichView
