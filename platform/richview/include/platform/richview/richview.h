// The rich-text kit's document view: a flat list of items (texts of a text style,
// breaks, list markers), each with a paragraph style, paragraph and line flags, a tag,
// a name, a checkpoint and extra properties, and a selection between two positions.
//
// The items, positions and selection work without a window; the view lays the
// document out into lines (Format), paints and scrolls it, and the editor
// (rvedit.h) changes it with undo.
//
// Items: 0 ... ItemCount() - 1 (LineCount() is the same number under its older name,
// never a count of display lines). Item 0 always begins a paragraph, a list marker
// always begins its paragraph, and every item of a paragraph carries the paragraph's
// style number. The building calls never merge items.
//
// Positions: (item, offset). A text item of n characters has offsets 1 ... n + 1
// (offset k stands before its k-th character); any other item has 0 (before) and 1
// (after). The selection runs from its start (the anchor) to its end (the caret); a
// backward selection has its end before its start. Every change of it raises OnSelect
// once.
//
// Errors: an item number outside 0 ... ItemCount() - 1 raises ERichViewError "Item
// index out of bounds (%d)", a style number outside the sheet "Style index out of
// bounds (%d)"; a missing style sheet is a programming error (an assertion).
#pragma once

#include "platform/richview/rverror.h"
#include "platform/richview/rvformats.h"
#include "platform/richview/rvitem.h"
#include "platform/richview/rvstyle.h"

#include "platform/vcl/controls.h"
#include "platform/vcl/vcl_scrolling.h"

#include <memory>
#include <string>

namespace RichView {

using Vcl::WideString;

enum class TRVOption
{
    rvoAllowSelection,
    rvoSingleClick,
    rvoScrollToEnd,
    rvoClientTextWidth,
    rvoShowCheckpoints,
    rvoShowPageBreaks,
    rvoShowSpecialCharacters, // paragraph marks
    rvoTagsArePChars,         // tags are owned zero-terminated 8-bit strings
    rvoAutoCopyText,
    rvoAutoCopyRTF,
    rvoAutoCopyRVF,
    rvoAutoCopyUnicodeText,
    rvoAutoCopyImage,
    rvoFormatInvalidate,
    rvoDblClickSelectsWord,
    rvoRClickDeselects,
    rvoDisallowDrag,
    rvoShowItemHints
};
using enum TRVOption;
using TRVOptions = Vcl::Set<TRVOption>;

// The document's state flags. Members 10 and 14 keep their places: callers set them by
// position.
enum class TRVStateFlag
{
    rvstMakingSelection,
    rvstLineSelection,
    rvstDrawHover,
    rvstSkipFormatting,
    rvstFormatting,
    rvstIgnoreNextMouseDown,
    rvstChangingStyle,
    rvstCompletelySelected,
    rvstClearing,
    rvstDoNotMoveChildren,
    rvstIgnoreNextChar, // the next WM_CHAR was handled as its key
    rvstDragging,
    rvstEditing,
    rvstLoading,
    rvstNoScroll, // SetNoScroll, RVScrollLock
    rvstInvalidSelection
};
using enum TRVStateFlag;
using TRVState = Vcl::Set<TRVStateFlag>;

enum class TRVReaderUnicode
{
    rvruMixed,
    rvruNoUnicode,
    rvruOnlyUnicode
};
using enum TRVReaderUnicode;

enum class TRVReaderStyleMode
{
    rvrsUseSpecified,
    rvrsUseClosest,
    rvrsAddIfNeeded
};
using enum TRVReaderStyleMode;

// How the RTF reader maps what it reads onto the sheet.
struct TRVRTFReaderProperties
{
    TRVReaderUnicode UnicodeMode = rvruMixed;
    TRVReaderStyleMode TextStyleMode = rvrsUseClosest;
    TRVReaderStyleMode ParaStyleMode = rvrsUseClosest;
    // The styles of rvrsUseSpecified.
    int TextStyleNo = 0;
    int ParaStyleNo = 0;
};

// A document's item data, as callers see it: the items themselves are the kit's own.
struct TRVDocumentData
{
    virtual ~TRVDocumentData();
    // Whether a deletion must be left to the kit's own deletion alone. The kit knows no
    // item that needs it, so it answers false.
    virtual bool IsPlainDeleteRequired() const;
};
struct TRVItemData;
struct TRVLayout;
class TRVMeasure;

using TJumpEvent = Vcl::TEvent<void(Vcl::TObject* Sender, int id)>;
using TRVItemHintEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, TRVDocumentData* RVData, int ItemNo, WideString& HintText)>;

class TCustomRichView : public Vcl::TCustomControl
{
public:
    explicit TCustomRichView(Vcl::TComponent* owner);
    ~TCustomRichView() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // ---- sheet, options, state ----

    TRVStyle* Style() const noexcept { return m_style; }
    void SetStyle(TRVStyle* style);
    TRVOptions Options() const noexcept { return m_options; }
    // Switching rvoTagsArePChars while an item or checkpoint holds a tag raises
    // "Cannot change tag mode of a non-empty document" and changes nothing.
    void SetOptions(TRVOptions options);
    TRVRTFReaderProperties& RTFReadProperties() noexcept { return m_rtfReadProperties; }
    TRVState& State() noexcept { return m_state; }

    // ---- items ----

    int ItemCount() const;
    int LineCount() const { return ItemCount(); }
    int GetItemStyle(int itemNo) const;
    // The text in either width: a text item of a Unicode style keeps UTF-16, another
    // one Windows-1252 bytes, each converted when asked in the other width (characters
    // 1252 cannot hold become "?"). Empty for other items; setting their text is
    // ignored.
    AnsiString GetItemText(int itemNo) const;
    WideString GetItemTextW(int itemNo) const;
    void SetItemText(int itemNo, const AnsiString& text);
    void SetItemTextW(int itemNo, const WideString& text);
    int GetItemPara(int itemNo) const;
    bool IsParaStart(int itemNo) const;
    bool IsFromNewLine(int itemNo) const;
    TRVTag GetItemTag(int itemNo) const;
    // With rvoTagsArePChars the item takes over `tag` (a StrNew copy or 0) and frees
    // the one it held.
    void SetItemTag(int itemNo, TRVTag tag);
    const AnsiString& GetItemName(int itemNo) const;
    void SetItemName(int itemNo, const AnsiString& name);
    // False for an item that is not a break.
    bool GetBreakInfo(int itemNo, int& width, TRVBreakStyle& style, TColor& color) const;
    bool SetBreakInfo(int itemNo, int width, TRVBreakStyle style, TColor color);
    // The marker item that begins the paragraph of `itemNo`, with its list style,
    // level, start value and whether that value is used; -1 when the paragraph is no
    // list paragraph.
    int GetListMarkerInfo(int itemNo, int& listNo, int& level, int& startFrom, bool& useStartFrom) const;
    // The marker's text ("1.", "ii.", the bullet's character) as the document numbers
    // it; empty for an item that is no marker.
    AnsiString GetListMarkerText(int itemNo) const;
    bool GetItemExtraIntProperty(int itemNo, TRVExtraItemProperty prop, int& value) const;
    bool SetItemExtraIntProperty(int itemNo, TRVExtraItemProperty prop, int value);

    // ---- building (no undo) ----

    void Clear();
    // A text item. paraNo -1 continues the last paragraph (item 0 starts one with
    // paragraph style 0), 0 or more starts a new paragraph of that style.
    void AddNL(const AnsiString& text, int styleNo, int paraNo);
    void AddNLW(const WideString& text, int styleNo, int paraNo);
    void AddNLTag(const AnsiString& text, int styleNo, int paraNo, TRVTag tag);
    void AddNLWTag(const WideString& text, int styleNo, int paraNo, TRVTag tag);
    // CR LF, CR or LF in `text` start a new paragraph of otherParaNo.
    void AddTextNL(const AnsiString& text, int styleNo, int firstParaNo, int otherParaNo);
    void AddTextNLW(const WideString& text, int styleNo, int firstParaNo, int otherParaNo);
    // A horizontal line in a paragraph of its own (width 1, a plain line, clNone: the
    // text colour of style 0); the item after it begins a new paragraph.
    void AddBreak();
    void AddBreakEx(int width, TRVBreakStyle style, TColor color);
    void AddBreakExTag(int width, TRVBreakStyle style, TColor color, TRVTag tag);
    // With itemNo -1 a marker beginning a new paragraph at the end of the document;
    // with a marker's number, changes it. Answers the marker's number, or -1 for an
    // item that is no marker.
    int SetListMarkerInfo(int itemNo, int listNo, int level, int startFrom, int paraNo, bool useStartFrom);
    // Copies the items (with tags and checkpoints of their own) of a document in the
    // same tag mode whose style numbers this sheet has.
    void AppendFrom(TCustomRichView* source);
    // Deletes `count` items from `firstItemNo` (clamped to the end), except those with
    // rvepDeleteProtect; a survivor or the next item takes over a deleted paragraph
    // start.
    void DeleteItems(int firstItemNo, int count);
    // Deletes the whole paragraphs of items firstItemNo ... lastItemNo.
    void DeleteParas(int firstItemNo, int lastItemNo);

    // ---- checkpoints ----

    // A checkpoint on the next item added (at the end of the document until then);
    // answers the number of checkpoints before it.
    int AddNamedCheckpoint(const AnsiString& name);
    int AddNamedCheckpointEx(const AnsiString& name, bool raiseEvent);
    // Gives item `itemNo` a checkpoint or changes its data; the tag as SetItemTag.
    void SetCheckpointInfo(int itemNo, TRVTag tag, const AnsiString& name, bool raiseEvent);
    void RemoveCheckpoint(int itemNo);
    TCheckpointData GetItemCheckpoint(int itemNo) const;
    // Names compare byte by byte, case-sensitively; null when none has the name.
    TCheckpointData FindCheckpointByName(const AnsiString& name) const;
    int GetCheckpointItemNo(TCheckpointData checkpoint) const;
    void GetCheckpointInfo(TCheckpointData checkpoint, TRVTag& tag, AnsiString& name, bool& raiseEvent) const;

    // ---- positions and the selection ----

    int GetOffsBeforeItem(int itemNo) const;
    int GetOffsAfterItem(int itemNo) const;
    // All four -1 for an empty document; ordered when `normalize`.
    void GetSelectionBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
                            bool normalize) const;
    // Item numbers are clamped to the document, offsets to their item's range.
    void SetSelectionBounds(int startItemNo, int startOffs, int endItemNo, int endOffs);
    bool SelectionExists() const;
    void Deselect();
    void SelectAll();
    // The text between two ordered positions: CR LF before every item that begins a
    // line, nothing for a break, a list marker as its text and a tab.
    WideString GetRangeTextW(int startItemNo, int startOffs, int endItemNo, int endOffs) const;
    AnsiString GetSelText() const;
    WideString GetSelTextW() const;
    Vcl::TNotifyEvent OnSelect;

    // ---- layout, painting and scrolling ----
    //
    // Document coordinates: x from the control's left edge, y from the top of the top
    // margin; the client shows them from VScrollPos down. Lines wrap at the client
    // width less the margins and the paragraph's indents.

    // Lays out every item (and makes an empty editor's empty line); Reformat and
    // FormatTail keep the scroll position. Refresh formats and repaints.
    virtual void Format();
    void Reformat();
    void FormatTail() { Reformat(); }
    void Refresh();
    int LeftMargin() const noexcept { return m_margins[0]; }
    void SetLeftMargin(int value);
    int TopMargin() const noexcept { return m_margins[1]; }
    void SetTopMargin(int value);
    int RightMargin() const noexcept { return m_margins[2]; }
    void SetRightMargin(int value);
    int BottomMargin() const noexcept { return m_margins[3]; }
    void SetBottomMargin(int value);
    // clNone (the default) paints the sheet's Color.
    TColor BackgroundColor() const;
    Vcl::TBorderStyle BorderStyle() const noexcept { return m_borderStyle; }
    void SetBorderStyle(Vcl::TBorderStyle value);
    bool VScrollVisible() const noexcept { return m_vScrollVisible; }
    // Hiding the bar keeps the position.
    void SetVScrollVisible(bool value);
    bool HScrollVisible() const noexcept { return m_hScrollVisible; }
    void SetHScrollVisible(bool value) { m_hScrollVisible = value; }
    int VScrollPos() const noexcept { return m_vScrollPos; }
    void SetVScrollPos(int value) { ScrollTo(value); }
    // The largest position: DocumentHeight less the client height, at least 0.
    int VScrollMax();
    int VSmallStep() const noexcept { return m_vSmallStep; }
    void SetVSmallStep(int value) { m_vSmallStep = value > 0 ? value : 1; }
    void ScrollTo(int y);
    int DocumentHeight() const;
    // The document coordinates of the item's first piece; false before the first
    // Format or for an item number outside the document.
    bool GetItemCoords(int itemNo, int& left, int& top) const;
    // The 1-based display line of a position (0 before the first Format).
    int GetLineNo(int itemNo, int offset) const;
    // Every text item of a Jump style is a jump point, numbered in document order.
    int GetJumpPointItemNo(int id) const;
    bool GetJumpPointLocation(int id, TRVDocumentData*& rvData, int& itemNo);
    TRVDocumentData* RVData();
    // The whole client area as painted, without the caret, at (x, y) of `dc`.
    void PaintTo(platform::HDC dc, int x, int y);
    TJumpEvent OnJump;
    TRVItemHintEvent OnItemHint;

    // ---- RTF ----
    //
    // Reading appends at the end of the document, without undo, mapping runs,
    // paragraphs and lists onto the sheet as RTFReadProperties says. A text that does
    // not start with "{\rtf" answers false and changes nothing; one refused for nesting
    // keeps what was read before and answers false. A stream that fails raises
    // EReadError / EWriteError.
    bool LoadRTFFromStream(Vcl::TStream* stream);
    bool LoadRTF(const AnsiString& fileName);
    bool SaveRTFToStream(Vcl::TStream* stream, bool selectionOnly);
    bool SaveRTF(const AnsiString& fileName, bool selectionOnly);
    TRVReadHyperlinkEvent OnReadHyperlink;
    TRVWriteHyperlinkEvent OnWriteHyperlink;

    // ---- plain text ----
    //
    // Paragraphs and line breaks end with CR LF (none after the last), a list marker
    // is its text and a tab, a break `lineWidth` hyphens on a line of its own (left out
    // with `textOnly`). SaveTextToStream writes Windows-1252, SaveTextToStreamW UTF-16
    // little-endian without a byte-order mark. `path` is where pictures would go
    // (none are written). Loading appends: CR LF, CR and LF end paragraphs of paraNo
    // (line breaks with `asSingleParagraph`).
    bool SaveTextToStream(const AnsiString& path, Vcl::TStream* stream, int lineWidth, bool selectionOnly,
                          bool textOnly);
    bool SaveTextToStreamW(const AnsiString& path, Vcl::TStream* stream, int lineWidth, bool selectionOnly,
                           bool textOnly);
    bool LoadText(const AnsiString& fileName, int styleNo, int paraNo, bool asSingleParagraph);
    bool LoadTextFromStreamW(Vcl::TStream* stream, int styleNo, int paraNo, bool asSingleParagraph);

    // ---- HTML ----
    //
    // Paragraphs as <div>, lists as <ul>/<ol> of <li>, breaks as <hr>, runs in <font>
    // with the attributes that differ from text style 0 and <b>, <i>, <u>, <s>, <sub>,
    // <sup>, links as <a href>; each block ends with CR LF. The markup is fixed: the
    // system turns it into other markup by plain replacements. Without rvsoUTF8 the
    // text is 7-bit, every character above 127 a numeric reference. The sheet's CSS
    // is in the head of a full page.
    bool SaveHTMLToStreamEx(Vcl::TStream* stream, const AnsiString& path, const AnsiString& title,
                            const AnsiString& imagesPrefix, const AnsiString& extraStyles,
                            const AnsiString& externalCSS, const AnsiString& cpPrefix,
                            TRVSaveOptions options);
    bool SaveHTMLToStream(Vcl::TStream* stream, const AnsiString& path, const AnsiString& title,
                          const AnsiString& imagesPrefix, TRVSaveOptions options);

    // ---- for the kit's units ----
    // The position's caret rectangle in document coordinates; false before Format.
    bool _CaretRect(int itemNo, int offset, int& x, int& top, int& height) const;
    // The position nearest to a document point.
    void _PositionAt(int x, int y, int& itemNo, int& offset) const;
    // The display line of a position (0-based) and how many there are.
    int _LineOf(int itemNo, int offset) const;
    int _LineCount() const;
    // A line's document rectangle (its pieces' extent; top and height of the line).
    Vcl::TRect _LineRect(int line) const;
    // The jump text item under a client point, or -1.
    int _JumpItemAt(int x, int y) const;
    bool _Formatted() const;
    // Forgets the words' widths measured so far (the sheet's change notice does too).
    void _ForgetWidths();
    // Items first ... first + count - 1, whole paragraphs, replaced oldCount items
    // since the last format: only they are laid out again (everything when the
    // layout does not match).
    void _FormatItems(int first, int count, int oldCount);

    // The document's items, for the kit's own units.
    TRVItemData& _Data() { return *m_data; }
    const TRVItemData& _Data() const { return *m_data; }
    // Some item uses a style numbered first ... last.
    bool _UsesTextStyle(int first, int last) const;
    bool _UsesParaStyle(int first, int last) const;
    bool _UsesListStyle(int first, int last) const;
    // The sheet or one of its styles changed.
    void _StyleChanged() { DoStyleChanged(); }

protected:
    void Paint() override;
    void CreateParams(Vcl::TCreateParams& params) override;
    void WndProc(Vcl::TMessage& message) override;
    void Resize() override;
    // The selection's start or end changed: OnSelect (the editor holds it back inside
    // a call or update bracket).
    virtual void SelectionChanged();
    // Paints the client area at (dx, dy) of `canvas`; the hovered item as hovered.
    void PaintArea_(Vcl::TCanvas& canvas, int dx, int dy);
    void UpdateScrollBar_();
    virtual void Scrolled_() {}
    // Pieces of the hovered jump item paint hovered.
    int m_hoverItem = -1;
    bool m_redrawOff = false; // WM_SETREDRAW FALSE

    // A change notice of the sheet: a field of it or of one of its styles changed, or
    // its collections did. Nothing here; the editor's layout formats again.
    virtual void DoStyleChanged();
    void Notification(Vcl::TComponent* component, Vcl::TOperation operation) override;
    void Destroy() override;

private:
    // GetRangeTextW with a break as `breakWidth` hyphens, or left out with its line end.
    WideString RangeText_(int startItemNo, int startOffs, int endItemNo, int endOffs, int breakWidth,
                          bool skipBreaks) const;
    std::u16string PlainText_(int lineWidth, bool selectionOnly, bool textOnly) const;
    void AddLines_(const std::u16string& text, int styleNo, int paraNo, bool asSingleParagraph);
    TRVStyle& Sheet_() const;
    void CheckItem_(int itemNo) const;
    void CheckTextStyle_(int styleNo) const;
    void CheckParaStyle_(int paraNo) const;
    void AddText_(AnsiString narrow, WideString wide, bool isWide, int styleNo, int paraNo, TRVTag tag);
    void SetSelection_(int startItemNo, int startOffs, int endItemNo, int endOffs);
    void ClampSelection_();
    // Lays out the paragraphs of items first ... end - 1 from `y` into `out`; answers
    // the y below them.
    void FindJumps_();
    int LayoutParagraphs_(TRVLayout& out, TRVMeasure& measure, int first, int end, int y);

    std::unique_ptr<TRVItemData> m_data;
    TRVStyle* m_style = nullptr;
    TRVOptions m_options = {rvoAllowSelection,      rvoScrollToEnd,    rvoShowCheckpoints,
                            rvoAutoCopyText,        rvoAutoCopyRTF,    rvoAutoCopyRVF,
                            rvoAutoCopyUnicodeText, rvoAutoCopyImage,  rvoFormatInvalidate,
                            rvoDblClickSelectsWord, rvoRClickDeselects};
    TRVRTFReaderProperties m_rtfReadProperties;
    TRVState m_state;
    std::unique_ptr<TRVLayout> m_layout;
    int m_margins[4] = {5, 5, 5, 5};
    Vcl::TBorderStyle m_borderStyle = Vcl::TBorderStyle::bsNone;
    bool m_vScrollVisible = true;
    bool m_hScrollVisible = true;
    int m_vScrollPos = 0;
    int m_vSmallStep = 10;
    int m_selStartItem = -1;
    int m_selStartOffs = -1;
    int m_selEndItem = -1;
    int m_selEndOffs = -1;
};

} // namespace RichView
