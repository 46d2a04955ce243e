// Undo and redo: each step keeps the document as it was; groups gather the changes
// made while their depth is above 0 into one step.
#include "rv_edit_internal.h"

#include <platform/resources.h>

#include <Textura_Resources.h>

namespace RichView {

using namespace Vcl;

namespace {

// The kit's string table: the captions of the built-in undo steps.
enum : unsigned
{
    // The ids count up from here, and each needs a row in kStrings.
    IDS_UNDO_TYPING = 101,
    IDS_UNDO_INSERT,
    IDS_UNDO_DELETE,
    IDS_UNDO_PARAGRAPH,
    IDS_UNDO_STYLE,
    IDS_UNDO_TAG,
    IDS_UNDO_LIST,
    IDS_UNDO_CHECKPOINT
};

constexpr platform::ResourceString kStrings[] = {
    {IDS_UNDO_TYPING, u"Eingabe", u"Typing"},
    {IDS_UNDO_INSERT, u"Einf\u00FCgen", u"Insert"},
    {IDS_UNDO_DELETE, u"L\u00F6schen", u"Delete"},
    {IDS_UNDO_PARAGRAPH, u"Absatz", u"Paragraph"},
    {IDS_UNDO_STYLE, u"Formatvorlage", u"Style"},
    {IDS_UNDO_TAG, u"Kennung", u"Tag"},
    {IDS_UNDO_LIST, u"Liste", u"List"},
    {IDS_UNDO_CHECKPOINT, u"Pr\u00FCfpunkt", u"Checkpoint"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// Maps related step types to one shared caption. The result 0 means there is no built-in caption,
// and RVUndoCaption turns it into an empty string. With no default label, compilers can warn about
// a type that has no case here.
unsigned CaptionId(TRVUndoType type)
{
    switch (type) {
    case rvutTyping:
    case rvutMiscTyping:
        return IDS_UNDO_TYPING;
    case rvutInsert:
    case rvutInsertPageBreak:
        return IDS_UNDO_INSERT;
    case rvutDelete:
    case rvutRemovePageBreak:
        return IDS_UNDO_DELETE;
    case rvutPara:
        return IDS_UNDO_PARAGRAPH;
    case rvutStyleNo:
        return IDS_UNDO_STYLE;
    case rvutTag:
    case rvutModifyItem:
        return IDS_UNDO_TAG;
    case rvutList:
        return IDS_UNDO_LIST;
    case rvutAddCheckpoint:
    case rvutRemoveCheckpoint:
    case rvutModifyCheckpoint:
        return IDS_UNDO_CHECKPOINT;
    case rvutNone:
    case rvutCustom:
        break;
    }
    return 0;
}

} // namespace

AnsiString RVUndoCaption(TRVUndoType type)
{
    const unsigned id = CaptionId(type);
    return id ? Textura::_LoadResStrFromModuleA(PLATFORM_THIS_MODULE(), id) : AnsiString();
}

// Works out which items to copy before a change at the selection: the selected paragraphs plus one
// neighbouring paragraph on either side. If paragraphs hold items 0-1, 2-4 and 5, a caret in item
// 3 gives 2 to 4, then 0 to 4, then 0 to 5.
void TCustomRichViewEdit::ChangeRange_(int& first, int& last) const
{
    int s0, o0, s1, o1;
    GetSelectionBounds(s0, o0, s1, o1, true);
    const int n = ItemCount();
    if (n == 0) {
        first = 0;
        // A last below first marks an empty range, from which Take_ copies nothing.
        last = -1;
        return;
    }
    // Bounds can be -1 where there is no selection, so they are raised to item 0.
    ExpandToPara(std::max(s0, 0), std::max(s1, 0), first, last);
    if (first > 0)
        ExpandToPara(first - 1, last, first, last);
    if (last + 1 < n)
        ExpandToPara(first, last + 1, first, last);
}

// Copies items first to last, along with the checkpoints, pending state, selection and current
// text style. Count says how many items Restore_ has to remove again. It starts as the number
// copied, so whoever records a change of a different size must set it to the size after the
// change.
std::unique_ptr<TRVSnapshot> TCustomRichViewEdit::Take_(int first, int last) const
{
    auto snapshot = std::make_unique<TRVSnapshot>();
    const TRVItemData& data = _Data();
    snapshot->First = first;
    snapshot->Items.assign(data.Items.begin() + first, data.Items.begin() + last + 1);
    snapshot->Count = static_cast<int>(snapshot->Items.size());
    // Each checkpoint is saved as its address plus a copy of its contents. Restore_ writes the
    // contents back into the same object, so handles held elsewhere stay usable.
    for (const auto& checkpoint : data.Checkpoints)
        snapshot->Checkpoints.emplace_back(checkpoint.get(), *checkpoint);
    snapshot->Pending = data.Pending;
    int* s = snapshot->Selection;
    // The bounds are taken as they stand, not sorted, so a backward selection comes back backward.
    GetSelectionBounds(s[0], s[1], s[2], s[3], false);
    snapshot->CurTextStyle = m_curTextStyle;
    return snapshot;
}

// Swaps the Count items at First for the saved ones. The items outside that run must be the same
// as when the snapshot's change was finished, so steps have to be replayed strictly last in, first
// out.
void TCustomRichViewEdit::Restore_(const TRVSnapshot& snapshot)
{
    TRVItemData& data = _Data();
    auto& items = data.Items;
    const auto at = items.begin() + snapshot.First;
    items.erase(at, at + snapshot.Count);
    // The position is worked out again because the erase invalidates the earlier iterator.
    items.insert(items.begin() + snapshot.First, snapshot.Items.begin(), snapshot.Items.end());
    // Checkpoints made since stay valid handles, of no item.
    for (auto& checkpoint : data.Checkpoints)
        checkpoint->Attached = false;
    // The saved addresses must still belong to live checkpoints, so none may be destroyed while a
    // step refers to it.
    for (const auto& [checkpoint, saved] : snapshot.Checkpoints)
        *checkpoint = saved;
    data.Pending = snapshot.Pending;
    const int* s = snapshot.Selection;
    // The selection refers to the restored items, so it is set after they are back. The current
    // text style follows, so the saved value is the one that stands.
    SetSelectionBounds(s[0], s[1], s[2], s[3]);
    m_curTextStyle = snapshot.CurTextStyle;
    MarkDirty_(snapshot.First, static_cast<int>(snapshot.Items.size()), snapshot.Count);
}

namespace {

// The step's items run First ... First + Count - 1 (before this change); the change
// replaced items f ... f + change.Items.size() - 1 by change.Count of them. The step
// widens to cover both: what it takes in is as it was before the change (the change's
// copy, or an item between the two that neither touched, read from `items` now).
void Widen(TRVSnapshot& step, TRVSnapshot& change, const std::vector<TRVItem>& items)
{
    const int f = change.First;
    const int fEnd = f + static_cast<int>(change.Items.size());
    const int delta = change.Count - static_cast<int>(change.Items.size());
    const int lo = std::min(step.First, f);
    const int hi = std::max(step.First + step.Count, fEnd);
    const auto original = [&](int i) -> const TRVItem& {
        if (i >= f && i < fEnd)
            return change.Items[static_cast<std::size_t>(i - f)];
        // Indexes count as before the change. Items behind it have since moved by delta, those in
        // front have not.
        return items[static_cast<std::size_t>(i >= fEnd ? i + delta : i)];
    };
    std::vector<TRVItem> run;
    for (int i = lo; i < step.First; ++i)
        run.push_back(original(i));
    // Where step and change overlap, the step's own copy wins, since it is the older state. If the
    // change lies wholly within the step, both outer loops add nothing and just Count changes by
    // delta.
    for (TRVItem& item : step.Items)
        run.push_back(std::move(item));
    for (int i = step.First + step.Count; i < hi; ++i)
        run.push_back(original(i));
    step.Items = std::move(run);
    step.First = lo;
    step.Count = hi - lo + delta;
}

// True when the items replaced by the change all lie in the run the step now covers. A step with
// First 4 and Count 3 covers 4 to 6, so two items from 5 on are inside, but two from 6 on are not.
bool Inside(const TRVSnapshot& step, const TRVSnapshot& change)
{
    return change.First >= step.First &&
           change.First + static_cast<int>(change.Items.size()) <= step.First + step.Count;
}

} // namespace

// Files a change that has already been made: the items and caret are read in their new state,
// while before holds the old one with Count set to the new size. The change either joins the last
// step or becomes a new one. A limit of 0 records nothing, and a negative limit keeps everything.
void TCustomRichViewEdit::Record_(TRVUndoType type, const AnsiString& caption,
                                  std::unique_ptr<TRVSnapshot> before, bool typing)
{
    if (m_undoLimit == 0)
        return;
    if (m_groupDepth > 0) {
        if (m_groupOpen) {
            // The group's step holds the document before it; it widens to this change.
            Widen(*m_undo.back()->State, *before, _Data().Items);
            return;
        }
        auto step = std::make_unique<TRVUndoStep>();
        // An unnamed group takes the type and caption of its first change.
        step->Type = m_groupNamed ? m_groupType : type;
        step->Caption = m_groupNamed ? m_groupCaption : caption;
        step->State = std::move(before);
        m_undo.push_back(std::move(step));
        m_groupOpen = true;
        m_typingOpen = false;
    } else {
        const int item = GetCurItemNo();
        const int offset = GetOffsetInCurItem();
        TRVUndoStep* last = m_undo.empty() ? nullptr : m_undo.back().get();
        // Typing joins the last step only if the caret still stands where the previous keystroke
        // left it. Selection[2] and [3] are the second bound before this change. Moving the caret
        // away in between therefore starts a new step.
        if (typing && m_typingOpen && last && last->Type == rvutTyping && Inside(*last->State, *before) &&
            before->Selection[2] == last->TypingItem && before->Selection[3] == last->TypingOffset) {
            Widen(*last->State, *before, _Data().Items);
            last->TypingItem = item;
            last->TypingOffset = offset;
            return;
        }
        auto step = std::make_unique<TRVUndoStep>();
        step->Type = type;
        step->Caption = caption;
        step->State = std::move(before);
        step->TypingItem = item;
        step->TypingOffset = offset;
        m_undo.push_back(std::move(step));
        m_typingOpen = typing;
    }
    // The oldest steps are at the front and go first.
    if (m_undoLimit > 0)
        while (static_cast<int>(m_undo.size()) > m_undoLimit)
            m_undo.erase(m_undo.begin());
}

TRVUndoType TCustomRichViewEdit::UndoAction() const
{
    return m_undo.empty() ? rvutNone : m_undo.back()->Type;
}

TRVUndoType TCustomRichViewEdit::RedoAction() const
{
    return m_redo.empty() ? rvutNone : m_redo.back()->Type;
}

AnsiString TCustomRichViewEdit::UndoName() const
{
    return m_undo.empty() ? AnsiString() : m_undo.back()->Caption;
}

AnsiString TCustomRichViewEdit::RedoName() const
{
    return m_redo.empty() ? AnsiString() : m_redo.back()->Caption;
}

// Lists the captions newest first, so the first entry is what Undo would take back.
std::vector<AnsiString> TCustomRichViewEdit::UndoList() const
{
    std::vector<AnsiString> list;
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        list.push_back((*it)->Caption);
    return list;
}

// Takes the last step of `from` back and gives it to `to` holding the document as it
// is now. Inside an open group half of it would come back: nothing happens then.
void TCustomRichViewEdit::Replay_(std::vector<std::unique_ptr<TRVUndoStep>>& from,
                                  std::vector<std::unique_ptr<TRVUndoStep>>& to)
{
    if (m_groupDepth > 0 || from.empty())
        return;
    TRVCallScope scope(*this);
    // A refusal must come before the step is popped, so that both lists stay as they were.
    if (!BeforeChange(false))
        return;
    std::unique_ptr<TRVUndoStep> step = std::move(from.back());
    from.pop_back();
    const TRVSnapshot& state = *step->State;
    // Example: a step with First 3, Count 2 and one saved item. Items 3 and 4 are copied, then
    // Count becomes 1, the size of that run once the step is restored. Replaying the other way
    // then removes one item and puts the two back.
    std::unique_ptr<TRVSnapshot> now = Take_(state.First, state.First + state.Count - 1);
    now->Count = static_cast<int>(state.Items.size());
    Restore_(state);
    // The reference state points into the old snapshot, so this replacement has to wait until
    // Restore_ is done.
    step->State = std::move(now);
    to.push_back(std::move(step));
    // Typing after an undo or redo starts a step of its own and does not widen an older one.
    m_typingOpen = false;
    DoChange(false);
}

void TCustomRichViewEdit::Undo()
{
    Replay_(m_undo, m_redo);
}

void TCustomRichViewEdit::Redo()
{
    Replay_(m_redo, m_undo);
}

void TCustomRichViewEdit::ClearUndo()
{
    m_undo.clear();
    m_redo.clear();
    m_typingOpen = false;
}

// A limit of 0 empties the undo list, and a negative one leaves it whole.
void TCustomRichViewEdit::SetUndoLimit(int value)
{
    m_undoLimit = value;
    if (m_undoLimit >= 0)
        while (static_cast<int>(m_undo.size()) > m_undoLimit)
            m_undo.erase(m_undo.begin());
}

// Only names the group that SetUndoGroupMode(true) opens afterwards, so it has to be called first.
// Within an open group the call is ignored, and the outer name stays.
void TCustomRichViewEdit::BeginUndoGroup(TRVUndoType type)
{
    if (m_groupDepth > 0)
        return;
    m_groupType = type;
    m_groupCaption = RVUndoCaption(type);
    m_groupNamed = true;
}

void TCustomRichViewEdit::BeginUndoCustomGroup(const AnsiString& caption)
{
    if (m_groupDepth > 0)
        return;
    m_groupType = rvutCustom;
    m_groupCaption = caption;
    m_groupNamed = true;
}

// Calls nest, and only the outermost false ends the group. A false without a matching true does
// nothing. A group without changes leaves no step, because Record_ creates the step at the first
// change.
void TCustomRichViewEdit::SetUndoGroupMode(bool grouping)
{
    if (grouping) {
        ++m_groupDepth;
        return;
    }
    if (m_groupDepth == 0)
        return;
    // The name is dropped along with the group, so the next group does not inherit it.
    if (--m_groupDepth == 0) {
        m_groupOpen = false;
        m_groupNamed = false;
        m_typingOpen = false;
    }
}

} // namespace RichView
