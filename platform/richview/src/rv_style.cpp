/*
 * Keeps a style sheet whose text, paragraph and list styles are referred to by number from the
 * documents attached to it. The sheet holds plain pointers to those documents and does not own
 * them. A change to a collection or a setting reaches them through _StylesChanged. Before a
 * collection renumbers or drops styles, it passes the affected range to _CheckUnused, which asks
 * the attached documents and throws if one still uses a number in it. Assign replaces a whole
 * collection, so it checks once up front and silences the per-item checks while it runs.
 */
#include "platform/richview/richview.h"
#include "platform/richview/rvstyle.h"

#include "rv_fields.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace RichView {

using namespace Vcl;

namespace {

constexpr TTypeInfo kTRVDrawStyleTextEventTypeInfo =
    MethodType<TRVDrawStyleTextEvent>("TRVDrawStyleTextEvent");

} // namespace

// ---- the collections ----------------------------------------------------------------

TCustomRVInfos::TCustomRVInfos(TRVStyle* owner, TClass itemClass, TUsesStyle uses)
    : TOwnedCollection(owner, itemClass), m_sheet(owner), m_uses(uses)
{}

TClass TCustomRVInfos::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCustomRVInfos", &TOwnedCollection::ClassInfo};
    return &kClass;
}

TClass TCustomRVInfos::ClassType() const
{
    return ClassInfo();
}

// Removing a style shifts the later ones down by one, so the range runs from this index to
// INT_MAX, not just over the item itself. With five styles, deleting number 2 also renumbers 3 and
// 4, and a document using 4 must block it.
void TCustomRVInfos::Deleting(TCollectionItem* item)
{
    if (!m_replacing && m_sheet)
        m_sheet->_CheckUnused(item->Index(), INT_MAX, m_uses);
}

// A move renumbers the styles between the old and new index, both included. Moving 4 to 1 checks 1
// to 4; styles outside that span keep their numbers and may stay in use.
void TCustomRVInfos::Moving(TCollectionItem* item, int index)
{
    if (!m_replacing && m_sheet)
        m_sheet->_CheckUnused(std::min(item->Index(), index), std::max(item->Index(), index), m_uses);
}

void TCustomRVInfos::Update(TCollectionItem*)
{
    if (m_sheet)
        m_sheet->_StylesChanged();
}

// Replaces the styles while documents may still refer to them by number, which works as long as
// the source has a style for each number in use.
void TCustomRVInfos::Assign(TPersistent* source)
{
    if (source == this)
        return; // the base would clear the source it copies
    // The cast yields null for a null source or one that is not a collection; the item class must
    // also match or derive from this one.
    auto* styles = dynamic_cast<TCollection*>(source);
    if (!styles || !Vcl::InheritsFrom(styles->ItemClass(), ItemClass())) {
        // Refused before anything goes ("Cannot assign a ... to a ...").
        TPersistent::Assign(source);
        return;
    }
    // Only numbers past the end of the source disappear. Copying three styles over five checks 3
    // and up; 0 to 2 may be in use and simply take on the new look. This must come before the base
    // call, while throwing still leaves the collection whole.
    if (styles->Count() < Count() && m_sheet)
        m_sheet->_CheckUnused(styles->Count(), INT_MAX, m_uses);
    // The base clears, then adds a copy of every source style: the numbers that stay in
    // use are filled again before the update ends.
    const bool outer = std::exchange(m_replacing, true);
    try {
        TOwnedCollection::Assign(source);
    } catch (...) {
        // The flag goes back to its previous value on failure as well; left at true, it would
        // switch off the checks in Deleting and Moving for good.
        m_replacing = outer;
        throw;
    }
    m_replacing = outer;
}

// ---- the sheet -----------------------------------------------------------------------

TRVStyle::TRVStyle(TComponent* owner)
    : TComponent(owner), m_textStyles(this), m_paraStyles(this), m_listStyles(this)
{
    // Number 0 exists from the start for text and paragraphs, so a document can use style 0 on a
    // fresh sheet. List styles start empty.
    m_textStyles.Add()->SetStyleName("Normal text");
    m_paraStyles.Add()->SetStyleName("Paragraph Style");
}

TRVStyle::~TRVStyle() = default;

TClass TRVStyle::ClassInfo()
{
    // The table needs static storage because kClass refers to it after this function returns. The
    // static_casts pick the non-const overload of each collection getter.
    static constexpr TPropInfo kProperties[] = {
        {"Color", &Vcl::kTColorTypeInfo, Read<&TRVStyle::Color>, Write<&TRVStyle::SetColor>,
         Default(Vcl::clWindow)},
        {"SelColor", &Vcl::kTColorTypeInfo, Read<&TRVStyle::SelColor>, Write<&TRVStyle::SetSelColor>,
         Default(Vcl::clHighlight)},
        {"SelTextColor", &Vcl::kTColorTypeInfo, Read<&TRVStyle::SelTextColor>,
         Write<&TRVStyle::SetSelTextColor>, Default(Vcl::clHighlightText)},
        {"HoverColor", &Vcl::kTColorTypeInfo, Read<&TRVStyle::HoverColor>, Write<&TRVStyle::SetHoverColor>,
         Default(Vcl::clNone)},
        {"JumpCursor", &Vcl::kTCursorTypeInfo, Read<&TRVStyle::JumpCursor>, Write<&TRVStyle::SetJumpCursor>,
         Default(crJump)},
        {"TextStyles", &ClassTypeInfo<TFontInfos>,
         Read<static_cast<TFontInfos* (TRVStyle::*)()>(&TRVStyle::TextStyles)>,
         Write<&TRVStyle::SetTextStyles>},
        {"ParaStyles", &ClassTypeInfo<TParaInfos>,
         Read<static_cast<TParaInfos* (TRVStyle::*)()>(&TRVStyle::ParaStyles)>,
         Write<&TRVStyle::SetParaStyles>},
        {"ListStyles", &ClassTypeInfo<TRVListInfos>,
         Read<static_cast<TRVListInfos* (TRVStyle::*)()>(&TRVStyle::ListStyles)>,
         Write<&TRVStyle::SetListStyles>},
        {"OnDrawStyleText", &kTRVDrawStyleTextEventTypeInfo, Read<&TRVStyle::OnDrawStyleText>,
         Write<&TRVStyle::OnDrawStyleText>},
    };
    static constexpr TClassInfo kClass = {
        "TRVStyle", &TComponent::ClassInfo, &ComponentFactory<TRVStyle>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TRVStyle::ClassType() const
{
    return ClassInfo();
}

void TRVStyle::SetColor(TColor value)
{
    if (ChangeField(m_color, value))
        _StylesChanged();
}

void TRVStyle::SetSelColor(TColor value)
{
    if (ChangeField(m_selColor, value))
        _StylesChanged();
}

void TRVStyle::SetSelTextColor(TColor value)
{
    if (ChangeField(m_selTextColor, value))
        _StylesChanged();
}

void TRVStyle::SetHoverColor(TColor value)
{
    if (ChangeField(m_hoverColor, value))
        _StylesChanged();
}

void TRVStyle::SetJumpCursor(TCursor value)
{
    if (ChangeField(m_jumpCursor, value))
        _StylesChanged();
}

// The loop walks m_documents itself, so a document must not attach or detach from within
// _StyleChanged.
void TRVStyle::_StylesChanged()
{
    for (TCustomRichView* document : m_documents)
        document->_StyleChanged();
}

// Attaching twice keeps a single entry, so a document is notified once per change and one detach
// is enough.
void TRVStyle::_AttachDocument(TCustomRichView* document)
{
    if (std::find(m_documents.begin(), m_documents.end(), document) == m_documents.end())
        m_documents.push_back(document);
}

void TRVStyle::_DetachDocument(TCustomRichView* document)
{
    std::erase(m_documents, document);
}

// Throws at the first attached document that uses a number from first to last, both included. The
// message names the lower end of the range. Being called ahead of a change, the exception is what
// stops that change.
void TRVStyle::_CheckUnused(int first, int last, bool (TCustomRichView::*uses)(int, int) const) const
{
    for (const TCustomRichView* document : m_documents)
        if ((document->*uses)(first, last))
            throw ERichViewError("Style %d is in use", first);
}

} // namespace RichView
